// Screen-saver packages and the saver's settings dialog.
#pragma once
#include <cstdint>
#include <string>
#include "platform/ui/ui.h"

// Writes the package's files into target_dir; 1 on success.
int ExtractPackage(const std::string& package_path, const std::string& target_dir, int skip_runtime);
intptr_t SaverSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// A key or button pressed while a package plays ends it.
void QuitWithPassword();
