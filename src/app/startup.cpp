// Start-up, run modes, the main loop and the orderly shutdown.
#include "app/app.h"

#include <cstring>
#include "editor/editor.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "saver/saver.h"

// Runs the program from start to end. WinMain records the argument and the executable's path,
// measures the bare runtime and chooses a run mode. It then registers the window class, creates
// the main window, runs the message loop and shuts down. An executable larger than RuntimeSize
// carries a package, which is extracted to the private TempDir and played; otherwise the editor
// runs. ResetProcessState returns these globals to their start values.
std::string CommandArgument;
char RunModeLetter = 0;
std::string OwnExePath;
std::string ProgramDir;
std::string TempDir;
uint32_t RuntimeSize = 0;
int PackageMode = 0;
int PlayMode = 0;
int QuitRequested = 0;
int HostedSaver = 0;
ui::Window MainWindow = 0;
ui::Window KeyBarWindow = 0;
std::string HomeDir;

static int LastQuitCode = 0;

void ResetProcessState() {
    CommandArgument.clear();
    RunModeLetter = 0;
    OwnExePath.clear();
    ProgramDir.clear();
    TempDir.clear();
    RuntimeSize = 0;
    PackageMode = PlayMode = QuitRequested = HostedSaver = 0;
    MainWindow = KeyBarWindow = 0;
    HomeDir.clear();
    LastDirectory.clear();
    std::memset(&EditorSettings, 0, sizeof EditorSettings);
    std::memset(&SaverSettings, 0, sizeof SaverSettings);
    MessageResult = 0;
    LastQuitCode = 0;
    DisplayWidth = 800;
    DisplayHeight = 600;
    ColorDepth = 16;
}

// Joins argv[1] onward with single spaces and no quoting, so {"mrvx", "/c", "x"} gives "/c x" and
// argv[0] alone gives an empty string.
std::string JoinArguments(int argc, char** argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    return joined;
}

// RunMainLoop returns at the next message it takes and skips rendering until then.
static void RequestQuit() {
    ui::PostQuitMessage(0);
    QuitRequested = 1;
}

static uint32_t OwnFileSize() { return FileSize(OwnExePath); }

void DetectRuntimeSize() {
    ProgramDir = sys::SplitPath(OwnExePath).dir;
    // The stamp slot is 0 in an unstamped runtime; the package writer fills it in.
    RuntimeSize = sys::ReadStamp(OwnExePath).value_or(0);
    // With no stamp, the size of the separate runtime file in the program directory is used.
    if (RuntimeSize == 0) RuntimeSize = FileSize(ProgramPath("mrvx"));
    if (RuntimeSize == 0) {
        ShowMessage(0, "Error #34BC-45A HD is Damaged !!! ");
        ShowMessage(0, "Joke!(but I still can`t find mrvx.exe)");
        // An empty runtime file would make every executable look like a package:
        // carry on as the editor instead.
        RuntimeSize = sys::kNoFileSize;
    }
    // An executable that carries a package registers no file types.
    if (!(OwnFileSize() > RuntimeSize)) {
        RegisterFileType("x");
        RegisterFileType("scn");
        RegisterFileType("MVPRJ");
    }
}

RunMode DecideRunMode() {
    // The letter is the argument's second character, so "/c" and "-c" both give 'c'. Quitting
    // letters win over everything, and setup needs a package. Without a package, any non-empty
    // argument is taken as a file path.
    RunModeLetter = CommandArgument.size() > 1 ? CommandArgument[1] : 0;
    const bool carries_package = OwnFileSize() > RuntimeSize;
    if (RunModeLetter == 'p' || RunModeLetter == 'a') return RunMode::QuitAtOnce;
    if (RunModeLetter == 'c' && carries_package) return RunMode::SaverSetup;
    if (carries_package) return RunMode::PackagePlayer;
    if (!CommandArgument.empty()) return FileExists(CommandArgument) ? RunMode::EditorWithFile : RunMode::NoSuchFile;
    return RunMode::Editor;
}

bool CreateTempDir() { return sys::EnsurePrivateDir(TempDir); }

void CleanTempDir() {
    if (!TempDir.empty()) sys::EmptyAndRemovePrivateDir(TempDir);
}

// The unsigned difference stays right across a counter wrap: a start of 0xFFFFFF00 and a reading
// of 0x10 give 0x110, which is 272 ms.
void WaitMilliseconds(uint32_t ms) {
    const uint32_t start = sys::Milliseconds();
    while (uint32_t(sys::Milliseconds() - start) < ms) sys::SleepMilliseconds(1);
}

// The player counts as shown once its process runs; a player that ends at once or
// never starts does not hold up the package.
void WaitForPlayerWindow(int player_process) {
    if (player_process <= 0) return;
    const uint32_t start = sys::Milliseconds();
    while (!sys::ProcessRunning(player_process)) {
        if (uint32_t(sys::Milliseconds() - start) >= PLAYER_WAIT_LIMIT_MS) {
            ShowMessage(0, "The music player did not start in time.");
            return;
        }
        sys::SleepMilliseconds(10);
    }
}

