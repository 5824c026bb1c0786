// Windows, messages, timers, menus, accelerators, dialogs, controls, cursor and key
// state, and the file and colour choosers. The state lives here; a front end (headless
// or desktop) feeds input in and shows what is here.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/display/display.h"

namespace ui {

using Window = uint32_t;   // 0 = none
using Menu = uint32_t;     // 0 = none
using Accel = uint32_t;    // 0 = none

// ---- messages ----------------------------------------------------------------------------
enum MessageKind : uint32_t {
    MsgCreate = 0x0001,
    MsgDestroy = 0x0002,
    MsgActivate = 0x0006,     // wParam: 0 inactive, 1 active
    MsgPaint = 0x000F,
    MsgClose = 0x0010,
    MsgQuit = 0x0012,         // wParam: exit code
    MsgKeyDown = 0x0100,      // wParam: key code
    MsgKeyUp = 0x0101,
    MsgChar = 0x0102,
    MsgInitDialog = 0x0110,   // lParam: the dialog's parameter
    MsgCommand = 0x0111,      // wParam: (notification << 16) | id; lParam: control window
    MsgTimer = 0x0113,        // wParam: timer id
    MsgHScroll = 0x0114,      // wParam: (position << 16) | code; lParam: scroll bar window
    MsgVScroll = 0x0115,
    MsgMouseMove = 0x0200,    // lParam: (y << 16) | x in client coordinates; wParam: buttons
    MsgLButtonDown = 0x0201,
    MsgLButtonUp = 0x0202,
    MsgRButtonDown = 0x0204,
    MsgRButtonUp = 0x0205,
    MsgPrivate666 = 666,
};
// Mouse button bits in wParam of mouse messages.
enum : uint32_t { MouseLeft = 0x1, MouseRight = 0x2, MouseShift = 0x4, MouseControl = 0x8 };
// Dialog results and standard button ids.
enum : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };
// Notifications carried in the high word of a command's wParam.
enum : uint32_t {
    NotifyClicked = 0,         // buttons
    NotifySelChange = 1,       // list and combo boxes
    NotifyDoubleClick = 2,     // list boxes
    NotifyEditChange = 0x0300, // edit controls
};
// Scroll codes in the low word of a scroll message's wParam.
enum : uint32_t { ScrollLineUp = 0, ScrollLineDown = 1, ScrollPageUp = 2, ScrollPageDown = 3,
                  ScrollThumbPosition = 4, ScrollThumbTrack = 5, ScrollEnd = 8 };

inline uintptr_t MakeWParam(uint32_t low, uint32_t high) { return uintptr_t((high << 16) | (low & 0xFFFF)); }
inline intptr_t MakePoint(int x, int y) { return intptr_t(uint32_t((uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF))); }
inline int LowWord(uintptr_t v) { return int(v & 0xFFFF); }
inline int HighWord(uintptr_t v) { return int((v >> 16) & 0xFFFF); }
inline int PointX(intptr_t l) { return int(int16_t(l & 0xFFFF)); }
inline int PointY(intptr_t l) { return int(int16_t((l >> 16) & 0xFFFF)); }

struct Message {
    Window window = 0;
    uint32_t kind = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    uint32_t time = 0;
};

