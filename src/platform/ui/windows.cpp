// Window classes, windows, user data, rectangles, visibility, activation and capture.
#include <algorithm>
#include <map>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

using detail::WindowRec;

// Registering a name again replaces its procedure; windows already made keep the procedure copied
// into their record at creation.
static std::map<std::string, WindowProc> s_classes;
// Ordered by handle, which is creation order. Handles are never reused, so a stale
// handle is simply not found.
static std::map<Window, WindowRec> s_windows;
// Starts at 1 because 0 means no window, and only ever grows: ResetWindows leaves it alone, so
// handles from before a reset stay unknown.
static Window s_next_window = 1;
// Both hold 0 when no window has the role; DestroyWindow clears them when their window goes.
static Window s_active = 0;
static Window s_capture = 0;

WindowRec* detail::Find(Window w) {
    auto it = s_windows.find(w);
    return it == s_windows.end() ? nullptr : &it->second;
}

// A parent or owner that does not exist makes this return 0 before any handle is used up. Parent
// and owner are copied out before the move, since rec is left moved-from by emplace.
Window detail::AddWindow(WindowRec rec) {
    if (rec.parent && !Find(rec.parent)) return 0;
    if (rec.owner && !Find(rec.owner)) return 0;
    Window w = s_next_window++;
    Window parent = rec.parent, owner = rec.owner;
    s_windows.emplace(w, std::move(rec));
    if (parent) Find(parent)->children.push_back(w);
    if (owner) Find(owner)->owned.push_back(w);
    return w;
}

void detail::ResetWindows() {
    // Tests start over from here: nothing is told, everything goes.
    s_windows.clear();
    s_active = 0;
    s_capture = 0;
}

bool RegisterWindowClass(const std::string& name, WindowProc proc) {
    if (name.empty()) return false;
    s_classes[name] = proc;
    return true;
}

// Gives 0 for an unknown class, a parent that no longer exists, or a create answer of -1.
Window CreateWindow(const std::string& class_name, const std::string& title, const Rect& rect,
                    Window parent, intptr_t create_param) {
    auto cls = s_classes.find(class_name);
    if (cls == s_classes.end()) return 0;
    WindowRec rec;
    rec.class_name = class_name;
    rec.proc = cls->second;
    rec.parent = parent;
    rec.text = title;
    rec.rect = rect;
    Window w = detail::AddWindow(std::move(rec));
    if (!w) return 0;
    if (SendMessage(w, MsgCreate, 0, create_param) == -1) {
        DestroyWindow(w);
        return 0;
    }
    // The create procedure may have destroyed the window itself, so it is looked up again.
    return IsWindow(w) ? w : 0;
}

// The destroying flag stops a second pass on the same window, such as a destroy handler closing
// itself or a window reached both as a child and as an owned one.
void DestroyWindow(Window w) {
    WindowRec* rec = detail::Find(w);
    if (!rec || rec->destroying) return;
    rec->destroying = true;
    // Copies: the lists change while their members go.
    std::vector<Window> children = rec->children;
    std::vector<Window> owned = rec->owned;
    // Children and owned windows go first, so by the time w gets MsgDestroy none of them is left.
    for (Window c : children) DestroyWindow(c);
    for (Window o : owned) DestroyWindow(o);
    SendMessage(w, MsgDestroy);
    rec = detail::Find(w);
    if (!rec) return;   // ResetAll from inside the destroy message
    if (s_capture == w) s_capture = 0;
    if (s_active == w) s_active = 0;
    // Find(0) gives null, so a window without a parent or owner skips that list.
    auto unlink = [w](Window from, bool child) {
        if (WindowRec* p = detail::Find(from)) {
            auto& list = child ? p->children : p->owned;
            list.erase(std::remove(list.begin(), list.end(), w), list.end());
        }
    };
    unlink(rec->parent, true);
    unlink(rec->owner, false);
    s_windows.erase(w);
    // Messages already queued for the handle are dropped so none reaches a window that is gone.
    detail::DropMessagesFor(w);
}

bool IsWindow(Window w) { return detail::Find(w) != nullptr; }

