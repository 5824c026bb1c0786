// Controls addressed by id: text, numbers, check state, radio groups, the user's
// actions, list and combo rows, scroll bars, colour swatches and pictures.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

using detail::WindowRec;

// Returns a record only when the window is a control, so plain windows and dialogs get the same
// treatment as missing handles in every accessor below.
static WindowRec* Control(Window w) {
    WindowRec* rec = detail::Find(w);
    return rec && rec->is_control ? rec : nullptr;
}

static bool IsRadio(ControlKind k) {
    return k == ControlKind::RadioButton || k == ControlKind::AutoRadioButton;
}

static bool IsList(ControlKind k) { return k == ControlKind::ListBox || k == ControlKind::ComboBox; }

// Sends rather than posts, so the parent's procedure runs before this returns; wparam carries the
// control id and notification code, and lparam carries the control handle.
static void Notify(Window control, uint32_t notification) {
    const WindowRec* rec = Control(control);
    if (!rec) return;
    SendMessage(rec->parent, MsgCommand, MakeWParam(uint32_t(rec->id), notification),
                intptr_t(control));
}

Window GetDlgItem(Window dialog, int id) {
    const WindowRec* rec = detail::Find(dialog);
    if (!rec) return 0;
    // Only direct children are searched, in creation order, so when two controls share an id the
    // earlier one wins; 0 when none matches.
    for (Window c : rec->children) {
        const WindowRec* ctl = Control(c);
        if (ctl && ctl->id == id) return c;
    }
    return 0;
}

int GetControlId(Window control) {
    const WindowRec* rec = Control(control);
    return rec ? rec->id : -1;
}

ControlKind GetControlKind(Window control) {
    const WindowRec* rec = Control(control);
    // A missing window also reads as Static, so kind alone cannot tell the two apart.
    return rec ? rec->kind : ControlKind::Static;
}

std::vector<Window> DialogControls(Window dialog) {
    std::vector<Window> out;
    if (const WindowRec* rec = detail::Find(dialog))
        for (Window c : rec->children)
            if (Control(c)) out.push_back(c);
    return out;
}

