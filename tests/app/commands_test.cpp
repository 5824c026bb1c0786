// Menu commands whose work is not built yet say so; built ones never do.
#include "app_fixture.h"
#include "editor/editor.h"
#include "scene/scene.h"

namespace {

const std::string kNotAvailable = "This command is not available in this version.\r\n";

class CommandsTest : public AppTest {
protected:

    void SetUp() override {
        AppTest::SetUp();
        // An editor: the executable is no bigger than the runtime, so the window has a menu.
        OwnExePath = Write(root / "bin" / "mrvx", "runtime");
        RuntimeSize = FileSize(OwnExePath);
        KeyBarProcedure = nullptr;
        ASSERT_EQ(RegisterViewerClass(), 1);
        window = CreateMainWindow(1);
        ASSERT_NE(window, 0u);
        headless::ClearRecords();
    }
    void TearDown() override {
        ShutDown();
        AppTest::TearDown();
    }
};

struct Command {
    const char* name;
    uint32_t number;
    const char* opens = nullptr;   // the dialog a built command answers with
    int close = ui::IdOk;          // the button that closes it
};

TEST_F(CommandsTest, AltBTogglesTheBoundingBoxesAndTheirCheckMark) {
    ui::Accel keys = ui::LoadAccelerators("ViewerAccel");
    ASSERT_NE(keys, 0u);
    ShowBoxes = 0;
    for (int expected : {1, 0}) {
        ui::SetKeyState(ui::KeyAlt, true);
        ui::Message m{window, ui::MsgKeyDown, uintptr_t('B'), 1, 0};
        EXPECT_TRUE(ui::TranslateAccelerator(window, keys, m));
        ui::SetKeyState(ui::KeyAlt, false);
        Drain();
        EXPECT_EQ(ShowBoxes, expected);
        EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 105), expected);
    }
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(CommandsTest, BuiltCommandsDoNotSayIt) {
    const Command cases[] = {
        {"About", 1, "AboutBox"}, {"800x600", 40036}, {"16-Bit Color", 40065},
        {"Object Properties", 40021, "MESSAGE"}, {"Clone", 101, "MESSAGE"}, {"Load Object", 40045},
        {"Set Object Quality", 1219}, {"Grid On/Off", 40074}, {"Delete", 103, "MESSAGE"}, {"Add New Key", 40009},
        {"Play Once", 40068}, {"Next", 40011}, {"Copy Current Key To", 1097}, {"Fog Interpolation", 40136, "FOG"},
        {"Scene Manager", 40128, "SCMNG"}, {"Used files", 40112, "FILELIST"},
        {"Import 3DS", 40043, "CONVERT", ui::IdCancel},
        {"Undo", 40080}, {"Lights On", 200}, {"Flat", 204}, {"Wireframe", 202}, {"Front", 40088},
        {"Main Camera", 40085}, {"Align To Scene", 40111}, {"Find next light", 40106},
        {"Find next object", 40107}, {"Bounding Boxes", 105}, {"Bounding Boxes off", 105}, {"Full Screen", 40069}, {"Full Screen back", 40069},
        {"New Scene", 40057}, {"Load Scene", 40003}, {"Save Scene", 40004},
        {"Scene Setup", 40019, "SCENESETUP", ui::IdCancel}, {"Movie Properties", 40063, "SCENESETUP", ui::IdCancel},
        {"Transform bar", 40060},
    };
    for (const Command& c : cases) {
        headless::ClearRecords();
        SceneModified = 0;   // no save question before New Scene and Load Scene
        // Load Object and the scene loads and saves ask for a file.
        if (c.number == 40045 || c.number == 40003 || c.number == 40004) headless::QueueCancelFile();
        if (c.opens) headless::QueuePress(c.opens, c.close);
        Post(c.number);
        for (const std::string& text : headless::MessageTexts()) EXPECT_NE(text, kNotAvailable) << c.name;
        EXPECT_EQ(headless::PendingActions(), 0u) << c.name;
    }
    // They do their own work: the About box opens, a missing selection is reported.
    headless::ClearRecords();
    headless::QueuePress("AboutBox", ui::IdOk);
    Post(1);
    ASSERT_EQ(headless::Dialogs().size(), 1u);
    EXPECT_EQ(headless::Dialogs()[0].name, "AboutBox");
    headless::ClearRecords();
    headless::QueuePress("MESSAGE", ui::IdOk);
    Post(40021);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Object not selected!\r\n"});
    // Numbers no menu item carries are ignored without a word.
    headless::ClearRecords();
    Post(12345);
    EXPECT_TRUE(headless::Dialogs().empty());
}

TEST_F(CommandsTest, APackageStaysSilent) {
    PackageMode = 1;
    Post(40069);
    Post(40068);
    Post(40106);   // no package command may stop the show with a message
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_EQ(PlayMode, 0);
}

}  // namespace
