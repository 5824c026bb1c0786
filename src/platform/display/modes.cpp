// Display modes, the driver list and the primary surface.
#include "platform/display/display.h"

#include <algorithm>
#include <mutex>

namespace dd {

namespace {

// A single shared instance, reached through State(), and every function here touches its fields
// only while holding lock. current starts zeroed, meaning no mode has been set; primary is the
// latest primary made for the current mode.
struct ModeState {
    std::mutex lock;
    DisplayMode current;
    std::vector<DisplayMode> refused;
    std::vector<DisplayMode> history;   // the latest modes set, oldest first
    SurfaceRef primary;
};

// When history already holds this many entries, SetDisplayMode drops the oldest before adding the
// new one.
constexpr size_t HISTORY_LENGTH = 32;

// A function-local static, built on first call and shared by all callers.
ModeState& State() {
    static ModeState s;
    return s;
}

bool SameMode(const DisplayMode& m, int width, int height, int bits) {
    return m.width == width && m.height == height && m.bits == bits;
}

// Only 16, 24 and 32 bits pass IsSupportedMode, so the default case stands for 32.
PixelFormat FormatForBits(int bits) {
    switch (bits) {
    case 16: return PixelFormat::Rgb565;
    case 24: return PixelFormat::Bgr888;
    default: return PixelFormat::Xrgb8888;
    }
}

}  // namespace

std::vector<DriverInfo> EnumerateDrivers() {
    DriverInfo d;
    d.description = "Primary Display Driver";
    d.name = "display";
    return {d};
}

bool IsSupportedMode(int width, int height, int bits) {
    bool size_ok = (width == 640 && height == 480) || (width == 800 && height == 600) ||
                   (width == 1024 && height == 768);
    return size_ok && (bits == 16 || bits == 24 || bits == 32);
}

int SetDisplayMode(int width, int height, int bits) {
    // Sizes and depths outside the fixed list are refused without taking the lock; the refused
    // list can only narrow that list further.
    if (!IsSupportedMode(width, height, bits)) return ErrUnsupportedMode;
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (const DisplayMode& m : s.refused)
        if (SameMode(m, width, height, bits)) return ErrUnsupportedMode;
    // Setting the same mode again keeps the primary. Any other mode drops it, so PrimarySurface
    // returns null until CreatePrimary runs again.
    if (!SameMode(s.current, width, height, bits)) {
        // Surfaces of the old mode no longer describe the screen.
        s.primary.reset();
    }
    s.current = DisplayMode{width, height, bits};
    // Every successful call is recorded, repeats included.
    if (s.history.size() == HISTORY_LENGTH) s.history.erase(s.history.begin());
    s.history.push_back(s.current);
    return Ok;
}

DisplayMode CurrentMode() {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.current;
}

void RefuseMode(int width, int height, int bits) {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // Duplicates are skipped, so each mode appears once. Any mode may be added, supported or not.
    for (const DisplayMode& m : s.refused)
        if (SameMode(m, width, height, bits)) return;
    s.refused.push_back(DisplayMode{width, height, bits});
}

std::vector<DisplayMode> ModesSet() {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.history;
}

void ClearModesSet() {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.history.clear();
}

void ClearRefusedModes() {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.refused.clear();
}

int CreatePrimary(SurfaceRef& primary, SurfaceRef& back_buffer) {
    // Reads the mode under the lock, then creates the surfaces without it. bits is 0 only before
    // the first successful SetDisplayMode.
    DisplayMode mode = CurrentMode();
    if (mode.bits == 0) return ErrNoPrimary;
    PixelFormat f = FormatForBits(mode.bits);
    SurfaceRef front, back;
    if (int r = CreateSurface(mode.width, mode.height, f, front); r != Ok) return r;
    // If either creation fails, neither out parameter nor the stored primary changes.
    if (int r = CreateSurface(mode.width, mode.height, f, back); r != Ok) return r;
    front->primary = true;
    primary = front;
    back_buffer = back;
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.primary = front;
    return Ok;
}

SurfaceRef PrimarySurface() {
    ModeState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.primary;
}

}  // namespace dd
