// Run modes, runtime-size detection, the main loop's end and the private temp directory.
#include <sys/stat.h>
#include <cstring>
#include "app_fixture.h"
#include "platform/sys/sys.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "render/render.h"
#include "resources/resources.h"

namespace fs = std::filesystem;

// Builds runtimes and packages in the test's bin directory and runs WinMain under the headless UI.
class StartupTest : public AppTest {
protected:
    // A copy of the small stamped-slot runtime, as name in bin/.
    std::string Runtime(const char* name) {
        fs::path to = root / "bin" / name;
        // The copy overwrites, so calling this again with the same name within one test replaces
        // the earlier file.
        fs::copy_file(MRVX_STAMP_FIXTURE, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    // A package: a stamped runtime with data appended.
    std::string Package(const char* name, bool with_payload = true) {
        std::string path = Runtime(name);
        uint32_t size = uint32_t(fs::file_size(path));
        // The stamp records the runtime's own size, so everything past that offset counts as
        // appended data. The seven bytes of "payload" are why a package's file size is RuntimeSize
        // + 7.
        EXPECT_TRUE(sys::WriteStamp(path, size));
        if (with_payload) std::ofstream(path, std::ios::binary | std::ios::app) << "payload";
        return path;
    }
    int Run(const std::string& exe, const std::string& argument) {
        // The headless UI ends the main loop after three message pumps, so WinMain returns instead
        // of waiting for input.
        headless::QuitAfterPumps(3);
        return WinMain(exe, argument, 1);
    }
};

TEST_F(StartupTest, RuntimeSizeOfAnUnstampedRuntimeComesFromTheRuntimeFileBesideIt) {
    std::string exe = Runtime("mrvx");
    OwnExePath = exe;
    // An unstamped runtime takes its size from the file mrvx beside it, which here is itself.
    DetectRuntimeSize();
    EXPECT_EQ(RuntimeSize, fs::file_size(exe));
    EXPECT_EQ(ProgramDir, (root / "bin").string() + "/");
    EXPECT_EQ(DecideRunMode(), RunMode::Editor);

    // ResetProcessState clears the program's globals so the second scenario starts fresh within
    // the same test.
    ResetProcessState();
    fs::remove(exe);
    OwnExePath = Runtime("renamed");
    DetectRuntimeSize();
    // When no mrvx sits beside an unstamped runtime, the size becomes 0xFFFFFFFF without any
    // message, and the run mode is still the editor.
    EXPECT_EQ(RuntimeSize, 0xFFFFFFFFu);
    EXPECT_EQ(DecideRunMode(), RunMode::Editor);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(StartupTest, StampedRuntimeIsAPackageOnlyWithAppendedData) {
    // The runtime is stamped but has nothing appended, so its whole file is runtime and it stays
    // the editor.
    OwnExePath = Package("plain.scr", false);
    DetectRuntimeSize();
    EXPECT_EQ(RuntimeSize, fs::file_size(OwnExePath));
    EXPECT_EQ(DecideRunMode(), RunMode::Editor);

    ResetProcessState();
    // Removing the data directory first means the absence check below proves this run registered
    // nothing.
    fs::remove_all(root / "data");
    OwnExePath = Package("stars.scr");
    CommandArgument = "/s";
    DetectRuntimeSize();
    EXPECT_EQ(RuntimeSize + 7, fs::file_size(OwnExePath));
    EXPECT_EQ(DecideRunMode(), RunMode::PackagePlayer);
    // A package registers no file types.
    EXPECT_FALSE(fs::exists(root / "data" / "mime" / "packages" / "mrvx.xml"));
}

TEST_F(StartupTest, EmptyRuntimeFileWarnsTwiceAndStaysTheEditor) {
    // An empty mrvx beside an unstamped runtime produces two messages in turn, each answered by
    // one queued OK.
    Write(root / "bin" / "mrvx", "");
    OwnExePath = Runtime("other");
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    DetectRuntimeSize();
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Error #34BC-45A HD is Damaged !!! \r\n",
                                        "Joke!(but I still can`t find mrvx.exe)\r\n"}));
    EXPECT_EQ(DecideRunMode(), RunMode::Editor);
}

