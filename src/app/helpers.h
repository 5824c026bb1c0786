// Helpers every subsystem uses: the message box and the About box, files and paths, the
// file choosers and file types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/ui/ui.h"

constexpr size_t MESSAGE_BUFFER = 300;
extern int MessageResult;
// Kind 0: "MESSAGE" with OK; kind 1: "MESSAGE2" with Yes and No. Returns MessageResult.
int ShowMessage(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
intptr_t AboutBoxProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
void WaitMilliseconds(uint32_t ms);

int FileExists(const std::string& path);
int DirectoryExists(const std::string& path);
uint32_t FileSize(const std::string& path);
std::string ProgramPath(const std::string& name);
std::string TempPath(const std::string& name);
std::string JoinPath(const std::string& a, const std::string& b);
enum { CHOOSE_OPEN = 1, CHOOSE_SAVE = 2 };
// The chosen path; current (possibly empty) when cancelled. A name typed in a save
// chooser without an extension gets default_ext, else the first filter's extension.
std::string ChooseFile(ui::Window owner, const std::string& title,
                       const std::vector<ui::FileFilter>& filter, int mode,
                       const std::string& current, const std::string& default_ext = "");
std::string ChooseObjectFile(ui::Window owner, const std::string& title);
void RegisterFileType(const std::string& extension);
int ResolveReferencedFile(std::string& path);
