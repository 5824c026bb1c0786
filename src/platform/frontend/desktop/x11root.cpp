// Kept apart: Xlib's macros (None, Bool, Status) would clash with the ui layer's names.
#include <X11/Xlib.h>
#include <cstdint>

namespace desktop::detail {

uint64_t RootWindowId() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace desktop::detail
