// Application core: process state, start-up and main loop, the settings files, the
// message box and the small path and file helpers every other subsystem uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/ui/ui.h"

// ---- process state ----------------------------------------------------------------------
constexpr size_t MAX_PATH_TEXT = 256;   // every path of the program is at most 255 characters

extern std::string CommandArgument;
extern char RunModeLetter;
extern std::string OwnExePath;
extern std::string ProgramDir;          // ends in "/"; TempDir in package mode
extern std::string TempDir;             // private to this run, ends in "/"
extern uint32_t RuntimeSize;
extern int PackageMode;
extern int PlayMode;
extern int QuitRequested;
extern ui::Window MainWindow;
extern ui::Window KeyBarWindow;
extern std::string HomeDir;
extern std::string LastDirectory;

enum class RunMode {
    QuitAtOnce,       // "/p", "/a"
    SaverSetup,       // "/c" on a package
    PackagePlayer,
    EditorWithFile,
    NoSuchFile,       // an argument that names nothing: silent exit
    Editor,
};

// Entry point: own executable path and the argument text after it. Returns the exit code.
int WinMain(const std::string& own_exe_path, const std::string& argument, int show_command);
// argv[1..] joined with single spaces (a path with spaces passed as one argument stays whole).
std::string JoinArguments(int argc, char** argv);

// The steps of WinMain, exposed so tests can stop between them.
void DetectRuntimeSize();
RunMode DecideRunMode();
void PreparePackage();
int RunMainLoop(ui::Accel accelerators);   // returns the quit message's code
void ShutDown();
void IdleStep();
void CleanTempDir();
bool CreateTempDir();
void WaitMilliseconds(uint32_t ms);
void WaitForPlayerWindow(int player_process);
constexpr uint32_t PLAYER_WAIT_LIMIT_MS = 10000;

// Zeroes the process state (tests start every case from here).
void ResetProcessState();

// ---- settings files -------------------------------------------------------------------------
constexpr size_t SETTINGS_TEXT = 255;
constexpr size_t SETTINGS_SIZE = 1152;

#pragma pack(push, 1)
struct SettingsImage {
    char PasswordText[SETTINGS_TEXT];
    char DriverDescription[SETTINGS_TEXT];
    char PlayerPath[SETTINGS_TEXT];
    char PlaylistPath[SETTINGS_TEXT];
    int32_t DisplayWidth;
    int32_t ColorDepth;
    int32_t ShowFrameRate;
    int32_t SoundOn;
    int32_t SavedFlag;
    int32_t UsePassword;
    int32_t UseExternalPlayer;
    uint8_t Reserved[104];
};
#pragma pack(pop)
static_assert(sizeof(SettingsImage) == SETTINGS_SIZE, "settings file layout");
static_assert(offsetof(SettingsImage, DisplayWidth) == 1020, "settings file layout");
static_assert(offsetof(SettingsImage, UseExternalPlayer) == 1044, "settings file layout");

extern SettingsImage EditorSettings;
extern SettingsImage SaverSettings;

void EncodeSettings(const SettingsImage& s, uint8_t out[SETTINGS_SIZE]);
// Overlays size bytes (a short file fills only the leading part) onto s.
void DecodeSettings(const uint8_t* data, size_t size, SettingsImage& s);
std::string EditorSettingsPath();
std::string SaverSettingsPath();
void LoadEditorSettings();
void LoadSaverSettings();
bool WriteSettingsFile(const std::string& path, const SettingsImage& s);

// ---- helpers ---------------------------------------------------------------------------------
constexpr size_t MESSAGE_BUFFER = 300;
extern int MessageResult;
// Kind 0: "MESSAGE" with OK; kind 1: "MESSAGE2" with Yes and No. Returns MessageResult.
int ShowMessage(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int FileExists(const std::string& path);
int DirectoryExists(const std::string& path);
uint32_t FileSize(const std::string& path);
std::string ProgramPath(const std::string& name);
std::string TempPath(const std::string& name);
std::string JoinPath(const std::string& a, const std::string& b);
enum { CHOOSE_OPEN = 1, CHOOSE_SAVE = 2 };
// The chosen path; current (possibly empty) when cancelled.
std::string ChooseFile(ui::Window owner, const std::string& title,
                       const std::vector<ui::FileFilter>& filter, int mode,
                       const std::string& current);
std::string ChooseObjectFile(ui::Window owner, const std::string& title);
void RegisterFileType(const std::string& extension);
int ResolveReferencedFile(std::string& path);

// ---- main window and display modes -------------------------------------------------------
extern int DisplayWidth;
extern int DisplayHeight;
extern int ColorDepth;
extern double TextScale;             // 0.625, 0.781, 1.0 for widths 640, 800, 1024
// The overlay text font: a cell height and weight for dd::SelectFont; height 0 = none.
struct OverlayFontInfo {
    int height = 0;
    int weight = 0;
};
extern OverlayFontInfo OverlayFont;
extern int ScrollBarMargin;          // horizontal scroll-bar arrow + 1
extern int ClientTopOffset;          // where the picture starts below the menu bar

// Display drivers found for a package.
#pragma pack(push, 1)
struct DriverRecord {
    uint8_t Guid[16];                // all zero: the primary display
    char Description[256];
    int32_t Present;
};
#pragma pack(pop)
static_assert(sizeof(DriverRecord) == 276, "driver record layout");
constexpr int DRIVER_RECORDS = 6;
extern DriverRecord DriverTable[DRIVER_RECORDS];
extern int SelectedDriver;           // -1 when none was found
struct DriverReport {
    bool has_guid = false;
    uint8_t guid[16] = {};
    std::string description;
};
// Flag 0: index of the preferred driver (the last distinct one among the first five),
// or -1; other flags: 0.
int EnumerateDrivers(int flag);
// The same over the list of every driver reported during the run, in report order.
int EnumerateDriversFrom(const std::vector<DriverReport>& reported, int flag);

int RegisterViewerClass();
ui::Window CreateMainWindow(int show_command);
void SetDisplayMode(ui::Window window, struct RenderContext* context, int width, int height,
                    int pass, int depth);
intptr_t AboutBoxProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// The key bar (template "107") that every display-mode change in the editor opens anew;
// its procedure is installed by the editor.
extern ui::DialogProc KeyBarProcedure;
