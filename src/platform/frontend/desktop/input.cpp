// Host input turned into the ui layer's messages: keys as virtual key codes, characters,
// the mouse in client coordinates of the display mode; the cursor's look and warps.
#include <SDL.h>
#include <map>

#include "imgui.h"
#include "platform/frontend/desktop/internal.h"

namespace desktop::detail {

namespace {

bool s_reporting_position = false;       // our own position reports must not warp
bool s_focus_lost = false;               // another application has the keyboard
ui::Window s_active_before = 0;          // the active window when the focus went
ui::Window s_button_target[2] = {0, 0};  // who got the left / right button's press
std::map<int, SDL_Cursor*> s_cursors;

int VirtualKey(const SDL_Keysym& k) {
    // The numeric pad by position, so it gives the pad codes whatever Num Lock says.
    switch (k.scancode) {
    case SDL_SCANCODE_KP_0: return ui::KeyNumpad0;
    case SDL_SCANCODE_KP_1: return ui::KeyNumpad0 + 1;
    case SDL_SCANCODE_KP_2: return ui::KeyNumpad0 + 2;
    case SDL_SCANCODE_KP_3: return ui::KeyNumpad0 + 3;
    case SDL_SCANCODE_KP_4: return ui::KeyNumpad0 + 4;
    case SDL_SCANCODE_KP_5: return ui::KeyNumpad0 + 5;
    case SDL_SCANCODE_KP_6: return ui::KeyNumpad0 + 6;
    case SDL_SCANCODE_KP_7: return ui::KeyNumpad0 + 7;
    case SDL_SCANCODE_KP_8: return ui::KeyNumpad0 + 8;
    case SDL_SCANCODE_KP_9: return ui::KeyNumpad0 + 9;
    case SDL_SCANCODE_KP_PERIOD: return ui::KeyDecimal;
    case SDL_SCANCODE_KP_PLUS: return ui::KeyAdd;
    case SDL_SCANCODE_KP_MINUS: return ui::KeySubtract;
    case SDL_SCANCODE_KP_MULTIPLY: return ui::KeyMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return ui::KeyDivide;
    case SDL_SCANCODE_KP_ENTER: return ui::KeyReturn;
    default: break;
    }
    SDL_Keycode c = k.sym;
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + int(c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + int(c - SDLK_0);
    if (c >= SDLK_F1 && c <= SDLK_F12) return ui::KeyF1 + int(c - SDLK_F1);
    switch (c) {
    case SDLK_BACKSPACE: return ui::KeyBack;
    case SDLK_TAB: return ui::KeyTab;
    case SDLK_RETURN: return ui::KeyReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return ui::KeyShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return ui::KeyControl;
    case SDLK_LALT: case SDLK_RALT: return ui::KeyAlt;
    case SDLK_PAUSE: return ui::KeyPause;
    case SDLK_CAPSLOCK: return ui::KeyCapsLock;
    case SDLK_ESCAPE: return ui::KeyEscape;
    case SDLK_SPACE: return ui::KeySpace;
    case SDLK_PAGEUP: return ui::KeyPageUp;
    case SDLK_PAGEDOWN: return ui::KeyPageDown;
    case SDLK_END: return ui::KeyEnd;
    case SDLK_HOME: return ui::KeyHome;
    case SDLK_LEFT: return ui::KeyLeft;
    case SDLK_UP: return ui::KeyUp;
    case SDLK_RIGHT: return ui::KeyRight;
    case SDLK_DOWN: return ui::KeyDown;
    case SDLK_INSERT: return ui::KeyInsert;
    case SDLK_DELETE: return ui::KeyDelete;
    default: return 0;
    }
}

bool Usable(ui::Window w) { return w && ui::IsWindow(w) && ui::IsWindowEnabled(w); }

// Keys go to the active window unless a modal dialog or chooser owns the input.
ui::Window KeyTarget() {
    if (ui::ActiveModalDialog() || ChooserOpen()) return 0;
    ui::Window active = ui::GetActiveWindow();
    if (Usable(active)) return active;
    ui::Window main = MainWindowOf();
    return Usable(main) ? main : 0;
}

// Enter presses the default button, Escape cancels, as in any dialog.
void DialogKey(ui::Window dialog, int vk) {
    if (vk == ui::KeyEscape) {
        ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(ui::IdCancel, ui::NotifyClicked),
                        intptr_t(ui::GetDlgItem(dialog, ui::IdCancel)));
        return;
    }
    if (vk != ui::KeyReturn || ImGui::GetIO().WantTextInput) return;
    for (ui::Window c : ui::DialogControls(dialog)) {
        if (ui::GetControlKind(c) == ui::ControlKind::DefPushButton && ui::IsWindowEnabled(c)) {
            ui::ClickControl(c);
            return;
        }
    }
    ui::SendMessage(dialog, ui::MsgCommand, ui::MakeWParam(ui::IdOk, ui::NotifyClicked), 0);
}

uintptr_t ButtonBits() {
    uintptr_t bits = 0;
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) bits |= ui::MouseLeft;
    if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) bits |= ui::MouseRight;
    if (ui::IsKeyDown(ui::KeyShift)) bits |= ui::MouseShift;
    if (ui::IsKeyDown(ui::KeyControl)) bits |= ui::MouseControl;
    return bits;
}

