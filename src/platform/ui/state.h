// What the files of the ui layer share with each other and nobody else: the window
// record and the hooks one topic needs from another.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/ui.h"

namespace ui::detail {

// The dialog font's character cell in pixels: dialog units are a quarter of its width
// and an eighth of its height.
constexpr int kCellWidth = 6, kCellHeight = 13;

struct WindowRec {
    std::string class_name;
    WindowProc proc = nullptr;        // null: DefaultWindowProc
    Window parent = 0;                // child windows: rect is relative to the parent
    Window owner = 0;                 // owned dialogs: destroyed with their owner
    std::vector<Window> children;     // in creation order
    std::vector<Window> owned;
    std::string text;
    Rect rect;
    intptr_t user_data = 0;
    bool visible = false, enabled = true, minimized = false, topmost = false;
    bool destroying = false;
    Menu menu = 0;
    // Controls.
    bool is_control = false;
    int id = -1;
    ControlKind kind = ControlKind::Static;
    uint32_t style = 0;
    bool checked = false;
    std::vector<std::string> rows;
    int current = -1;
    int scroll_min = 0, scroll_max = 0, scroll_pos = 0;
    uint32_t swatch = 0;
    std::shared_ptr<const dd::Picture> picture;
    // Dialogs.
    bool is_dialog = false;
    std::string template_name;
    DialogProc dialog_proc = nullptr;
    intptr_t param = 0;
    bool modal = false;
};

// windows.cpp. Pointers stay valid until the window is destroyed; look them up again
// after anything that may run a window procedure.
WindowRec* Find(Window w);
// Enters a record in the tables without sending anything; 0 when parent or owner is
// not a window.
Window AddWindow(WindowRec rec);
void ResetWindows();

// messages.cpp
void DropMessagesFor(Window w);
void ResetMessages();

// timers.cpp
// Takes the most overdue timer at now (advancing it when take is set); false when none
// is due.
bool DueTimer(uint32_t now, bool take, Message& out);
// Milliseconds until the next timer is due (0 when one is due), or UINT32_MAX.
uint32_t MillisecondsToNextTimer(uint32_t now);
// The procedure of a live timer, or null.
TimerProc LiveTimerProc(uint32_t id);
void ResetTimers();

// menus.cpp, accelerators.cpp, input.cpp, dialogs.cpp
void ResetMenus();
void ResetAccelerators();
void ResetInput();
void ResetDialogs();

// dialogs.cpp: a dialog window with its controls, before MsgInitDialog; 0 when the
// owner is given but gone.
Window BuildDialog(const DialogDef& def, Window owner, DialogProc proc, intptr_t param, bool modal);

}  // namespace ui::detail
