// Start-up, the main loop, the main window and the display drivers: what stands on every
// other subsystem. Only app/, main.cpp, the tools and the tests that start the program
// include it; everything else includes the narrow headers below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "app/display.h"
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "platform/ui/ui.h"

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
bool PreparePackage();   // false when the package could not be extracted
int RunMainLoop(ui::Accel accelerators);   // returns the quit message's code
void ShutDown();
void IdleStep();
void WaitForPlayerWindow(int player_process);
// Starts the saver's external music player with its play list; its process id, 0 when it
// could not be started (said in a message).
int StartExternalPlayer();
constexpr uint32_t PLAYER_WAIT_LIMIT_MS = 10000;

// ---- main window and display drivers -------------------------------------------------------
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
