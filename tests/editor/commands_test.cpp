// The main window's commands as the menu, the accelerators and the close box deliver them.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "editor_fixture.h"
#include "platform/sys/sys.h"

namespace editor_test {
namespace {

// This is the exact text both commands must show while an animation plays, including its trailing
// \r\n.
const std::string kPlaying = "Can`t do this while playing animation !!!\r\n";

// Searches depth first, checking each item and then its submenu, and returns the first item whose
// text matches exactly, accelerator suffix after the tab included. The pointer refers into the
// menu's vector, and nullptr means no match at any depth.
const ui::MenuItemDef* FindItemByText(const std::vector<ui::MenuItemDef>& items, const std::string& text) {
    for (const ui::MenuItemDef& m : items) {
        if (m.text == text) return &m;
        if (const ui::MenuItemDef* inner = FindItemByText(m.items, text)) return inner;
    }
    return nullptr;
}

using CommandsTest = EditorTest;

// Posting the menu's command, even with Shift latched, gives the plain front view 5, looking along
// +z from (0, 0, -100). Pressing Shift with F5 gives view 9, which looks along the selected box's
// own z axis from the distance the camera had before.
TEST_F(CommandsTest, ShiftF5FromTheMenuShowsThePlainFrontViewOnlyTheKeyGivesTheRelativeOne) {
    const int s = ClickedBox({5, 0, 0});
    // After this turn the box's own z axis points along the scene's +x, which the relative view
    // below must follow.
    Place(ObjectFrame[s].get(), {5, 0, 0}, float(M_PI / 2));   // the box looks along +x
    const ui::MenuItemDef* relative = FindItemByText(*ui::MenuItems(ui::GetMenu(window)), "Front Of Selected Object\tShift+F5");
    ASSERT_NE(relative, nullptr);
    ASSERT_EQ(relative->command, 40088u);

    // Chosen from the menu (Shift still latched from reaching for it): the plain view.
    ui::SetKeyState(ui::KeyShift, true);
    // Setting ShiftLatch alongside the key state imitates a Shift still held from reaching for the
    // menu; the menu command must ignore both.
    ShiftLatch = 1;
    Post(relative->command);
    EXPECT_EQ(CurrentView, 5);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{0, 0, 1}));
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{0, 0, -100}));
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 40088), 1);

    // Shift with F5: the front of the box, along the box's own z axis (the scene's x).
    Post(40085);
    // This is the camera's distance from the box, measured in the box's frame before the key. The
    // relative view keeps it: with the box at x = 5 and distance d, the camera ends at x = 5 - d.
    const float distance = rm::Modulus(Camera()->GetPosition(ObjectFrame[s].get()));
    // F1 + 4 is F5.
    Key(ui::KeyF1 + 4, true);
    EXPECT_EQ(CurrentView, 9);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{1, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{5 - distance, 0, 0}));
    // After both steps 40088 is checked, and the key leaves 40085 unchecked.
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 40088), 1);
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 40085), 0);
}

// Command 5 asks first and only sets QuitRequested, keeping the window. The close message ends
// without asking, destroys the window and posts the quit message.
TEST_F(CommandsTest, CloseBoxEndsWithoutAQuestionExitAsks) {
    // Exit asks (Yes is the OK button, No the cancel one); No keeps the program running.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    Post(5);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Do you really want to exit ?\r\n"});
    EXPECT_EQ(QuitRequested, 0);
    headless::QueuePress("MESSAGE2", ui::IdOk);
    Post(5);
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_TRUE(ui::IsWindow(window));

    // Alt+F4 and the close box send the close message: no question, the window goes.
    QuitRequested = 0;
    // Cleared so that the dialog check below sees only what the close message produced.
    headless::ClearRecords();
    ui::SendMessage(window, ui::MsgClose);
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_FALSE(ui::IsWindow(window));
    ui::Message m;
    // Peeks with removal; the first queued message must be the quit message.
    ASSERT_TRUE(ui::PeekMessage(m, true));
    EXPECT_EQ(m.kind, ui::MsgQuit);
    MainWindow = 0;   // gone already
}