TEST_F(StartupTest, RunModeTable) {
    std::string scene = Write(root / "My Scenes" / "a b.scn", "scene");
    // This makes root/My exist as well, so the scene path's text up to its first space also names
    // a real entry, yet the whole path must still be taken.
    Write(root / "My" / "x", "");
    struct Case {
        bool package;
        std::string argument;
        RunMode expected;
    } cases[] = {
        {false, "/p", RunMode::QuitAtOnce},
        {true, "/p", RunMode::QuitAtOnce},
        {false, "/a", RunMode::QuitAtOnce},
        {true, "/a", RunMode::QuitAtOnce},
        {true, "/c", RunMode::SaverSetup},
        {false, "/c", RunMode::NoSuchFile},
        {true, "/s", RunMode::PackagePlayer},
        {true, "/S", RunMode::PackagePlayer},
        {true, "/P", RunMode::PackagePlayer},   // letters are compared case-sensitively
        {true, "", RunMode::PackagePlayer},
        {true, scene, RunMode::PackagePlayer},
        {false, scene, RunMode::EditorWithFile},
        {false, "/s", RunMode::NoSuchFile},
        {false, (root / "missing.scn").string(), RunMode::NoSuchFile},
        {false, "", RunMode::Editor},
    };
    std::string editor = Runtime("mrvx");
    std::string package = Package("show.scr");
    // Each case resets the process state, picks the package or editor runtime, and detects the
    // size again before deciding. On the editor runtime, /c and /s are treated as missing files;
    // on a package, every argument other than /p, /a and /c plays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument + (c.package ? " (package)" : " (editor)"));
        ResetProcessState();
        OwnExePath = c.package ? package : editor;
        CommandArgument = c.argument;
        DetectRuntimeSize();
        EXPECT_EQ(DecideRunMode(), c.expected);
    }
}

TEST_F(StartupTest, QuitSwitchesEndAtOnceWithoutAWindow) {
    for (const char* arg : {"/p", "/a"}) {
        for (bool package : {false, true}) {
            SCOPED_TRACE(std::string(arg) + (package ? " package" : " editor"));
            ResetProcessState();
            ui::ResetAll();
            std::string exe = package ? Package("q.scr") : Runtime("mrvx");
            // No pump limit is set here, so WinMain returning at all shows these switches never
            // enter the main loop.
            EXPECT_EQ(WinMain(exe, arg, 1), 0);
            EXPECT_EQ(MainWindow, 0u);
            EXPECT_TRUE(ui::TopLevelWindows().empty());
            EXPECT_EQ(QuitRequested, 1);
            EXPECT_TRUE(headless::Dialogs().empty());
        }
    }
}

TEST_F(StartupTest, SaverSwitchOnAPackageShowsOnlyTheSetupDialog) {
    std::string exe = Package("stars.scr");
    // The package is cut short, which it says before the dialog; the settings are still offered.
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueueSetText("SSETUP", IDC_SETUP_PLAYER, "");
    headless::QueuePress("SSETUP", ui::IdOk);
    EXPECT_EQ(WinMain(exe, "/c", 1), 0);
    std::vector<std::string> shown;
    for (const auto& d : headless::Dialogs()) shown.push_back(d.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"MESSAGE", "SSETUP"}));
    EXPECT_EQ(headless::MessageTexts(),
              std::vector<std::string>{"Can not play the package " + exe + ": is cut short before its file tables\r\n"});
    ASSERT_EQ(headless::Dialogs().size(), 2u);
    EXPECT_FALSE(headless::Dialogs()[1].unanswered);   // the setup dialog took its OK
    EXPECT_EQ(MainWindow, 0u);
    // The OK in the setup dialog writes stars.ini, and the private temp directory is gone again by
    // the time WinMain returns.
    EXPECT_TRUE(fs::exists(Config("stars.ini")));
    EXPECT_FALSE(fs::exists(TempDir));
}

