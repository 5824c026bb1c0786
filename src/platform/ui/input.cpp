// Key state, Caps Lock, cursor visibility, position and shape, the beep and the screen
// size of the display mode.
#include "platform/display/display.h"
#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

static bool s_keys[256];
static bool s_caps_lock = false;
static int s_cursor_count = 0;
static int s_cursor_x = 0, s_cursor_y = 0;
static Cursor s_cursor = Cursor::Arrow;

bool IsKeyDown(int key) { return key >= 0 && key < 256 && s_keys[key]; }
bool IsCapsLockOn() { return s_caps_lock; }

void SetKeyState(int key, bool down) {
    if (key >= 0 && key < 256) s_keys[key] = down;
}

void SetCapsLock(bool on) { s_caps_lock = on; }

int ShowCursor(bool show) {
    s_cursor_count += show ? 1 : -1;
    return s_cursor_count;
}

bool IsCursorShown() { return s_cursor_count >= 0; }

void SetCursorPos(int x, int y) {
    s_cursor_x = x;
    s_cursor_y = y;
    const FrontEnd* fe = CurrentFrontEnd();
    if (fe && fe->warp_cursor) fe->warp_cursor(x, y);
}

void GetCursorPos(int* x, int* y) {
    if (x) *x = s_cursor_x;
    if (y) *y = s_cursor_y;
}

Cursor SetCursor(Cursor c) {
    Cursor was = s_cursor;
    s_cursor = c;
    return was;
}

Cursor CurrentCursor() { return s_cursor; }

void Beep(unsigned frequency, unsigned duration_ms) {
    const FrontEnd* fe = CurrentFrontEnd();
    if (fe && fe->beep) fe->beep(frequency, duration_ms);
}

// Before any mode is set the screen is taken to be the smallest window the program
// starts in.
int ScreenWidth() {
    dd::DisplayMode m = dd::CurrentMode();
    return m.width > 0 && m.height > 0 ? m.width : 800;
}

int ScreenHeight() {
    dd::DisplayMode m = dd::CurrentMode();
    return m.width > 0 && m.height > 0 ? m.height : 600;
}

void detail::ResetInput() {
    for (bool& k : s_keys) k = false;
    s_caps_lock = false;
    s_cursor_count = 0;
    s_cursor_x = s_cursor_y = 0;
    s_cursor = Cursor::Arrow;
}

}  // namespace ui
