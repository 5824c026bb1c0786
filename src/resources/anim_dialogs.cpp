// Templates of the animation dialogs: copying a key and the fog keys.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

ControlDef Label(const char* text, int x, int y, int w) { return {ControlKind::Static, -1, text, x, y, w, 8, 0}; }
ControlDef Field(int id, int x, int y, int w) { return {ControlKind::Edit, id, "", x, y, w, 12, 0}; }
ControlDef Button(int id, const char* text, int x, int y, int w) {
    return {ControlKind::PushButton, id, text, x, y, w, 14, 0};
}

}  // namespace

void RegisterAnimDialogs() {
    ui::RegisterDialogTemplate(DialogDef{
        "COPYTOKEY", "Copy Key", 0, 0, 150, 62,
        {
            Label("Copy current key to", 8, 10, 76),
            Field(IDC_COPY_KEY_TO, 88, 8, 50),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 20, 38, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 80, 38, 50, 14, 0},
        }});
    ui::RegisterDialogTemplate(DialogDef{
        "FOG", "Fog Interpolation", 0, 0, 268, 170,
        {
            Label("Key #    Fog begin   Fog end  ", 8, 6, 150),
            {ControlKind::ListBox, IDC_FOG_LIST, "", 8, 16, 150, 120, 0},
            Button(IDC_FOG_ADD, "Add New Key", 8, 142, 72),
            Button(IDC_FOG_DELETE, "Delete Key", 86, 142, 72),
            Label("Key #", 166, 18, 40),
            Field(IDC_FOG_KEY, 210, 16, 50),
            Label("Fog Begin", 166, 36, 40),
            Field(IDC_FOG_BEGIN, 210, 34, 50),
            Label("Fog End", 166, 54, 40),
            Field(IDC_FOG_END, 210, 52, 50),
            {ControlKind::AutoCheckBox, IDC_FOG_HAS_COLOR, "Fog Color", 166, 72, 44, 10, 0},
            Button(IDC_FOG_CHOOSE_COLOR, ">>", 212, 70, 20),
            {ControlKind::Swatch, IDC_FOG_SWATCH, "", 236, 70, 24, 12, 0},
            {ControlKind::AutoCheckBox, IDC_FOG_ANIMATE, "Animate Fog", 166, 92, 90, 10, 0},
            {ControlKind::AutoRadioButton, IDC_FOG_OPEN, "Open", 166, 108, 40, 10, ui::StyleGroupStart},
            {ControlKind::AutoRadioButton, IDC_FOG_CLOSED, "Closed", 210, 108, 44, 10, 0},
            {ControlKind::DefPushButton, ui::IdOk, "OK", 150, 148, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 210, 148, 50, 14, 0},
        }});
}