void SetDlgItemText(Window dialog, int id, const std::string& text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

std::string GetDlgItemText(Window dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

void SetDlgItemInt(Window dialog, int id, int value) {
    SetDlgItemText(dialog, id, std::to_string(value));
}

int GetDlgItemInt(Window dialog, int id, bool* ok) {
    // Every failing path returns 0 with ok left false, so callers need ok to tell a typed 0 from
    // bad input.
    if (ok) *ok = false;
    Window c = GetDlgItem(dialog, id);
    if (!c) return 0;
    std::string text = GetWindowText(c);
    // Surrounding blanks are fine; anything else after the digits is not a number.
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    // Empty or all-blank text.
    if (b == std::string::npos) return 0;
    std::string s = text.substr(b, e - b + 1);
    // digits is the index where the digit run starts, skipping one sign. Example: "  -42 " trims
    // to "-42", the run starts at 1, and the result is -42.
    size_t digits = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    // A lone sign such as "+" has no digits.
    if (digits == s.size()) return 0;
    for (size_t i = digits; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    // ERANGE covers strings too long for long long; the bounds catch values like 99999999999 that
    // fit long long but not int.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    if (ok) *ok = true;
    return int(v);
}

void CheckDlgButton(Window dialog, int id, bool checked) {
    if (WindowRec* rec = Control(GetDlgItem(dialog, id))) rec->checked = checked;
}

bool IsDlgButtonChecked(Window dialog, int id) {
    const WindowRec* rec = Control(GetDlgItem(dialog, id));
    return rec && rec->checked;
}

void CheckRadioButton(Window dialog, int first_id, int last_id, int checked_id) {
    // Any control in the inclusive id range is touched, whatever its kind; a checked_id outside
    // the range unchecks them all.
    for (Window c : DialogControls(dialog)) {
        WindowRec* rec = Control(c);
        if (rec->id >= first_id && rec->id <= last_id) rec->checked = rec->id == checked_id;
    }
}

// The radio group of a control: consecutive radio buttons in template order, starting
// at one marked as a group start or after any other kind of control.
static void ClearRestOfGroup(Window control) {
    const WindowRec* me = Control(control);
    std::vector<Window> all = DialogControls(me->parent);
    size_t at = size_t(std::find(all.begin(), all.end(), control) - all.begin());
    // Walks back while this control is not a group start and its neighbour is a radio. Example:
    // [Edit, R1 (group start), R2, R3] with R3 clicked gives first = 1.
    size_t first = at;
    while (first > 0 && !(Control(all[first])->style & StyleGroupStart) &&
           IsRadio(Control(all[first - 1])->kind))
        --first;
    for (size_t i = first; i < all.size(); ++i) {
        WindowRec* rec = Control(all[i]);
        // Stops at a non-radio or at the next group start, so neighbouring groups keep their
        // state.
        if (!IsRadio(rec->kind) || (i > first && (rec->style & StyleGroupStart))) break;
        if (i != at) rec->checked = false;
    }
}

// Disabled controls take no input, as on screen.
void ClickControl(Window control) {
    WindowRec* rec = Control(control);
    if (!rec || !rec->enabled) return;
    // Only the auto kinds change state themselves; plain check boxes and radio buttons just notify
    // and leave state to the parent.
    if (rec->kind == ControlKind::AutoCheckBox) {
        rec->checked = !rec->checked;
    } else if (rec->kind == ControlKind::AutoRadioButton) {
        rec->checked = true;
        ClearRestOfGroup(control);
    }
    // Sent after the state change, so the parent already reads the new check state.
    Notify(control, NotifyClicked);
}

void TypeText(Window control, const std::string& text) {
    WindowRec* rec = Control(control);
    if (!rec || !rec->enabled) return;
    // Replaces the whole text rather than appending.
    rec->text = text;
    Notify(control, NotifyEditChange);
}

void PickRow(Window control, int row) {
    WindowRec* rec = Control(control);
    if (!rec || !rec->enabled || !IsList(rec->kind)) return;
    // An out-of-range row clears the selection but still notifies.
    ListSetCurrent(control, row);
    Notify(control, NotifySelChange);
}

// ---- list and combo boxes ----

static WindowRec* List(Window control) {
    WindowRec* rec = Control(control);
    return rec && IsList(rec->kind) ? rec : nullptr;
}

static bool LessNoCase(const std::string& a, const std::string& b) {
    // Compares byte by byte through tolower, so "apple" sorts before "Banana".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

int ListAddString(Window control, const std::string& text) {
    WindowRec* rec = List(control);
    if (!rec) return -1;
    int index = int(rec->rows.size());
    // upper_bound puts the new row after rows that compare equal ignoring case, so duplicates keep
    // insertion order. Example: rows ["a", "c"] plus "B" gives index 1.
    if (rec->style & StyleSorted)
        index = int(std::upper_bound(rec->rows.begin(), rec->rows.end(), text, LessNoCase) -
                    rec->rows.begin());
    return ListInsertString(control, index, text);
}

int ListInsertString(Window control, int index, const std::string& text) {
    WindowRec* rec = List(control);
    if (!rec) return -1;
    int count = int(rec->rows.size());
    // Any negative index appends; only an index past the end fails.
    if (index < 0) index = count;   // -1 appends
    if (index > count) return -1;
    rec->rows.insert(rec->rows.begin() + index, text);
    // Keeps the same row selected. Example: current 2, insert at 1, current becomes 3.
    if (rec->current >= index) ++rec->current;
    return index;
}

void ListDeleteString(Window control, int index) {
    WindowRec* rec = List(control);
    if (!rec || index < 0 || index >= int(rec->rows.size())) return;
    rec->rows.erase(rec->rows.begin() + index);
    // Deleting the selected row clears the selection; deleting an earlier row shifts it down by
    // one.
    if (rec->current == index) rec->current = -1;
    else if (rec->current > index) --rec->current;
}

void ListReset(Window control) {
    WindowRec* rec = List(control);
    if (!rec) return;
    rec->rows.clear();
    rec->current = -1;
    // A list box's own text is left alone.
    if (rec->kind == ControlKind::ComboBox) rec->text.clear();
}

int ListCount(Window control) {
    const WindowRec* rec = List(control);
    return rec ? int(rec->rows.size()) : 0;
}

std::string ListText(Window control, int index) {
    const WindowRec* rec = List(control);
    if (!rec || index < 0 || index >= int(rec->rows.size())) return {};
    return rec->rows[size_t(index)];
}

int ListCurrent(Window control) {
    const WindowRec* rec = List(control);
    return rec ? rec->current : -1;
}

// Out of range clears the selection. A combo box shows the chosen row as its text.
void ListSetCurrent(Window control, int index) {
    WindowRec* rec = List(control);
    if (!rec) return;
    rec->current = (index >= 0 && index < int(rec->rows.size())) ? index : -1;
    // Clearing the selection leaves a combo box's text as it was.
    if (rec->kind == ControlKind::ComboBox && rec->current >= 0)
        rec->text = rec->rows[size_t(rec->current)];
}

// ---- scroll bars ----

void SetScrollRange(Window control, int min, int max) {
    WindowRec* rec = Control(control);
    if (!rec) return;
    // Reversed bounds are swapped: (10, 0) becomes 0..10.
    if (min > max) std::swap(min, max);
    rec->scroll_min = min;
    rec->scroll_max = max;
    // The position is pulled into the new range, so GetScrollPos never reports a value outside it.
    rec->scroll_pos = std::clamp(rec->scroll_pos, min, max);
}

void GetScrollRange(Window control, int* min, int* max) {
    const WindowRec* rec = Control(control);
    if (min) *min = rec ? rec->scroll_min : 0;
    if (max) *max = rec ? rec->scroll_max : 0;
}

void SetScrollPos(Window control, int pos) {
    if (WindowRec* rec = Control(control))
        rec->scroll_pos = std::clamp(pos, rec->scroll_min, rec->scroll_max);
}

int GetScrollPos(Window control) {
    const WindowRec* rec = Control(control);
    return rec ? rec->scroll_pos : 0;
}

void SetSwatchColor(Window control, uint32_t bgr) {
    // The mask keeps only the low three bytes.
    if (WindowRec* rec = Control(control)) rec->swatch = bgr & 0x00FFFFFF;
}

uint32_t GetSwatchColor(Window control) {
    const WindowRec* rec = Control(control);
    return rec ? rec->swatch : 0;
}

void SetControlPicture(Window control, std::shared_ptr<const dd::Picture> picture) {
    WindowRec* rec = Control(control);
    // Other control kinds ignore the picture.
    if (rec && rec->kind == ControlKind::Picture) rec->picture = std::move(picture);
}

std::shared_ptr<const dd::Picture> GetControlPicture(Window control) {
    const WindowRec* rec = Control(control);
    // Reads from any control kind, but only Picture controls ever have one stored.
    return rec ? rec->picture : nullptr;
}

}  // namespace ui
