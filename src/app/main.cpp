// mrvx: the editor, the package player and the screen saver in one executable.
#include <cstdio>
#include <cstdlib>
#include "app/app.h"
#include "platform/display/display.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"

int main(int argc, char** argv) {
    // This build has no desktop front end yet: the program starts without a display,
    // renders a few frames and ends.
    headless::Install();
    const char* frames = std::getenv("MRVX_HEADLESS_FRAMES");
    const int frame_count = frames ? std::atoi(frames) : 60;
    headless::QuitAfterPumps(frame_count > 0 ? uint32_t(frame_count) : 60);
    std::fprintf(stderr, "mrvx: no desktop front end in this build; running %d frames without a display\n",
                 frame_count > 0 ? frame_count : 60);

    int code = WinMain(sys::OwnExecutablePath(), JoinArguments(argc, argv), 1);

    if (const char* shot = std::getenv("MRVX_SCREENSHOT")) {
        dd::SurfaceRef primary = dd::PrimarySurface();
        std::string error;
        if (!primary) std::fprintf(stderr, "mrvx: no picture to save\n");
        else if (!dd::WritePng(*primary, shot, error)) std::fprintf(stderr, "mrvx: %s\n", error.c_str());
        else std::printf("screenshot: %s\n", shot);
    }
    for (const std::string& text : headless::MessageTexts()) std::fprintf(stderr, "mrvx: message: %s", text.c_str());
    return code;
}
