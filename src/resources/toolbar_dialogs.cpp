// Templates of the two tool bars: the key bar along the bottom of the main window and the
// transform bar along its top.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

ControlDef Label(const char* text, int x, int y, int w) { return {ControlKind::Static, -1, text, x, y, w, 8, 0}; }
// A static text that carries its own id, unlike Label, and starts with the given text: empty for
// the key counter, "200" for the two totals.
ControlDef Counter(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::Static, id, text, x, y, w, 8, style};
}
// Height is given per button: 13 for the key bar's left pair, 10 for its middle row and 11 on the
// transform bar.
ControlDef Button(int id, const char* text, int x, int y, int w, int h) {
    return {ControlKind::PushButton, id, text, x, y, w, h, 0};
}
ControlDef Field(int id, int x, int y, int w) { return {ControlKind::Edit, id, "", x, y, w, 12, 0}; }
// Every box starts at y 0 and is 25 high, one unit short of the 26-high transform bar.
ControlDef Group(const char* text, int x, int w) { return {ControlKind::GroupBox, -1, text, x, 0, w, 25, 0}; }

}  // namespace

// Both bars are registered under number names, "107" and "165", with empty captions.
void RegisterToolBars() {
    // Three rows: the status line, the switches and buttons, the counters beside the
    // scroll bar. The bar's procedure stretches the status line and the scroll bar to
    // the main window's width.
    DialogDef keys{
        "107", "", 0, 0, 413, 33,
        {
            Button(40021, "Properties", 2, 2, 44, 13),
            Button(40060, "Add Transf.", 2, 17, 44, 13),
            {ControlKind::Static, IDC_KEYBAR_STATUS, "Morvalendrix V0.9", 50, 0, 360, 10, ui::StyleCentred},
            {ControlKind::CheckBox, IDC_KEYBAR_RECORD, "Rec Anim", 50, 11, 48, 10, 0},
            {ControlKind::CheckBox, IDC_KEYBAR_CAMERA, "Camera Anim", 100, 11, 64, 10, 0},
            Button(40014, "| <", 168, 11, 16, 10),
            Button(40012, "<", 186, 11, 14, 10),
            Button(40016, "Play", 202, 11, 24, 10),
            Button(40011, ">", 228, 11, 14, 10),
            Button(40013, "> |", 244, 11, 16, 10),
            Button(40009, "Add Key", 264, 11, 36, 10),
            Label("Key", 50, 22, 16),
            Counter(IDC_KEYBAR_KEY, "", 66, 22, 18, ui::StyleCentred),
            Label("# of Keys :", 88, 22, 42),
            Counter(IDC_KEYBAR_LAST, "200", 130, 22, 20),
            Label("Max # of Keys :", 152, 22, 58),
            Counter(IDC_KEYBAR_MAX, "200", 210, 22, 20),
            {ControlKind::HScrollBar, IDC_KEYBAR_SCROLL, "", 232, 22, 178, 9, 0},
        }};
    // The bar flag is set on the built template after the braces and goes with it into
    // RegisterDialogTemplate; the transform bar does the same.
    keys.bar = true;
    ui::RegisterDialogTemplate(keys);

    // Each box holds fields with consecutive ids from one base (base, base + 1, base + 2) from
    // left to right; Scale has a single field. The "X" button sends IdCancel.
    DialogDef transform{
        "165", "", 0, 0, 420, 26,
        {
            Group("Add Move", 2, 92),
            Field(IDC_TRANSFORM_MOVE, 6, 10, 27),
            Field(IDC_TRANSFORM_MOVE + 1, 35, 10, 27),
            Field(IDC_TRANSFORM_MOVE + 2, 64, 10, 27),
            Group("Move To", 96, 92),
            Field(IDC_TRANSFORM_MOVE_TO, 100, 10, 27),
            Field(IDC_TRANSFORM_MOVE_TO + 1, 129, 10, 27),
            Field(IDC_TRANSFORM_MOVE_TO + 2, 158, 10, 27),
            Group("Add Rotation (In Degrees)", 190, 104),
            Field(IDC_TRANSFORM_ROTATE, 196, 10, 28),
            Field(IDC_TRANSFORM_ROTATE + 1, 228, 10, 28),
            Field(IDC_TRANSFORM_ROTATE + 2, 260, 10, 28),
            Group("Scale", 296, 32),
            Field(IDC_TRANSFORM_SCALE, 300, 10, 24),
            Button(IDC_TRANSFORM_UPDATE, "Update", 332, 2, 36, 11),
            Button(ui::IdCancel, "X", 372, 2, 14, 11),
            Button(IDC_TRANSFORM_CLEAR, "Clear Fields", 332, 14, 54, 11),
        }};
    transform.bar = true;
    ui::RegisterDialogTemplate(transform);
}