TEST_F(StartupTest, QuotedPathWithSpacesOpensTheWholeFile) {
    // A real scene file, as the program writes one from its empty tables.
    const std::vector<uint8_t> body = BuildSceneBody(SceneRecords{});
    // The scene file is built as the header, with its title, version 0.9 and uncompressed body
    // length, followed by the body with its zero runs compressed.
    const std::vector<uint8_t> stream = CompressZeroRuns(body.data(), body.size());
    SceneHeader header{};
    std::memcpy(header.Title, SCENE_TITLE, std::strlen(SCENE_TITLE));
    header.Version = 0.9f;
    header.BodyLength = uint32_t(body.size());
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(stream.begin(), stream.end());
    std::string scene = Write(root / "My Scenes" / "a b.scn", bytes);
    char* argv[] = {(char*)"mrvx", (char*)scene.c_str()};
    // JoinArguments joins argv from index 1 with spaces. The quoted path arrives as one word; the
    // unquoted path, split at its space into ".../a" and "b.scn", rejoins to the same path.
    EXPECT_EQ(JoinArguments(2, argv), scene);
    std::string first = (root / "My Scenes" / "a").string();
    char* split[] = {(char*)"mrvx", (char*)first.c_str(), (char*)"b.scn"};
    EXPECT_EQ(JoinArguments(3, split), scene);

    // During its three pumps the editor opens the scene and creates its own settings file.
    EXPECT_EQ(Run(Runtime("mrvx"), scene), 0);
    EXPECT_EQ(CommandArgument, scene);
    EXPECT_EQ(PackageMode, 0);
    EXPECT_TRUE(fs::exists(Config("mrvxset.ini")));
    // The scene was read as a scene: no complaint, and it is the scene of the editor.
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_EQ(SceneFilePath, scene);
}

TEST_F(StartupTest, MissingFileExitsSilently) {
    // A missing file ends WinMain with 0 before any settings are loaded, which is why mrvxset.ini
    // never appears.
    EXPECT_EQ(WinMain(Runtime("mrvx"), (root / "none.scn").string(), 1), 0);
    EXPECT_EQ(MainWindow, 0u);
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_FALSE(fs::exists(Config("mrvxset.ini")));
}

TEST_F(StartupTest, EditorRunsItsLoopAndShutsDownInOrder) {
    EXPECT_EQ(Run(Runtime("mrvx"), ""), 0);
    EXPECT_EQ(PackageMode, 0);
    // At shutdown the main window and render context are released and the temp directory is
    // removed, although its name stays set.
    EXPECT_EQ(MainWindow, 0u);            // destroyed at shutdown
    EXPECT_EQ(TheRenderContext, nullptr);
    EXPECT_TRUE(ui::TopLevelWindows().empty());
    EXPECT_FALSE(TempDir.empty());
    EXPECT_FALSE(fs::exists(TempDir));
    EXPECT_EQ(dd::CurrentMode().width, 800);
    EXPECT_EQ(dd::CurrentMode().bits, 16);
    EXPECT_TRUE(headless::MessageTexts().empty());
    // Editor starts register the program's file types in the user's own data directory.
    EXPECT_TRUE(fs::exists(root / "data" / "applications" / "mrvx-scn.desktop"));
}

TEST_F(StartupTest, PackageStartsAsPlayer) {
    // A package with a payload too short to be one says so and ends as the player would.
    headless::QueuePress("MESSAGE", ui::IdOk);
    // The player's start ends with 1 after the cut-short message. Only the saver's show.ini is
    // created, not the editor's settings file.
    EXPECT_EQ(Run(Package("show.scr"), "/s"), 1);
    ASSERT_EQ(headless::MessageTexts().size(), 1u);
    EXPECT_NE(headless::MessageTexts()[0].find("is cut short before its file tables"), std::string::npos);
    EXPECT_EQ(PackageMode, 1);
    EXPECT_EQ(PlayMode, 1);
    EXPECT_EQ(MainWindow, 0u);
    EXPECT_FALSE(fs::exists(TempDir));
    EXPECT_TRUE(fs::exists(Config("show.ini")));
    EXPECT_FALSE(fs::exists(Config("mrvxset.ini")));
}

