// mrvx: the editor, the package player and the screen saver in one executable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "app/app.h"
#include "platform/display/display.h"
#include "platform/frontend/desktop/desktop.h"
#include "platform/sys/sys.h"

// A package started by an XScreenSaver-compatible host: "-root", "-window-id ID" or the
// XSCREENSAVER_WINDOW variable name where to draw. Those options are taken out of the
// arguments; true when one was given.
static bool TakeSaverHostOptions(std::vector<char*>& args, uint64_t& window, bool& root) {
    bool hosted = false;
    std::vector<char*> rest = {args[0]};
    for (size_t i = 1; i < args.size(); ++i) {
        if (!std::strcmp(args[i], "-root")) {
            root = hosted = true;
        } else if (!std::strcmp(args[i], "-window-id") && i + 1 < args.size()) {
            window = std::strtoull(args[++i], nullptr, 0);
            hosted = window != 0;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!hosted) {
        if (const char* env = std::getenv("XSCREENSAVER_WINDOW")) {
            window = std::strtoull(env, nullptr, 0);
            hosted = window != 0;
        }
    }
    args = rest;
    return hosted;
}

static bool IsPackage(const std::string& exe) {
    std::optional<uint32_t> stamp = sys::ReadStamp(exe);
    return stamp && *stamp != 0 && sys::FileSize32(exe) > *stamp && sys::FileSize32(exe) != sys::kNoFileSize;
}

int main(int argc, char** argv) {
    sys::InstallQuitSignals();
    // Full screen on the desktop as the program was made to run; a plain window on request.
    const char* windowed = std::getenv("MRVX_WINDOWED");
    desktop::Install(windowed && std::strcmp(windowed, "1") == 0);

    const std::string own = sys::OwnExecutablePath();
    std::vector<char*> args(argv, argv + argc);
    uint64_t host_window = 0;
    bool root = false;
    if (IsPackage(own) && TakeSaverHostOptions(args, host_window, root)) {
        desktop::UseHostWindow(host_window, root);
        HostedSaver = 1;
    }

    int code = WinMain(own, JoinArguments(int(args.size()), args.data()), 1);

    if (desktop::Failed()) {
        std::fprintf(stderr, "mrvx: %s\n", desktop::FailureText().c_str());
        code = 1;
    }
    if (const char* shot = std::getenv("MRVX_SCREENSHOT")) {
        dd::SurfaceRef primary = dd::PrimarySurface();
        std::string error;
        if (!primary) std::fprintf(stderr, "mrvx: no picture to save\n");
        else if (!dd::WritePng(*primary, shot, error)) std::fprintf(stderr, "mrvx: %s\n", error.c_str());
        else std::printf("screenshot: %s\n", shot);
    }
    desktop::Shutdown();
    return code;
}
