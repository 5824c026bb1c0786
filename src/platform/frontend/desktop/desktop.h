// The front end on a real screen: an SDL2 window with OpenGL, Dear ImGui for the menu
// bar, dialogs and choosers, SDL2 audio for the beep.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/display/display.h"

namespace desktop {

// Makes this the ui layer's front end. The window opens at first use, so a run that
// ends before showing anything never touches the display.
void Install(bool windowed);
// Draws into a window a screen-saver host made (an X window id), or into the root window,
// instead of a window of our own. Call before the window opens.
void UseHostWindow(uint64_t window_id, bool root);
// True once opening the window failed; the program's loops have been told to end.
bool Failed();
std::string FailureText();
// Closes the window, the audio device and SDL.
void Shutdown();

// A surface's pixels as opaque BGRA bytes, top row first, no row padding (what the
// screen texture takes; 32-bit pictures are uploaded as they are).
void ConvertToBgra(const dd::Surface& s, std::vector<uint8_t>& out);

// Where a picture of w x h lands, centred with its aspect kept, in an area of
// area_w x area_h.
struct Letterbox {
    double scale = 1;
    double x = 0, y = 0;   // top-left corner in the area
};
Letterbox FitPicture(int w, int h, int area_w, int area_h);

// Draws the current picture and interface once and shows it (the benchmark's frame).
void PresentNow();

}  // namespace desktop