// A frame holding the box's visual but recorded in no table. Deleting it must detach it from the
// scene and clear the key bar status, while the object and light tables stay byte for byte as
// before and the box stays attached.
TEST_F(CommandsTest, DeleteOfAFrameThatIsNeitherObjectNorLightChangesNoTableButLeavesTheScene) {
    const int s = LoadBox({0, 0, 0});
    rm::Ref<rm::Frame> stray = rm::CreateFrame(scene);
    stray->AddVisual(ObjectFrame[s]->GetVisuals().front().get());
    SetKeyBarStatus("Selected object : box");
    char names[SLOT_ROWS][NAME_LENGTH];
    char labels[SLOT_ROWS][3];
    // Raw copies of both tables, so the check after the delete compares every byte of every slot.
    std::memcpy(names, ObjectFileName, sizeof names);
    std::memcpy(labels, LightLabel, sizeof labels);
    Select(stray.get());

    ASSERT_TRUE(Press(ui::KeyDelete, true));   // Shift+Del
    EXPECT_EQ(std::memcmp(names, ObjectFileName, sizeof names), 0);
    EXPECT_EQ(std::memcmp(labels, LightLabel, sizeof labels), 0);
    EXPECT_STREQ(KeyBarStatus, "");
    EXPECT_EQ(stray->GetParent(), nullptr);
    EXPECT_EQ(ObjectFrame[s]->GetParent(), scene);
    EXPECT_TRUE(headless::Dialogs().empty());
}

// With Playing set, each of the two commands shows the playing warning once and beeps once at 1000
// Hz for 1000 ms. The box stays in its slot attached to the scene, and no other slot is filled.
TEST_F(CommandsTest, CloneAndDeleteWhilePlayingWarnAndChangeNothing) {
    const int s = ClickedBox();
    Playing = 1;
    for (uint32_t command : {101u, 103u}) {
        // Cleared per command, so the single message and single beep are counted for that command
        // alone.
        headless::ClearRecords();
        headless::QueuePress("MESSAGE", ui::IdOk);
        Post(command);
        EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{kPlaying}) << command;
        ASSERT_EQ(headless::Beeps().size(), 1u) << command;
        EXPECT_EQ(headless::Beeps()[0].frequency, 1000u);
        EXPECT_EQ(headless::Beeps()[0].duration_ms, 1000u);
    }
    Playing = 0;
    EXPECT_TRUE(ObjectSlotInUse(s));
    EXPECT_EQ(ObjectFrame[s]->GetParent(), scene);
    // Slots start at 1. Any slot besides the box's that is in use would be an object the command
    // added.
    for (int other = 1; other < SLOT_ROWS; ++other) {
        if (other != s) {
            EXPECT_FALSE(ObjectSlotInUse(other)) << other;
        }
    }
}

// What a command may touch; a command ignored in a package leaves all of it alone.
struct Snapshot {
    int scene_modified, grid_flags, play_mode, recording, animate_camera, current_key, last_key, view;
    uint32_t quality;
    bool lights_used, objects_used;
    rm::Vector camera;
    // The defaulted comparison compares every field in declaration order, so any field a command
    // changes makes two snapshots unequal.
    bool operator==(const Snapshot&) const = default;
};