// Whether the point (display-mode pixels) lies on something ImGui draws.
bool OverInterface(int x, int y) {
    if (ImGui::GetIO().WantCaptureMouse || ChooserOpen() || ui::ActiveModalDialog()) return true;
    ui::Window main = MainWindowOf();
    if (main && ui::GetMenu(main) && y < ui::kMenuBarHeight) return true;
    for (ui::Window w : ui::TopLevelWindows()) {
        if (!ui::IsDialog(w) || !ui::IsWindowVisible(w)) continue;
        ui::Rect r = ui::GetWindowRect(w);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

void PostMouse(ui::Window target, uint32_t kind, int x, int y, uintptr_t buttons) {
    ui::Rect r = ui::GetWindowRect(target);
    int cx = x - r.left, cy = y - ClientTop(target);
    ui::PostMessage(target, kind, buttons, ui::MakePoint(cx, cy));
}

void CloseRequested() {
    ui::Window main = MainWindowOf();
    if (main) {
        ui::PostMessage(main, ui::MsgClose);
    } else if (ui::Window dialog = ui::ActiveModalDialog()) {
        ui::SendMessage(dialog, ui::MsgClose);
    } else {
        ui::PostQuitMessage(0);
    }
}

// Another application took the keyboard: no window of ours is active, which ends a
// running drag at its next timer tick. Coming back makes the same window active again.
void FocusLost() {
    if (s_focus_lost) return;
    s_focus_lost = true;
    s_active_before = ui::GetActiveWindow();
    ui::SetActiveWindow(0);
}

void FocusGained() {
    if (!s_focus_lost) return;
    s_focus_lost = false;
    ui::Window w = s_active_before;
    if (!ui::IsWindow(w)) w = ui::ActiveModalDialog() ? ui::ActiveModalDialog() : MainWindowOf();
    if (w) ui::SetActiveWindow(w);
    ReadCapsLock();   // it may have been toggled while we were away
}

// A key that goes out as a message changes the key state only when that message is
// dispatched, so a handler sees the modifiers as they were when its key came, however
// many events one slow frame gathered (a quick Shift+W stays Shift+W).
void Key(const SDL_KeyboardEvent& k, bool down) {
    int vk = VirtualKey(k.keysym);
    ReadCapsLock();
    if (!vk) return;
    auto at_once = [&] { ui::SetKeyState(vk, down); };
    if (down && vk == ui::KeyF1 + 3 && (k.keysym.mod & KMOD_ALT)) {   // Alt+F4 closes
        at_once();
        CloseRequested();
        return;
    }
    // Escape closes an open menu and does nothing else, as on any desktop.
    if (down && vk == ui::KeyEscape && MenuOpen()) {
        at_once();
        CloseMenus();
        return;
    }
    if (down && !ChooserOpen()) {
        if (ui::Window dialog = ui::ActiveModalDialog()) {
            at_once();
            DialogKey(dialog, vk);
            return;
        }
    }
    ui::Window target = KeyTarget();
    // A key typed into a field belongs to the field; releases always go out, so no
    // action started by a key is left running.
    if (!target || (down && ImGui::GetIO().WantTextInput)) {
        at_once();
        return;
    }
    intptr_t repeat = k.repeat ? intptr_t(1) << 30 : 0;
    ui::PostMessage(target, down ? ui::MsgKeyDown : ui::MsgKeyUp, uintptr_t(vk), repeat | 1);
}

void Text(const char* utf8) {
    ui::Window target = KeyTarget();
    if (!target || ImGui::GetIO().WantTextInput) return;
    // Characters up to U+00FF, the single-byte set the program's texts use.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        unsigned c = *p++;
        if (c >= 0xC0 && c < 0xC4 && (*p & 0xC0) == 0x80) c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
        else if (c >= 0x80) continue;
        ui::PostMessage(target, ui::MsgChar, c, 1);
    }
}

void Mouse(int wx, int wy, uint32_t kind, int button) {
    int x = 0, y = 0;
    WindowToMode(wx, wy, &x, &y);
    s_reporting_position = true;
    ui::SetCursorPos(x, y);
    s_reporting_position = false;

    bool up = kind == ui::MsgLButtonUp || kind == ui::MsgRButtonUp;
    if (up && button >= 0) {
        // The release goes where the press went, wherever the pointer is now.
        ui::Window t = s_button_target[button];
        s_button_target[button] = 0;
        if (Usable(t) || ui::IsWindow(t)) PostMouse(t, kind, x, y, ButtonBits());
        return;
    }
    ui::Window target = ui::GetCapture();
    if (!Usable(target)) {
        if (OverInterface(x, y)) return;
        target = MainWindowOf();
    }
    if (!Usable(target) || !ui::IsWindowVisible(target)) return;
    // A press on the main window takes the keyboard back from a tool bar.
    if (button >= 0 && !ui::IsDialog(target) && ui::GetActiveWindow() != target) ui::SetActiveWindow(target);
    if (button >= 0) s_button_target[button] = target;
    PostMouse(target, kind, x, y, ButtonBits());
}

}  // namespace

