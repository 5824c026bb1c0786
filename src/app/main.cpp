// mrvx: the editor, the package player and the screen saver in one executable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/app.h"
#include "platform/display/display.h"
#include "platform/frontend/desktop/desktop.h"
#include "platform/sys/sys.h"

int main(int argc, char** argv) {
    // Full screen on the desktop as the program was made to run; a plain window on request.
    const char* windowed = std::getenv("MRVX_WINDOWED");
    desktop::Install(windowed && std::strcmp(windowed, "1") == 0);

    int code = WinMain(sys::OwnExecutablePath(), JoinArguments(argc, argv), 1);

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
