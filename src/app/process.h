// Process state: where the program runs from, its private temporary directory, the run
// mode's flags and the windows every subsystem draws into or owns dialogs of.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/ui/ui.h"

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
// 1 when a screen-saver host gave the window to draw into; the host ends the run.
extern int HostedSaver;
extern ui::Window MainWindow;
extern ui::Window KeyBarWindow;
extern std::string HomeDir;
extern std::string LastDirectory;

// The key bar (template "107") that every display-mode change in the editor opens anew;
// its procedure is the editor's (tests may leave it out).
extern ui::DialogProc KeyBarProcedure;

bool CreateTempDir();
void CleanTempDir();

// Zeroes the process state (tests start every case from here).
void ResetProcessState();