using WindowProc = intptr_t (*)(Window, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// Returns nonzero when it handled the message.
using DialogProc = intptr_t (*)(Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
using TimerProc = void (*)(uint32_t timer_id, uint32_t time_ms);

// ---- keys (virtual key codes) ----------------------------------------------------------
enum Key : int {
    KeyBack = 0x08, KeyTab = 0x09, KeyReturn = 0x0D, KeyShift = 0x10, KeyControl = 0x11,
    KeyAlt = 0x12, KeyPause = 0x13, KeyCapsLock = 0x14, KeyEscape = 0x1B, KeySpace = 0x20,
    KeyPageUp = 0x21, KeyPageDown = 0x22, KeyEnd = 0x23, KeyHome = 0x24, KeyLeft = 0x25,
    KeyUp = 0x26, KeyRight = 0x27, KeyDown = 0x28, KeyInsert = 0x2D, KeyDelete = 0x2E,
    // '0'..'9' and 'A'..'Z' are their ASCII codes.
    KeyNumpad0 = 0x60, KeyNumpad9 = 0x69, KeyMultiply = 0x6A, KeyAdd = 0x6B,
    KeySubtract = 0x6D, KeyDecimal = 0x6E, KeyDivide = 0x6F,
    KeyF1 = 0x70, KeyF12 = 0x7B,
};

// ---- windows --------------------------------------------------------------------------------
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

bool RegisterWindowClass(const std::string& name, WindowProc proc);
// Sends MsgCreate (lParam = create_param) before it returns; 0 when the class is unknown
// or the create message answered -1.
Window CreateWindow(const std::string& class_name, const std::string& title, const Rect& rect,
                    Window parent = 0, intptr_t create_param = 0);
void DestroyWindow(Window w);   // sends MsgDestroy, destroys children first
bool IsWindow(Window w);
Window GetParent(Window w);
intptr_t DefaultWindowProc(Window w, uint32_t kind, uintptr_t wparam, intptr_t lparam);

void SetUserData(Window w, intptr_t value);
intptr_t GetUserData(Window w);
void SetWindowText(Window w, const std::string& text);
std::string GetWindowText(Window w);
Rect GetWindowRect(Window w);             // screen coordinates
void SetWindowRect(Window w, const Rect& r);
void SetTopmost(Window w, bool topmost);
void ShowWindow(Window w, bool show);
bool IsWindowVisible(Window w);
void SetMinimized(Window w, bool minimized);   // front ends report this
bool IsMinimized(Window w);
void EnableWindow(Window w, bool enable);
bool IsWindowEnabled(Window w);
void SetActiveWindow(Window w);           // sends MsgActivate to both windows
Window GetActiveWindow();
void SetCapture(Window w);
void ReleaseCapture();
Window GetCapture();
std::vector<Window> TopLevelWindows();     // in creation order
std::vector<Window> ChildWindows(Window w);   // direct children, in creation order

// ---- the message queue -------------------------------------------------------------------
intptr_t SendMessage(Window w, uint32_t kind, uintptr_t wparam = 0, intptr_t lparam = 0);
void PostMessage(Window w, uint32_t kind, uintptr_t wparam = 0, intptr_t lparam = 0);
void PostQuitMessage(int exit_code);       // queues MsgQuit (window 0)
// Gives the front end a chance to add input, fires due timers, then takes the oldest
// message. Quit comes only when nothing else is queued.
bool PeekMessage(Message& out, bool remove = true);
// Blocks until a message or a timer is due (bounded by the front end's wait).
void WaitMessage();
// Calls the window's procedure, or the timer procedure for a timer message.
intptr_t DispatchMessage(const Message& m);

// ---- timers without a window ---------------------------------------------------------------
// The procedure runs from DispatchMessage of a MsgTimer (wParam id, lParam procedure).
uint32_t SetTimer(uint32_t interval_ms, TimerProc proc);   // returns a nonzero id
void KillTimer(uint32_t id);

// ---- menus -------------------------------------------------------------------------------------
struct MenuItemDef {
    std::string text;                 // "&File", "&Open...\tCtrl+O"; empty = separator
    uint32_t command = 0;             // 0 for popups and separators
    bool checked = false;
    bool grayed = false;
    std::vector<MenuItemDef> items;   // non-empty: a popup
};
void RegisterMenuTemplate(const std::string& name, const std::vector<MenuItemDef>& bar);
Menu LoadMenu(const std::string& name);   // a fresh copy of the template; 0 when unknown
void SetMenu(Window w, Menu m);
Menu GetMenu(Window w);
const std::vector<MenuItemDef>* MenuItems(Menu m);   // for front ends
// By command; the first item carrying the number. Returns the previous state, -1 when
// no item has the command.
int CheckMenuItem(Menu m, uint32_t command, bool checked);
int IsMenuItemChecked(Menu m, uint32_t command);
int EnableMenuItem(Menu m, uint32_t command, bool enabled);

// ---- accelerators --------------------------------------------------------------------------
enum : uint8_t { AccelVirtKey = 0x01, AccelShift = 0x04, AccelControl = 0x08, AccelAlt = 0x10 };
struct AccelDef {
    uint8_t flags = AccelVirtKey;
    uint16_t key = 0;
    uint16_t command = 0;
};
void RegisterAccelTemplate(const std::string& name, const std::vector<AccelDef>& table);
Accel LoadAccelerators(const std::string& name);   // 0 when unknown
const std::vector<AccelDef>* AccelEntries(Accel a);
// A key-down message whose key and modifier state match an entry sends MsgCommand
// (wParam = (1 << 16) | command) to target; true when it did.
bool TranslateAccelerator(Window target, Accel table, const Message& m);

// ---- dialog templates --------------------------------------------------------------------------
enum class ControlKind : uint8_t {
    Static, Edit, PushButton, DefPushButton, CheckBox, AutoCheckBox, RadioButton,
    AutoRadioButton, GroupBox, ListBox, ComboBox, HScrollBar, VScrollBar, Swatch, Picture,
    Progress,   // a bar filled to its scroll position within its scroll range
};
enum : uint32_t {
    StyleReadOnly = 0x0001, StyleMultiLine = 0x0002, StyleHidden = 0x0004,
    StyleDisabled = 0x0008, StyleNumber = 0x0010, StyleGroupStart = 0x0020,
    StyleSorted = 0x0040, StyleDropDownList = 0x0080, StylePassword = 0x0100,
    StyleCentred = 0x0200,   // text controls: the text centred in the control
};
struct ControlDef {
    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;   // dialog units
    uint32_t style = 0;
};
struct DialogDef {
    std::string name;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;   // dialog units
    std::vector<ControlDef> controls;
    bool child = false;                        // a tool bar or panel inside its owner
    // A tool bar of its own: it stands where the template puts it relative to its owner
    // (not centred), and front ends draw it flat, edge to edge, without a frame.
    bool bar = false;
};
void RegisterDialogTemplate(const DialogDef& def);
const DialogDef* FindDialogTemplate(const std::string& name);
std::vector<std::string> DialogTemplateNames();
// Dialog units to pixels (4 horizontal and 8 vertical units per character cell).
Rect DialogUnitsToPixels(int x, int y, int width, int height);

// ---- dialogs -------------------------------------------------------------------------------------
// Modal: runs a nested loop (messages and timers keep flowing) until EndDialog; returns
// its result, or -1 when the template is unknown.
intptr_t DialogBox(const std::string& name, Window owner, DialogProc proc, intptr_t param = 0);
// Modeless: returns the dialog window (0 when the template is unknown).
Window CreateDialog(const std::string& name, Window owner, DialogProc proc, intptr_t param = 0);
void EndDialog(Window dialog, intptr_t result);
bool IsDialog(Window w);
std::string DialogName(Window dialog);
bool IsToolBar(Window dialog);   // made from a template with `bar` set
Window ActiveModalDialog();   // innermost open modal dialog, or 0

// ---- controls ---------------------------------------------------------------------------------
Window GetDlgItem(Window dialog, int id);
int GetControlId(Window control);
ControlKind GetControlKind(Window control);
std::vector<Window> DialogControls(Window dialog);   // in template order
void SetDlgItemText(Window dialog, int id, const std::string& text);
std::string GetDlgItemText(Window dialog, int id);
void SetDlgItemInt(Window dialog, int id, int value);
int GetDlgItemInt(Window dialog, int id, bool* ok = nullptr);
void CheckDlgButton(Window dialog, int id, bool checked);
bool IsDlgButtonChecked(Window dialog, int id);
void CheckRadioButton(Window dialog, int first_id, int last_id, int checked_id);
// The user's actions as front ends report them: set the state and notify the owner.
void ClickControl(Window control);                 // toggles auto boxes, sends NotifyClicked
void TypeText(Window control, const std::string& text);   // sets text, sends NotifyEditChange
void PickRow(Window control, int row);             // selects, sends NotifySelChange
// List and combo boxes.
int ListAddString(Window control, const std::string& text);   // index of the new row
int ListInsertString(Window control, int index, const std::string& text);
void ListDeleteString(Window control, int index);
void ListReset(Window control);
int ListCount(Window control);
std::string ListText(Window control, int index);
int ListCurrent(Window control);                   // -1 when nothing is selected
void ListSetCurrent(Window control, int index);
// Scroll bars.
void SetScrollRange(Window control, int min, int max);
void GetScrollRange(Window control, int* min, int* max);
void SetScrollPos(Window control, int pos);
int GetScrollPos(Window control);
// Swatch controls hold a colour (0x00BBGGRR) that their owner paints.
void SetSwatchColor(Window control, uint32_t bgr);
uint32_t GetSwatchColor(Window control);
// Picture controls show a picture scaled to fit their rectangle; null shows nothing.
// Shared, so front ends can tell a new picture from the one they already hold.
void SetControlPicture(Window control, std::shared_ptr<const dd::Picture> picture);
std::shared_ptr<const dd::Picture> GetControlPicture(Window control);

// Long work inside one message shows its progress: the screen is drawn now, though no
// message is taken until the work returns.
void UpdateScreen();

// ---- layout that follows content ------------------------------------------------------------
// Height in pixels a read-only multi-line text control `width` pixels wide needs to show
// text whole, wrapped at blanks, as the front end draws it. Without a front end that
// measures: character cells of the dialog font and 4 pixels of margin above and below.
int TextHeight(const std::string& text, int width);
// Sizes a read-only text control to its text: at least one line, no taller than its
// template made it. The controls below it and the dialog's bottom edge move with its
// bottom edge; a dialog of its own keeps its centre where it was.
void FitTextControl(Window dialog, int id);
// The check box that stands on a group box's label: empty text, its top on the box's
// top edge, its left edge at the label's start. It switches what the group holds, so
// front ends draw the label as its own. 0 when there is none.
Window GroupBoxHeader(Window group);

// ---- input state, cursor, sound ------------------------------------------------------------
bool IsKeyDown(int key);
bool IsCapsLockOn();
void SetKeyState(int key, bool down);   // front ends report keys
void SetCapsLock(bool on);
int ShowCursor(bool show);              // display counter; shown while >= 0
bool IsCursorShown();
void SetCursorPos(int x, int y);        // screen coordinates of the display mode
void GetCursorPos(int* x, int* y);
enum class Cursor : uint8_t { None, Arrow, Wait, Cross, SizeAll, Hand };   // None hides it
Cursor SetCursor(Cursor c);             // returns the previous shape
Cursor CurrentCursor();
void Beep(unsigned frequency, unsigned duration_ms);
int ScreenWidth();                      // of the current display mode
int ScreenHeight();
constexpr int kScrollBarHeight = 16;    // height of a horizontal scroll bar
constexpr int kMenuBarHeight = 20;      // height of a menu bar row

// ---- choosers ---------------------------------------------------------------------------------
struct FileFilter {
    std::string description;   // "X-Objects (*.X)"
    std::string patterns;      // "*.X;*.BMP"
};
enum class FileMode { Open = 1, Save = 2 };
struct FileRequest {
    Window owner = 0;
    std::string title;
    std::vector<FileFilter> filters;
    FileMode mode = FileMode::Open;
    std::string start_dir;
    std::string default_ext;
};
// Full path of the chosen file, or nullopt when cancelled. Open mode accepts only
// existing files; save mode asks before overwriting.
std::optional<std::string> ChooseFile(const FileRequest& request);
// Case-insensitive match of a file name against "*.X;*.BMP" style patterns.
bool MatchesFilter(const std::string& file_name, const std::string& patterns);

// What a file chooser does with the name the user accepted while showing folder: a
// folder is entered; opening takes only an existing file; saving puts the default
// extension on a bare name and asks before replacing a file that exists.
struct FileChoice {
    enum Kind { Nothing, EnterFolder, Refuse, AskReplace, Take } kind = Nothing;
    std::string path;       // the folder to enter, the file to ask about or to take
    std::string message;    // Refuse: why; AskReplace: the question
};
FileChoice DecideFileChoice(const FileRequest& request, const std::string& folder, const std::string& name);

struct ColorRequest {
    Window owner = 0;
    uint32_t initial = 0;           // 0x00BBGGRR
    std::string template_name;      // extra controls shown with the chooser, or empty
    DialogProc hook = nullptr;      // gets the template's messages (MsgInitDialog first)
    intptr_t hook_param = 0;
};
// The chosen colour, or nullopt when cancelled. With a template, its controls live in a
// dialog for the chooser's lifetime; the hook gets IdOk before it closes.
std::optional<uint32_t> ChooseColor(const ColorRequest& request);

// ---- front ends -------------------------------------------------------------------------------
struct FrontEnd {
    const char* name;
    // Turns waiting host input into messages; may wait up to wait_ms when none is waiting.
    void (*pump)(uint32_t wait_ms);
    // One round of user interaction while the modal dialog is open.
    void (*modal_step)(Window dialog);
    std::optional<std::string> (*choose_file)(const FileRequest&);
    // Called with the chooser's template dialog (0 when none).
    std::optional<uint32_t> (*choose_color)(const ColorRequest&, Window template_dialog);
    void (*beep)(unsigned frequency, unsigned duration_ms);
    // Moves the real pointer to a point of the display mode (null: nothing to move).
    void (*warp_cursor)(int x, int y);
    // What TextHeight answers; negative (or null) when the front end cannot measure.
    int (*text_height)(const std::string& text, int width) = nullptr;
    // Shows the screen as it stands now, taking no input (null: nothing to show).
    void (*redraw)() = nullptr;
};
void SetFrontEnd(const FrontEnd* fe);
const FrontEnd* CurrentFrontEnd();

// Destroys every window, menu, timer and queued message and clears key and cursor state
// (tests start each case from here).
void ResetAll();

}  // namespace ui