void ReadCapsLock() { ui::SetCapsLock((SDL_GetModState() & KMOD_CAPS) != 0); }

ui::Window MainWindowOf() {
    for (ui::Window w : ui::TopLevelWindows())
        if (!ui::IsDialog(w)) return w;
    return 0;
}

int ClientTop(ui::Window w) {
    return ui::GetWindowRect(w).top + (ui::GetMenu(w) ? ui::kMenuBarHeight + 2 : 0);
}

void HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        CloseRequested();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) CloseRequested();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) FocusGained();
        if (ui::Window main = MainWindowOf()) {
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) ui::SetMinimized(main, true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) ui::SetMinimized(main, false);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(e.key, e.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        Text(e.text.text);
        break;
    case SDL_MOUSEMOTION:
        Mouse(e.motion.x, e.motion.y, ui::MsgMouseMove, -1);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT)
            Mouse(e.button.x, e.button.y, down ? ui::MsgLButtonDown : ui::MsgLButtonUp, 0);
        else if (e.button.button == SDL_BUTTON_RIGHT)
            Mouse(e.button.x, e.button.y, down ? ui::MsgRButtonDown : ui::MsgRButtonUp, 1);
        break;
    }
    default:
        break;
    }
}

void ApplyCursor() {
    ui::Cursor shape = ui::CurrentCursor();
    bool shown = ui::IsCursorShown() && shape != ui::Cursor::None;
    // Dialogs and choosers always need a pointer.
    if (ui::ActiveModalDialog() || ChooserOpen()) {
        shown = true;
        if (shape == ui::Cursor::None) shape = ui::Cursor::Arrow;
    }
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    if (!shown) return;
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case ui::Cursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case ui::Cursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case ui::Cursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case ui::Cursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
    }
    SDL_Cursor*& c = s_cursors[int(id)];
    if (!c) c = SDL_CreateSystemCursor(id);
    if (c && SDL_GetCursor() != c) SDL_SetCursor(c);
}

// The pinned cursor of a drag: the pointer is warped back onto the point the program
// names, so every motion reports its offset from there (warp, not SDL's relative mode,
// which Xvfb and remote displays serve poorly). SDL reports the warp as a motion to that
// point, which the program reads as no offset.
void WarpCursor(int x, int y) {
    if (s_reporting_position || !g_window || s_focus_lost) return;
    int wx = 0, wy = 0;
    ModeToWindow(x, y, &wx, &wy);
    SDL_WarpMouseInWindow(g_window, wx, wy);
}

}  // namespace desktop::detail