TEST_F(StartupTest, CleanTempDirTouchesNothingOutsideItsOwnDirectory) {
    std::string outside = Write(root / "keep" / "precious.txt", "keep me");
    TempDir = sys::MakePrivateTempDir();
    ASSERT_FALSE(TempDir.empty());
    Write(fs::path(TempDir) / "left.bin", "x");
    // The link points at a file outside. Cleaning removes the link itself but leaves its target in
    // place.
    fs::create_symlink(outside, fs::path(TempDir) / "link");
    fs::create_directory(fs::path(TempDir) / "sub");
    Write(fs::path(TempDir) / "sub" / "inner", "y");
    CleanTempDir();
    EXPECT_FALSE(fs::exists(fs::path(TempDir) / "left.bin"));
    EXPECT_FALSE(fs::is_symlink(fs::path(TempDir) / "link"));
    EXPECT_TRUE(fs::exists(outside));

    // A shared directory is never emptied, even when named as the temp directory.
    Write(root / "tmp" / "someone-elses", "z");
    TempDir = (root / "tmp").string() + "/";
    // Mode 0755 makes the directory readable by others, and CleanTempDir leaves such a directory
    // untouched.
    chmod((root / "tmp").c_str(), 0755);
    CleanTempDir();
    EXPECT_TRUE(fs::exists(root / "tmp" / "someone-elses"));

    // Nor is a link that points at another directory.
    fs::create_directory_symlink(root / "keep", root / "alias");
    TempDir = (root / "alias").string() + "/";
    CleanTempDir();
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(StartupTest, WaitsAreBounded) {
    const uint32_t start = sys::Milliseconds();
    WaitMilliseconds(20);
    // The difference is taken in uint32_t, so a wrap of the millisecond counter still yields the
    // elapsed time.
    EXPECT_GE(uint32_t(sys::Milliseconds() - start), 20u);
    // With -1 the call returns at once and shows no message.
    WaitForPlayerWindow(-1);   // a player that never started is not waited for
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// Builds the main window and a frame rotating at 0.5 about the Y axis, picked during an active
// left drag. The angle then shows whether a loop turn stopped the spin.
class MainLoopTest : public AppTest {
protected:
    rm::Ref<rm::Frame> spinning;
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(RegisterViewerClass());
        ASSERT_NE(CreateMainWindow(1), 0u);
        // Without this timer the loop could see a pending message on every turn and never have an
        // idle one.
        ui::KillTimer(TransformBarTimer);   // a timer message would make every turn busy
        spinning = rm::CreateFrame(TheRenderContext->scene.get());
        spinning->SetRotation(TheRenderContext->scene.get(), 0, 1, 0, 0.5f);
        PickedFrame = spinning;
        LeftDragActive = 1;
    }
    void TearDown() override {
        LeftDragActive = 0;
        ShutDown();
        AppTest::TearDown();
    }
    // Returns the frame's current rotation angle relative to the scene; the axis is discarded.
    float Spin() {
        rm::Vector axis;
        float angle = 0;
        spinning->GetRotation(TheRenderContext->scene.get(), axis, angle);
        return angle;
    }
};

TEST_F(MainLoopTest, IdleTurnStopsADragSpinButABusyTurnDoesNot) {
    // The queued paint makes the first turn busy. The spin keeps its 0.5, yet the frame is still
    // drawn.
    ui::PostMessage(MainWindow, ui::MsgPaint);
    headless::QuitAfterPumps(2);   // one busy turn, then quit
    RunMainLoop(0);
    EXPECT_FLOAT_EQ(Spin(), 0.5f);
    EXPECT_TRUE(TheRenderContext->primary->ready_to_present);   // still rendered

    // With nothing queued, the turn is idle, and the idle turn sets the picked frame's rotation
    // angle to zero.
    headless::QuitAfterPumps(2);   // one idle turn, then quit
    RunMainLoop(0);
    EXPECT_FLOAT_EQ(Spin(), 0.0f);
}

TEST_F(MainLoopTest, MinimisedWindowRendersNothing) {
    // While minimised, no turn draws anything, and the spin stays at 0.5.
    ui::SetMinimized(MainWindow, true);
    headless::QuitAfterPumps(3);
    RunMainLoop(0);
    EXPECT_FALSE(TheRenderContext->primary->ready_to_present);
    EXPECT_FLOAT_EQ(Spin(), 0.5f);
}