bool PreparePackage() {
    // ProgramDir now names the directory the package is extracted into.
    ProgramDir = TempDir;
    LoadSaverSettings();
    // A package that cannot be extracted whole has said why; there is nothing to play.
    if (!CreateTempDir() || !ExtractPackage(OwnExePath, TempDir, 1)) return false;
    if (SaverSettings.UseExternalPlayer == 1) {
        StartExternalPlayer();
        WaitMilliseconds(2500);
    }
    return true;
}

// The player gets the play list as one argument, never through a shell.
int StartExternalPlayer() {
    // strnlen keeps each text within its 255-byte field, since a settings file can fill the field
    // without a terminating zero.
    std::string player(SaverSettings.PlayerPath, strnlen(SaverSettings.PlayerPath, SETTINGS_TEXT));
    std::string playlist(SaverSettings.PlaylistPath, strnlen(SaverSettings.PlaylistPath, SETTINGS_TEXT));
    pid_t pid = sys::StartProcess({player, playlist});
    if (pid < 0) {
        ShowMessage(0, "Can not start the music player %s", player.c_str());
        return 0;
    }
    WaitForPlayerWindow(pid);
    return int(pid);
}

// A drag moves its frame only while mouse messages keep arriving.
void IdleStep() {
    if (!TheRenderContext) return;
    // The selection, not the pick: a drag on a part of an object turns the whole object.
    rm::Frame* selected = SelectedFrame.get();
    if (!selected) return;
    rm::Frame* scene = TheRenderContext->scene.get();
    if (LeftDragActive) selected->SetRotation(scene, 0, 1, 0, 0);
    if (RightDragActive) selected->SetVelocity(scene, 0, 0, 0, false);
}

// Drains every pending message before drawing. A quit message's wparam becomes the return code,
// while a quit set by the flag returns the last code seen. The key bar gets the accelerators
// before the message's own window.
int RunMainLoop(ui::Accel accelerators) {
    ui::Message m;
    for (;;) {
        bool idle = true;
        if (sys::QuitSignalled() && !QuitRequested) RequestQuit();
        while (ui::PeekMessage(m, true)) {
            idle = false;
            if (m.kind == ui::MsgQuit || QuitRequested) {
                if (m.kind == ui::MsgQuit) LastQuitCode = int(m.wparam);
                return LastQuitCode;
            }
            if (KeyBarWindow) ui::TranslateAccelerator(KeyBarWindow, accelerators, m);
            if (!ui::TranslateAccelerator(m.window, accelerators, m)) ui::DispatchMessage(m);
        }
        // A minimized window or a pending quit waits for the next message instead of rendering.
        if (ui::IsMinimized(MainWindow) || QuitRequested) {
            ui::WaitMessage();
            continue;
        }
        if (idle) IdleStep();
        if (!RenderFrame()) {
            ShowMessage(0, "Rendering failed.\n");
            return LastQuitCode;
        }
    }
}

// Releases the scene, camera, viewport and device before the selection box and the surfaces. The
// window's user data is cleared before the context is deleted.
void ShutDown() {
    ClearSelection();
    if (RenderContext* rc = TheRenderContext) {
        rc->scene.reset();
        rc->camera.reset();
        rc->viewport.reset();
        rc->device.reset();
    }
    ReleaseSelectionBox();
    if (RenderContext* rc = TheRenderContext) {
        if (MainWindow) ui::SetUserData(MainWindow, 0);   // the window outlives the context
        rc->back_buffer.reset();
        rc->primary.reset();
        delete rc;
        TheRenderContext = nullptr;
    }
    CleanTempDir();
    if (MainWindow) ui::DestroyWindow(MainWindow);
    MainWindow = 0;
}

int WinMain(const std::string& own_exe_path, const std::string& argument, int show_command) {
    RegisterResources();
    // Arguments longer than 255 characters are cut.
    CommandArgument = argument.substr(0, MAX_PATH_TEXT - 1);
    TempDir = sys::MakePrivateTempDir();
    // Removes whatever is already at the private path; CreateTempDir makes it again for the modes
    // that need it.
    CleanTempDir();
    OwnExePath = own_exe_path;
    DetectRuntimeSize();

    switch (DecideRunMode()) {
    case RunMode::QuitAtOnce:
        RequestQuit();
        return 0;
    case RunMode::SaverSetup:
        LoadSaverSettings();
        // The settings are offered even when the payload is damaged.
        if (CreateTempDir()) ExtractPackage(OwnExePath, TempDir, 1);
        ui::DialogBox("SSETUP", 0, SaverSetupProc);
        CleanTempDir();
        RequestQuit();
        return 0;
    case RunMode::PackagePlayer:
        PackageMode = 1;
        PlayMode = 1;
        // A package that fails to prepare returns 1 before any window is made.
        if (!PreparePackage()) {
            CleanTempDir();
            return 1;
        }
        break;
    case RunMode::EditorWithFile:
        PackageMode = 0;
        PlayMode = 0;
        LoadEditorSettings();
        break;
    case RunMode::NoSuchFile:
        CleanTempDir();
        RequestQuit();
        return 0;
    case RunMode::Editor:
        LoadEditorSettings();
        break;
    }

    if (!RegisterViewerClass()) return 1;
    if (!CreateMainWindow(show_command)) return 1;
    int code = RunMainLoop(ui::LoadAccelerators("ViewerAccel"));
    ShutDown();
    return code;
}