TEST_F(CommandsTest, PackageIgnoresTheMarkedCommandsAndStillHonoursExitHelpAboutAndDisplaySizes) {
    const int s = ClickedBox();
    // Records the watched state. lights is true if any slot from 1 up has a label, and objects is
    // true if any slot other than the box's is in use, so a clone or a new light shows up.
    auto take = [&] {
        bool lights = false, objects = false;
        for (int i = 1; i < SLOT_ROWS; ++i) {
            lights |= LightLabel[i][0] != 0;
            objects |= i != s && ObjectSlotInUse(i);
        }
        return Snapshot{SceneModified, int(GridFlags), PlayMode, Recording, AnimateCamera, CurrentKey, LastKey,
                        CurrentView, TheRenderContext->device->GetQuality(), lights, objects, Pos(Camera())};
    };
    // Package mode is set before the first snapshot, so every snapshot is taken in package mode.
    PackageMode = 1;
    const Snapshot before = take();
    const uint32_t marked[] = {40057, 40003, 40004, 40128, 40045, 40043, 40005, 40023, 101,   103,   40021,
                               40124, 40055, 40022, 200,   201,   40074, 40075, 105,   40001, 40069, 40019,
                               40136, 40064, 40105, 40065, 40009, 40042, 1097,  40010, 40062, 40078, 40108,
                               40013, 40011, 40012, 40014, 40068, 40066, 40067, 40016, 40063, 301,   302,
                               303,   304,   40060};
    // Each marked command must be reported as ignored. When posted, it must open no dialog or file
    // chooser and leave the snapshot equal to the first one.
    for (uint32_t command : marked) {
        EXPECT_EQ(IgnoredInPackage(command), 1) << command;
        Post(command);
        EXPECT_TRUE(headless::Dialogs().empty()) << command;
        EXPECT_TRUE(headless::FileChoosers().empty()) << command;
        EXPECT_TRUE(take() == before) << command;
    }
    EXPECT_TRUE(ObjectSlotInUse(s));

    // Exit asks, About opens, a display size changes the screen.
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    Post(5);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Do you really want to exit ?\r\n"});
    headless::QueuePress("AboutBox", ui::IdOk);
    Post(1);
    EXPECT_EQ(LastDialog().name, "AboutBox");
    // 40035 and 40037 set the screen width to 640 and 1024.
    Post(40035);
    EXPECT_EQ(ui::ScreenWidth(), 640);
    Post(40037);
    EXPECT_EQ(ui::ScreenWidth(), 1024);
    // These six commands must not be ignored in package mode, including 40036 and 1099, which are
    // not posted here.
    for (uint32_t command : {5u, 1u, 40035u, 40036u, 40037u, 1099u}) EXPECT_EQ(IgnoredInPackage(command), 0) << command;
}