Window GetParent(Window w) {
    const WindowRec* rec = detail::Find(w);
    if (!rec) return 0;
    // A window with no parent reports its owner, and 0 when it has neither.
    return rec->parent ? rec->parent : rec->owner;
}

std::vector<Window> ChildWindows(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec ? rec->children : std::vector<Window>{};
}

intptr_t DefaultWindowProc(Window w, uint32_t kind, uintptr_t, intptr_t) {
    if (kind == MsgClose) DestroyWindow(w);
    return 0;
}

void SetUserData(Window w, intptr_t value) {
    if (WindowRec* rec = detail::Find(w)) rec->user_data = value;
}

intptr_t GetUserData(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec ? rec->user_data : 0;
}

void SetWindowText(Window w, const std::string& text) {
    if (WindowRec* rec = detail::Find(w)) rec->text = text;
}

std::string GetWindowText(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec ? rec->text : std::string();
}

// Children keep their rectangle relative to the parent, so they move with it.
static void ParentOrigin(const WindowRec& rec, int& x, int& y) {
    x = y = 0;
    for (const WindowRec* p = detail::Find(rec.parent); p; p = detail::Find(p->parent)) {
        x += p->rect.left;
        y += p->rect.top;
    }
}

Rect GetWindowRect(Window w) {
    const WindowRec* rec = detail::Find(w);
    if (!rec) return {};
    int x, y;
    ParentOrigin(*rec, x, y);
    return {rec->rect.left + x, rec->rect.top + y, rec->rect.right + x, rec->rect.bottom + y};
}

void SetWindowRect(Window w, const Rect& r) {
    WindowRec* rec = detail::Find(w);
    if (!rec) return;
    int x, y;
    ParentOrigin(*rec, x, y);
    // The inverse of GetWindowRect: a screen rectangle is stored relative to the ancestors, so
    // reading it back gives the same rectangle.
    rec->rect = {r.left - x, r.top - y, r.right - x, r.bottom - y};
}

void SetTopmost(Window w, bool topmost) {
    if (WindowRec* rec = detail::Find(w)) rec->topmost = topmost;
}

void ShowWindow(Window w, bool show) {
    if (WindowRec* rec = detail::Find(w)) rec->visible = show;
}

bool IsWindowVisible(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec && rec->visible;
}

void SetMinimized(Window w, bool minimized) {
    if (WindowRec* rec = detail::Find(w)) rec->minimized = minimized;
}

bool IsMinimized(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec && rec->minimized;
}

void EnableWindow(Window w, bool enable) {
    if (WindowRec* rec = detail::Find(w)) rec->enabled = enable;
}

bool IsWindowEnabled(Window w) {
    const WindowRec* rec = detail::Find(w);
    return rec && rec->enabled;
}

// Passing 0 deactivates without activating anything. s_active changes before either message, so
// both handlers already see the new state; the old window gets wParam 0 and the new one's handle,
// the new window gets 1 and the old one's handle.
void SetActiveWindow(Window w) {
    if (w && !IsWindow(w)) return;
    if (w == s_active) return;
    Window old = s_active;
    s_active = w;
    if (old && IsWindow(old)) SendMessage(old, MsgActivate, 0, intptr_t(w));
    // Checked again because the old window's handler may have destroyed w.
    if (w && IsWindow(w)) SendMessage(w, MsgActivate, 1, intptr_t(old));
}

Window GetActiveWindow() { return s_active; }

void SetCapture(Window w) {
    // An unknown handle is ignored, while 0 releases the capture.
    if (w == 0 || IsWindow(w)) s_capture = w;
}

void ReleaseCapture() { s_capture = 0; }

Window GetCapture() { return s_capture; }

// A window that has an owner but no parent still counts as top level here.
std::vector<Window> TopLevelWindows() {
    std::vector<Window> out;
    for (const auto& [w, rec] : s_windows)
        if (!rec.parent) out.push_back(w);
    return out;
}

// Windows are cleared first, without MsgDestroy, and then every other store.
void ResetAll() {
    detail::ResetWindows();
    detail::ResetMessages();
    detail::ResetTimers();
    detail::ResetMenus();
    detail::ResetAccelerators();
    detail::ResetInput();
    detail::ResetDialogs();
}

}  // namespace ui
