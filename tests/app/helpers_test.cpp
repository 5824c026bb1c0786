// The message box, file tests, choosers and the look-up of referenced files.
#include "app_fixture.h"
#include "editor/editor.h"
#include "scene/scene.h"

namespace fs = std::filesystem;

TEST_F(AppTest, ShowMessageKindsAndResults) {
    headless::QueuePress("MESSAGE", ui::IdOk);
    // Kind 0 uses the MESSAGE template, which has only OK, and returns 1 when it is pressed.
    // Format arguments are expanded printf-style.
    EXPECT_EQ(ShowMessage(0, "Can`t set %dx%dx%d", 640, 480, 32), 1);
    headless::QueuePress("MESSAGE2", ui::IdOk);
    // Kind 1 uses MESSAGE2 and returns 1 for OK and 0 for Cancel.
    EXPECT_EQ(ShowMessage(1, "Delete %s ?", "cube"), 1);
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    EXPECT_EQ(ShowMessage(1, "Delete %s ?", "cube"), 0);
    // The dialog closes without a button press, which counts like Escape and returns 0.
    headless::QueueNoAnswer("MESSAGE2");
    EXPECT_EQ(ShowMessage(1, "Unanswered"), 0);   // Escape
    // An unknown kind shows nothing and returns 0; the count of four dialogs below confirms no
    // record was made.
    EXPECT_EQ(ShowMessage(7, "never shown"), 0);

    const auto& d = headless::Dialogs();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].name, "MESSAGE");
    EXPECT_EQ(d[1].name, "MESSAGE2");
    EXPECT_EQ(ui::FindDialogTemplate("MESSAGE")->caption, "Morvalendrix");
    // Each text is recorded after formatting, with \r\n appended, one entry per dialog whichever
    // button closed it.
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Can`t set 640x480x32\r\n", "Delete cube ?\r\n",
                                        "Delete cube ?\r\n", "Unanswered\r\n"}));
}

TEST_F(AppTest, ShowMessageBoundsLongTextsAndStopsADrag) {
    // A do-nothing timer procedure, needed only so SetTimer hands back a live timer id.
    struct Tick { static void Proc(uint32_t, uint32_t) {} };
    DragTimer = ui::SetTimer(10, Tick::Proc);
    SavedCursor = ui::Cursor::Cross;
    std::string longest(1000, 'w');
    headless::QueuePress("MESSAGE", ui::IdOk);
    ShowMessage(0, "%s", longest.c_str());
    ASSERT_EQ(headless::MessageTexts().size(), 1u);
    // Of the 1000 characters only the first 297 are kept before \r\n is appended.
    EXPECT_EQ(headless::MessageTexts()[0], std::string(297, 'w') + "\r\n");
    // Showing a message kills the drag timer, zeroes its id and leaves the saved cursor current.
    EXPECT_EQ(DragTimer, 0u);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::Cross);
}

// A short text gets a short box; a long one the template's full field. The buttons keep
// their distance from the text and from the bottom edge.
TEST_F(AppTest, MessageBoxIsSizedToItsText) {
    const std::string three_lines = "Texture file 'wood.bmp' does not exist!\nIt was looked for beside the scene.\nNothing was changed.";
    const std::string many_lines = "1\n2\n3\n4\n5\n6\n7\n8\n9";
    for (const char* name : {"MESSAGE", "MESSAGE2"}) {
        headless::ClearRecords();
        // The kind follows the template under test, so both message templates are measured.
        int kind = std::string(name) == "MESSAGE" ? 0 : 1;
        // One OK press for each of the three messages shown below.
        for (int i = 0; i < 3; ++i) headless::QueuePress(name, ui::IdOk);
        ShowMessage(kind, "Short");
        ShowMessage(kind, "%s", three_lines.c_str());
        ShowMessage(kind, "%s", many_lines.c_str());
        const auto& d = headless::Dialogs();
        ASSERT_EQ(d.size(), 3u) << name;

        const ui::DialogDef* def = ui::FindDialogTemplate(name);
        ASSERT_NE(def, nullptr);
        // The test relies on the template's first control being the text field and its second the
        // OK button.
        const ui::ControlDef& field = def->controls[0];
        ASSERT_EQ(field.id, IDC_MESSAGE_TEXT);
        const ui::Rect full = ui::DialogUnitsToPixels(0, 0, field.width, field.height);
        const ui::Rect box = ui::DialogUnitsToPixels(0, 0, def->width, def->height);
        const ui::Rect ok = ui::DialogUnitsToPixels(def->controls[1].x, def->controls[1].y, 0, 0);
        // The gap in pixels between the field's bottom and OK's top in the template; every shown
        // box must keep it.
        const int gap_below_text = ok.top - ui::DialogUnitsToPixels(field.x, field.y, 0, field.height).bottom;

        const std::vector<std::string> texts = {"Short\r\n", three_lines + "\r\n", many_lines + "\r\n"};
        for (size_t i = 0; i < d.size(); ++i) {
            const ui::Rect text = d[i].rects.at(IDC_MESSAGE_TEXT), yes = d[i].rects.at(ui::IdOk);
            // The text height is its wrapped height at the field's width, capped at the full field
            // height.
            int want = std::min(full.Height(), ui::TextHeight(texts[i], text.Width()));
            EXPECT_EQ(text.Height(), want) << name << " " << i;
            EXPECT_EQ(yes.top - text.bottom, gap_below_text) << name << " " << i;
            // The box shrinks by exactly the unused field height. With a 100-pixel field and a
            // 40-pixel text, it is 60 pixels shorter than the template.
            EXPECT_EQ(d[i].rect.Height(), box.Height() - (full.Height() - want)) << name << " " << i;
            if (kind == 1) {
                // In the two-button box, Cancel sits level with OK.
                EXPECT_EQ(d[i].rects.at(ui::IdCancel).top, yes.top) << name << " " << i;
            }
        }
        // One line, three lines, and a text too long for the field.
        EXPECT_EQ(d[0].rects.at(IDC_MESSAGE_TEXT).Height(), ui::TextHeight("", 100)) << name;
        EXPECT_LT(d[0].rect.Height(), d[1].rect.Height()) << name;
        EXPECT_LT(d[1].rect.Height(), d[2].rect.Height()) << name;
        // Nine lines overflow the field, so the box keeps the template height.
        EXPECT_EQ(d[2].rect.Height(), box.Height()) << name;
    }
}

TEST_F(AppTest, FileTests) {
    // A missing file reports the largest 32-bit unsigned value.
    EXPECT_EQ(FileSize((root / "missing").string()), 4294967295u);
    std::string f = Write(root / "five", "12345");
    EXPECT_EQ(FileSize(f), 5u);
    EXPECT_EQ(FileExists(f), 1);
    // FileExists also answers 1 for a directory, while DirectoryExists refuses a plain file.
    EXPECT_EQ(FileExists(root.string()), 1);
    EXPECT_EQ(FileExists((root / "missing").string()), 0);
    EXPECT_EQ(DirectoryExists(root.string()), 1);
    EXPECT_EQ(DirectoryExists(f), 0);
    ProgramDir = "/opt/mrvx/";
    TempDir = "/tmp/mrvx-1/";
    // The paths are plain concatenations, so ProgramDir and TempDir must end with a separator.
    EXPECT_EQ(ProgramPath("compass.x"), "/opt/mrvx/compass.x");
    EXPECT_EQ(TempPath("sc.s3d"), "/tmp/mrvx-1/sc.s3d");
}

TEST_F(AppTest, ReferencedFilesResolveBesideTheSceneAcrossSeparatorsAndCase) {
    Write(root / "scenes" / "Wood.BMP", "bmp");
    Write(root / "scenes" / "cube.x", "x");
    SceneFilePath = (root / "scenes" / "demo.scn").string();
    struct Case {
        std::string stored;
        bool found;
        std::string resolved;
    } cases[] = {
        {(root / "scenes" / "cube.x").string(), true, (root / "scenes" / "cube.x").string()},
        {"C:\\Users\\me\\models\\CUBE.X", true, (root / "scenes" / "cube.x").string()},
        {"/home/other/textures/wood.bmp", true, (root / "scenes" / "Wood.BMP").string()},
        {"D:/old/wood.bmp", true, (root / "scenes" / "Wood.BMP").string()},
        {"C:\\gone\\none.x", false, (root / "scenes" / "none.x").string()},
    };
    // Each case is copied, since ResolveReferencedFile rewrites its argument in place.
    for (Case c : cases) {
        SCOPED_TRACE(c.stored);
        std::string path = c.stored;
        // Only the base name counts, matched in the scene's directory without regard to case or
        // separator style. CUBE.X under a Windows path resolves to cube.x, and the on-disk
        // spelling Wood.BMP is returned. With no match the result is 0, yet the path is still
        // rewritten into the scene's directory.
        EXPECT_EQ(ResolveReferencedFile(path), c.found ? 1 : 0);
        EXPECT_EQ(path, c.resolved);
    }

    // Plug-ins are looked up beside the program, then among the extracted files.
    ProgramDir = (root / "bin").string() + "/";
    TempDir = (root / "tmp").string() + "/";
    Write(root / "tmp" / "waves.plg", "so");
    std::string plugin = "C:\\plugins\\waves.plg";
    EXPECT_EQ(ResolveReferencedFile(plugin), 1);
    EXPECT_EQ(plugin, (root / "tmp" / "waves.plg").string());
}

TEST_F(AppTest, ChooseFileRemembersTheDirectoryAndReturnsTheCurrentPathOnCancel) {
    headless::QueueFile("/data/scenes/one.scn");
    EXPECT_EQ(ChooseFile(0, "Load Scene", {{"Scenes (*.scn)", "*.scn"}}, CHOOSE_OPEN, ""),
              "/data/scenes/one.scn");
    // LastDirectory keeps the chosen file's directory with its trailing slash.
    EXPECT_EQ(LastDirectory, "/data/scenes/");
    headless::QueueCancelFile();
    // Cancel returns the current path given as the last argument.
    EXPECT_EQ(ChooseFile(0, "Save Scene", {{"Scenes (*.scn)", "*.scn"}}, CHOOSE_SAVE, "/x/old.scn"),
              "/x/old.scn");
    // An unknown mode opens no chooser and returns an empty string, so only two choosers are
    // recorded.
    EXPECT_EQ(ChooseFile(0, "Bad mode", {}, 3, "/x/old.scn"), "");

    const auto& choosers = headless::FileChoosers();
    ASSERT_EQ(choosers.size(), 2u);
    EXPECT_EQ(choosers[0].request.mode, ui::FileMode::Open);
    EXPECT_EQ(choosers[1].request.mode, ui::FileMode::Save);
    // A save starts in the directory of the current path, not in LastDirectory.
    EXPECT_EQ(choosers[1].request.start_dir, "/x/");

    headless::QueueFile("/m/cube.x");
    EXPECT_EQ(ChooseObjectFile(0, "Load Object"), "/m/cube.x");
    ASSERT_EQ(headless::FileChoosers().size(), 3u);
    const auto& filters = headless::FileChoosers()[2].request.filters;
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[0].description, "X-Objects & BMP Pictures (*.X)");
    EXPECT_EQ(filters[0].patterns, "*.X;*.BMP");
    // Models of other formats, converted when chosen.
    EXPECT_EQ(filters[2].description, "3D models (*.3ds;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl)");
    EXPECT_EQ(filters[4].patterns, "*.*");
    // The object chooser starts in LastDirectory and then updates it from its own choice.
    EXPECT_EQ(headless::FileChoosers()[2].request.start_dir, "/data/scenes/");   // LastDirectory
    EXPECT_EQ(LastDirectory, "/m/");
}

// Two controls a user can click or type into never share a place in any dialog: one
// would hide the other (hidden controls and the boxes that frame a group aside).
TEST_F(AppTest, NoDialogPutsTwoControlsOnTheSamePlace) {
    // Hidden controls, labels, group frames, pictures and progress bars take no input, so only the
    // rest are compared.
    auto takes_input = [](const ui::ControlDef& c) {
        if (c.style & ui::StyleHidden) return false;
        switch (c.kind) {
        case ui::ControlKind::Static:
        case ui::ControlKind::GroupBox:
        case ui::ControlKind::Picture:
        case ui::ControlKind::Progress: return false;
        default: return true;
        }
    };
    const std::vector<std::string> names = ui::DialogTemplateNames();
    // Guards against an empty template list letting the loop pass without checking anything.
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        const std::vector<ui::ControlDef>& controls = ui::FindDialogTemplate(name)->controls;
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const ui::ControlDef &a = controls[i], &b = controls[j];
                if (!takes_input(a) || !takes_input(b)) continue;
                // Two rectangles are apart when one lies wholly left of, right of, above or below
                // the other. Shared edges count as apart, so a control at x 0 with width 10 and
                // one at x 10 do not overlap.
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << name << ": control " << a.id << " \"" << a.text << "\" and " << b.id << " \""
                                   << b.text << "\"";
            }
    }
}