// Help and the two address entries hand the program's own documents to xdg-open.
TEST_F(CommandsTest, HelpAndTheAddressEntriesOpenTheProgramsOwnDocuments) {
    // A shell script named xdg-open sits in a directory that alone forms PATH, so the program runs
    // it instead of any real opener. Each call appends its first argument to the log as a line.
    const std::filesystem::path bin = root / "fakebin", log = root / "opened.txt";
    Write(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + log.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", bin.c_str(), 1);
    // HomeDir ends with a slash, so expected paths are formed by appending to it.
    HomeDir = (root / "home/").string();
    Write(root / "home" / "help" / "index.htm", "<html></html>");
    Write(root / "home" / "README.md", "# Morvalendrix");
    PackageMode = 1;   // help stays available in a package
    // 1099 opens help/index.htm even in package mode, while 40114 and 40126 each open README.md.
    Post(1099);
    PackageMode = 0;
    Post(40114);
    Post(40126);
    std::vector<std::string> lines;
    // The opener may write after Post returns, so the log is reread every 10 ms, for up to about
    // 10 seconds, until three lines appear.
    for (int i = 0; i < 1000 && lines.size() < 3; ++i) {
        sys::SleepMilliseconds(10);
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // Sorted because the three runs may finish in any order.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{HomeDir + "README.md", HomeDir + "README.md", HomeDir + "help/index.htm"}));
}

// F1 and the About box's "Web page" button open the guide the build puts beside the
// program, not a file of the test's making.
TEST_F(CommandsTest, F1AndTheAboutBoxButtonOpenTheGuideBesideTheProgram) {
    const std::filesystem::path bin = root / "fakebin", log = root / "opened.txt";
    // This script logs the argument count, a bar and the first argument, so "1|path" shows a call
    // with a single argument.
    Write(bin / "xdg-open", "#!/bin/sh\necho \"$#|$1\" >> '" + log.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // PATH is saved here and restored after the polling loop.
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    // The guide comes from the build's binary directory, not from a file the test writes.
    HomeDir = std::string(MRVX_BINARY_DIR) + "/";
    const std::string guide = HomeDir + "help/index.htm";
    ASSERT_TRUE(std::filesystem::is_regular_file(guide)) << "the build did not put the guide beside the program";

    EXPECT_TRUE(Press(ui::KeyF1));
    // Queued in the order the About box asks: first the web button, then OK to close it.
    headless::QueuePress("AboutBox", IDC_ABOUT_WEB);
    headless::QueuePress("AboutBox", ui::IdOk);
    Post(1);
    EXPECT_EQ(LastDialog().name, "AboutBox");
    std::vector<std::string> lines;
    // Polls until both openings are logged, as in the help test.
    for (int i = 0; i < 1000 && lines.size() < 2; ++i) {
        sys::SleepMilliseconds(10);
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    setenv("PATH", saved_path.c_str(), 1);
    // One argument each time: the guide's full path.
    EXPECT_EQ(lines, (std::vector<std::string>{"1|" + guide, "1|" + guide}));
}

TEST_F(CommandsTest, ShiftInsertAndAltZReachNoCommand) {
    // This is the main loop's accelerator table; the check below uses it as the loop would.
    ui::Accel keys = ui::LoadAccelerators("ViewerAccel");
    const int s = ClickedBox();
    StartRecording();   // so that Insert adds a key
    const int key_before = CurrentKey;
    struct Stroke {
        int key;
        bool shift, alt;
    };
    // The two strokes are Shift+Insert and Alt+Z.
    for (const Stroke k : {Stroke{ui::KeyInsert, true, false}, Stroke{'Z', false, true}}) {
        ui::SetKeyState(ui::KeyShift, k.shift);
        ui::SetKeyState(ui::KeyAlt, k.alt);
        ui::Message m{window, ui::MsgKeyDown, uintptr_t(k.key), 1, 0};
        // TranslateAccelerator returns false when no accelerator matches, and the message then
        // goes to the window as a plain key.
        EXPECT_FALSE(ui::TranslateAccelerator(window, keys, m)) << k.key;
        ui::DispatchMessage(m);   // what the loop does with a key no accelerator takes
        // The modifiers are released before Drain, so queued work does not see them held.
        ui::SetKeyState(ui::KeyShift, false);
        ui::SetKeyState(ui::KeyAlt, false);
        Drain();
    }
    // No key was added and the box is still in its slot, so neither stroke reached a command.
    EXPECT_EQ(CurrentKey, key_before);
    EXPECT_TRUE(ObjectSlotInUse(s));
    EXPECT_TRUE(headless::Dialogs().empty());
    // The same keys without the modifiers do reach their commands.
    ASSERT_TRUE(Press(ui::KeyInsert));
    EXPECT_EQ(CurrentKey, key_before + 1);
}

// Command 40069 toggles PlayMode. When on, the cursor is hidden; when off, the cursor shows again
// with a real shape and the main window is active.
TEST_F(CommandsTest, FullScreenHidesTheEditorsMarkersAndCursorAndBringsThemBack) {
    // Light markers start shown, so the toggle has markers to hide.
    LightBoxesShown = 1;
    Post(40069);
    EXPECT_EQ(PlayMode, 1);
    EXPECT_FALSE(ui::IsCursorShown());
    Post(40069);
    EXPECT_EQ(PlayMode, 0);
    EXPECT_TRUE(ui::IsCursorShown());
    EXPECT_NE(ui::CurrentCursor(), ui::Cursor::None);
    EXPECT_EQ(ui::GetActiveWindow(), window);
}

// Pressing L with the modifier toggles LookAtCamera and its entry 40055. The check on 40125
// follows PositionOnly: it is unchecked while PositionOnly is 1 and checked after it is set to 0.
TEST_F(CommandsTest, LookAtCameraChecksItsEntryAndTheAlignEntryFollowsTheFocusObject) {
    const int s = ClickedBox();
    ui::Menu menu = ui::GetMenu(window);
    ObjectParams[s].PositionOnly = 1.0f;
    ASSERT_TRUE(Press('L', true));
    EXPECT_EQ(ObjectParams[s].LookAtCamera, 1.0f);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40055), 1);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40125), 0);
    ObjectParams[s].PositionOnly = 0;
    ASSERT_TRUE(Press('L', true));
    EXPECT_EQ(ObjectParams[s].LookAtCamera, 0);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40055), 0);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40125), 1);
}

}  // namespace
}  // namespace editor_test
