// The message queue: send, post, peek, wait, dispatch and quit.
#include <algorithm>
#include <deque>

#include "platform/sys/sys.h"
#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

static std::deque<Message> s_queue;
static bool s_quit_pending = false;
static int s_quit_code = 0;
static const FrontEnd* s_front_end = nullptr;

void detail::DropMessagesFor(Window w) {
    s_queue.erase(std::remove_if(s_queue.begin(), s_queue.end(),
                                 [w](const Message& m) { return m.window == w; }),
                  s_queue.end());
}

void detail::ResetMessages() {
    s_queue.clear();
    s_quit_pending = false;
    s_quit_code = 0;
}

void SetFrontEnd(const FrontEnd* fe) { s_front_end = fe; }
const FrontEnd* CurrentFrontEnd() { return s_front_end; }

void UpdateScreen() {
    if (s_front_end && s_front_end->redraw) s_front_end->redraw();
}

// Dialog windows all run through this; it hands messages to the dialog's own procedure
// and does the default work for what that one leaves alone.
static intptr_t DialogWindowProc(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    const detail::WindowRec* rec = detail::Find(w);
    DialogProc proc = rec ? rec->dialog_proc : nullptr;
    if (proc) {
        intptr_t handled = proc(w, kind, wparam, lparam);
        if (handled) return handled;
    }
    // Closing a dialog means cancelling it; the program's cancel path decides the rest.
    if (kind == MsgClose && IsWindow(w)) {
        SendMessage(w, MsgCommand, MakeWParam(IdCancel, NotifyClicked), 0);
        return 0;
    }
    return kind == MsgClose ? 0 : DefaultWindowProc(w, kind, wparam, lparam);
}

intptr_t SendMessage(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    const detail::WindowRec* rec = detail::Find(w);
    if (!rec) return 0;
    if (rec->is_dialog) return DialogWindowProc(w, kind, wparam, lparam);
    WindowProc proc = rec->proc ? rec->proc : DefaultWindowProc;
    return proc(w, kind, wparam, lparam);
}

void PostMessage(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    // Window 0 is a message for the loop itself (like a timer or quit).
    if (w && !IsWindow(w)) return;
    s_queue.push_back(Message{w, kind, wparam, lparam, sys::Milliseconds()});
}

void PostQuitMessage(int exit_code) {
    s_quit_pending = true;
    s_quit_code = exit_code;
}

// Order: posted messages, then quit, then timers. Timers are made when asked for rather
// than queued, so an overdue timer comes once, not once per missed interval, and a fast
// timer can never keep quit from arriving.
bool PeekMessage(Message& out, bool remove) {
    if (s_queue.empty() && s_front_end && s_front_end->pump) s_front_end->pump(0);
    if (!s_queue.empty()) {
        out = s_queue.front();
        if (remove) s_queue.pop_front();
        return true;
    }
    if (s_quit_pending) {
        out = Message{0, MsgQuit, uintptr_t(uint32_t(s_quit_code)), 0, sys::Milliseconds()};
        if (remove) s_quit_pending = false;
        return true;
    }
    return detail::DueTimer(sys::Milliseconds(), remove, out);
}

void WaitMessage() {
    if (!s_queue.empty() || s_quit_pending) return;
    if (!s_front_end || !s_front_end->pump) return;   // nothing could ever arrive
    uint32_t wait = std::min<uint32_t>(detail::MillisecondsToNextTimer(sys::Milliseconds()), 50);
    s_front_end->pump(wait);
}

intptr_t DispatchMessage(const Message& m) {
    if (m.kind == MsgTimer && m.window == 0) {
        // A timer killed after its message was taken stays quiet.
        if (!detail::LiveTimerProc(uint32_t(m.wparam)) || m.lparam == 0) return 0;
        auto proc = reinterpret_cast<TimerProc>(m.lparam);
        proc(uint32_t(m.wparam), m.time);
        return 0;
    }
    if (m.window == 0) return 0;
    // Key state as of this key: later keys of the same frame have not happened yet.
    if (m.kind == MsgKeyDown || m.kind == MsgKeyUp) SetKeyState(int(m.wparam & 0xFF), m.kind == MsgKeyDown);
    return SendMessage(m.window, m.kind, m.wparam, m.lparam);
}

}  // namespace ui
