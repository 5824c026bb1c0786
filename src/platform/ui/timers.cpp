// Timers without a window: their procedures run from DispatchMessage.
#include <climits>
#include <map>

#include "platform/sys/sys.h"
#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

struct Timer {
    uint32_t interval = 1;
    uint32_t due = 0;
    TimerProc proc = nullptr;
};
static std::map<uint32_t, Timer> s_timers;
static uint32_t s_next_timer = 1;

// The clock wraps like a 32-bit counter: compare by signed difference.
static int32_t Until(uint32_t due, uint32_t now) { return int32_t(due - now); }

uint32_t SetTimer(uint32_t interval_ms, TimerProc proc) {
    if (!proc) return 0;
    if (s_next_timer == 0) s_next_timer = 1;
    uint32_t id = s_next_timer++;
    // A zero interval would be due on every look at the queue.
    Timer t;
    t.interval = interval_ms ? interval_ms : 1;
    t.due = sys::Milliseconds() + t.interval;
    t.proc = proc;
    s_timers[id] = t;
    return id;
}

void KillTimer(uint32_t id) { s_timers.erase(id); }

bool detail::DueTimer(uint32_t now, bool take, Message& out) {
    auto best = s_timers.end();
    for (auto it = s_timers.begin(); it != s_timers.end(); ++it) {
        if (Until(it->second.due, now) > 0) continue;
        if (best == s_timers.end() || Until(it->second.due, best->second.due) < 0) best = it;
    }
    if (best == s_timers.end()) return false;
    out = Message{0, MsgTimer, best->first, reinterpret_cast<intptr_t>(best->second.proc), now};
    // Counted from now, not from when it was due: a late timer does not catch up.
    if (take) best->second.due = now + best->second.interval;
    return true;
}

uint32_t detail::MillisecondsToNextTimer(uint32_t now) {
    uint32_t best = UINT32_MAX;
    for (const auto& [id, t] : s_timers) {
        int32_t left = Until(t.due, now);
        uint32_t ms = left > 0 ? uint32_t(left) : 0;
        if (ms < best) best = ms;
    }
    return best;
}

TimerProc detail::LiveTimerProc(uint32_t id) {
    auto it = s_timers.find(id);
    return it == s_timers.end() ? nullptr : it->second.proc;
}

void detail::ResetTimers() { s_timers.clear(); }

}  // namespace ui
