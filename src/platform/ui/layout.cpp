// Layout that follows content: text controls sized to their text, and check boxes that
// stand on a group box's label.
#include <algorithm>
#include <cstdlib>

#include "platform/ui/state.h"
#include "platform/ui/ui.h"

namespace ui {

using detail::kCellHeight, detail::kCellWidth;

// Margin above and below the text, and beside it, in the estimate.
constexpr int kTextMargin = 4;

// Lines a paragraph takes at `columns` characters a line: words move to the next line
// whole; a word longer than a line is cut.
static int WrappedLines(const std::string& paragraph, int columns) {
    int lines = 1, used = 0;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t begin = paragraph.find_first_not_of(' ', at);
        if (begin == std::string::npos) break;
        size_t end = std::min(paragraph.find(' ', begin), paragraph.size());
        at = end;
        int len = int(end - begin);
        if (used > 0 && used + 1 + len <= columns) {
            used += 1 + len;
            continue;
        }
        if (used > 0) ++lines;
        lines += (len - 1) / columns;
        used = len - (len - 1) / columns * columns;
    }
    return lines;
}

static int CellTextHeight(const std::string& text, int width) {
    const int columns = std::max(1, (width - 2 * kTextMargin) / kCellWidth);
    std::string t;
    for (char ch : text)
        if (ch != '\r') t += ch;
    // A final line end opens no line of its own, as on screen.
    int lines = 0;
    size_t start = 0;
    for (;;) {
        size_t end = t.find('\n', start);
        lines += WrappedLines(t.substr(start, end == std::string::npos ? std::string::npos : end - start), columns);
        if (end == std::string::npos || end + 1 == t.size()) break;
        start = end + 1;
    }
    return lines * kCellHeight + 2 * kTextMargin;
}

int TextHeight(const std::string& text, int width) {
    const FrontEnd* fe = CurrentFrontEnd();
    if (fe && fe->text_height) {
        int h = fe->text_height(text, width);
        if (h >= 0) return h;
    }
    return CellTextHeight(text, width);
}

void FitTextControl(Window dialog, int id) {
    Window c = GetDlgItem(dialog, id);
    if (!c) return;
    Rect r = GetWindowRect(c);
    int most = r.Height();
    if (const DialogDef* def = FindDialogTemplate(DialogName(dialog)))
        for (const ControlDef& cd : def->controls)
            if (cd.id == id) most = DialogUnitsToPixels(0, 0, cd.width, cd.height).Height();
    int least = std::min(most, TextHeight(std::string(), r.Width()));
    int want = std::clamp(TextHeight(GetWindowText(c), r.Width()), least, most);
    int delta = want - r.Height();
    if (delta == 0) return;
    for (Window other : DialogControls(dialog)) {
        Rect o = GetWindowRect(other);
        if (other == c || o.top < r.bottom) continue;
        o.top += delta;
        o.bottom += delta;
        SetWindowRect(other, o);
    }
    r.bottom = r.top + want;
    SetWindowRect(c, r);
    // Controls keep their place in the dialog when it moves.
    Rect d = GetWindowRect(dialog);
    d.bottom += delta;
    const detail::WindowRec* rec = detail::Find(dialog);
    if (rec && !rec->parent) {
        int shift = -delta / 2;
        d.top += shift;
        d.bottom += shift;
    }
    SetWindowRect(dialog, d);
}

Window GroupBoxHeader(Window group) {
    if (!IsWindow(group) || GetControlKind(group) != ControlKind::GroupBox) return 0;
    const Rect g = GetWindowRect(group);
    for (Window c : DialogControls(GetParent(group))) {
        ControlKind k = GetControlKind(c);
        if ((k != ControlKind::CheckBox && k != ControlKind::AutoCheckBox) || !GetWindowText(c).empty()) continue;
        const Rect r = GetWindowRect(c);
        if (std::abs(r.top - g.top) <= kCellHeight / 2 && r.left >= g.left && r.left - g.left <= 2 * kCellWidth)
            return c;
    }
    return 0;
}

}  // namespace ui
