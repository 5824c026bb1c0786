// The message box, file tests, choosers and the look-up of referenced files.
#include "app_fixture.h"
#include "editor/editor.h"
#include "scene/scene.h"

namespace fs = std::filesystem;

TEST_F(AppTest, ShowMessageKindsAndResults) {
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(ShowMessage(0, "Can`t set %dx%dx%d", 640, 480, 32), 1);
    headless::QueuePress("MESSAGE2", ui::IdOk);
    EXPECT_EQ(ShowMessage(1, "Delete %s ?", "cube"), 1);
    headless::QueuePress("MESSAGE2", ui::IdCancel);
    EXPECT_EQ(ShowMessage(1, "Delete %s ?", "cube"), 0);
    headless::QueueNoAnswer("MESSAGE2");
    EXPECT_EQ(ShowMessage(1, "Unanswered"), 0);   // Escape
    EXPECT_EQ(ShowMessage(7, "never shown"), 0);

    const auto& d = headless::Dialogs();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].name, "MESSAGE");
    EXPECT_EQ(d[1].name, "MESSAGE2");
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Can`t set 640x480x32\r\n", "Delete cube ?\r\n",
                                        "Delete cube ?\r\n", "Unanswered\r\n"}));
}

TEST_F(AppTest, ShowMessageBoundsLongTextsAndStopsADrag) {
    struct Tick { static void Proc(uint32_t, uint32_t) {} };
    DragTimer = ui::SetTimer(10, Tick::Proc);
    SavedCursor = ui::Cursor::Cross;
    std::string longest(1000, 'w');
    headless::QueuePress("MESSAGE", ui::IdOk);
    ShowMessage(0, "%s", longest.c_str());
    ASSERT_EQ(headless::MessageTexts().size(), 1u);
    EXPECT_EQ(headless::MessageTexts()[0], std::string(297, 'w') + "\r\n");
    EXPECT_EQ(DragTimer, 0u);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::Cross);
}

TEST_F(AppTest, FileTests) {
    EXPECT_EQ(FileSize((root / "missing").string()), 4294967295u);
    std::string f = Write(root / "five", "12345");
    EXPECT_EQ(FileSize(f), 5u);
    EXPECT_EQ(FileExists(f), 1);
    EXPECT_EQ(FileExists(root.string()), 1);
    EXPECT_EQ(FileExists((root / "missing").string()), 0);
    EXPECT_EQ(DirectoryExists(root.string()), 1);
    EXPECT_EQ(DirectoryExists(f), 0);
    ProgramDir = "/opt/mrvx/";
    TempDir = "/tmp/mrvx-1/";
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
    for (Case c : cases) {
        SCOPED_TRACE(c.stored);
        std::string path = c.stored;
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
    EXPECT_EQ(LastDirectory, "/data/scenes/");
    headless::QueueCancelFile();
    EXPECT_EQ(ChooseFile(0, "Save Scene", {{"Scenes (*.scn)", "*.scn"}}, CHOOSE_SAVE, "/x/old.scn"),
              "/x/old.scn");
    EXPECT_EQ(ChooseFile(0, "Bad mode", {}, 3, "/x/old.scn"), "");

    const auto& choosers = headless::FileChoosers();
    ASSERT_EQ(choosers.size(), 2u);
    EXPECT_EQ(choosers[0].request.mode, ui::FileMode::Open);
    EXPECT_EQ(choosers[1].request.mode, ui::FileMode::Save);
    EXPECT_EQ(choosers[1].request.start_dir, "/x/");

    headless::QueueFile("/m/cube.x");
    EXPECT_EQ(ChooseObjectFile(0, "Load Object"), "/m/cube.x");
    ASSERT_EQ(headless::FileChoosers().size(), 3u);
    const auto& filters = headless::FileChoosers()[2].request.filters;
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].description, "X-Objects & BMP Pictures (*.X)");
    EXPECT_EQ(filters[0].patterns, "*.X;*.BMP");
    EXPECT_EQ(filters[3].patterns, "*.*");
    EXPECT_EQ(headless::FileChoosers()[2].request.start_dir, "/data/scenes/");   // LastDirectory
    EXPECT_EQ(LastDirectory, "/m/");
}
