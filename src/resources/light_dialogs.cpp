// Templates of the light dialogs ("LIGHT", "OBJLIGHT", "SHADOW") and of the grid settings
// ("SETGRID").
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

ControlDef Label(const char* text, int x, int y, int w) { return {ControlKind::Static, -1, text, x, y, w, 8, 0}; }
// The optional style lets a field take a flag such as ui::StyleNumber; the default is none.
ControlDef Field(int id, int x, int y, int w, uint32_t style = 0) { return {ControlKind::Edit, id, "", x, y, w, 12, style}; }
// These buttons are 13 high, one less than in the animation dialogs.
ControlDef Button(int id, const char* text, int x, int y, int w) { return {ControlKind::PushButton, id, text, x, y, w, 13, 0}; }
ControlDef Swatch(int id, int x, int y) { return {ControlKind::Swatch, id, "", x, y, 24, 12, 0}; }
ControlDef Ok(int x, int y) { return {ControlKind::DefPushButton, ui::IdOk, "OK", x, y, 50, 14, 0}; }
ControlDef Cancel(int x, int y) { return {ControlKind::PushButton, ui::IdCancel, "Cancel", x, y, 50, 14, 0}; }

// Three labelled fields in 16-unit steps from y, ending at y + 44. Ids 1068, 1071 and 1072 are the
// same in every dialog that adds them.
void AddAttenuationFields(std::vector<ControlDef>& c, int y) {
    c.push_back(Label("Constant Attenuation", 8, y + 2, 90));
    c.push_back(Field(1068, 104, y, 56));
    c.push_back(Label("Linear Attenuation", 8, y + 18, 90));
    c.push_back(Field(1071, 104, y + 16, 56));
    c.push_back(Label("Quadratic Attenuation ", 8, y + 34, 90));
    c.push_back(Field(1072, 104, y + 32, 56));
}

// The ">>" button (1277) and its swatch (1278) keep the same ids in all three light dialogs.
void AddColorRow(std::vector<ControlDef>& c, int y) {
    c.push_back(Label("Color", 8, y + 2, 40));
    c.push_back(Button(1277, ">>", 104, y, 20));
    c.push_back(Swatch(1278, 130, y));
}

void RegisterLightDialog() {
    std::vector<ControlDef> c = {
        Label("Umbra  (Degrees)", 8, 10, 90), Field(1069, 104, 8, 40, ui::StyleNumber),
        Label("Penumbra (Degrees)", 8, 26, 90), Field(1070, 104, 24, 40, ui::StyleNumber),
    };
    // The attenuation rows start at 44, below the two angle rows; the colour row follows 52 units
    // later, at 96.
    AddAttenuationFields(c, 44);
    AddColorRow(c, 96);
    c.push_back(Ok(28, 120));
    c.push_back(Cancel(90, 120));
    ui::RegisterDialogTemplate(DialogDef{"LIGHT", "Light Properties", 0, 0, 170, 142, c});
}

// Same layout as "LIGHT" with the check box in place of the angle rows: attenuation at 26, colour
// at 78, buttons at 102.
void RegisterObjectLightDialog() {
    std::vector<ControlDef> c = {
        {ControlKind::AutoCheckBox, 1280, "Add Light", 8, 8, 80, 10, 0},
    };
    AddAttenuationFields(c, 26);
    AddColorRow(c, 78);
    c.push_back(Ok(28, 102));
    c.push_back(Cancel(90, 102));
    ui::RegisterDialogTemplate(DialogDef{"OBJLIGHT", "Add Point Light to Object", 0, 0, 170, 124, c});
}

void RegisterShadowDialog() {
    // The two radio buttons form one group, and the check box starts a new group so it stays out
    // of it.
    std::vector<ControlDef> c = {
        {ControlKind::AutoRadioButton, 1285, "Point Light", 8, 8, 100, 10, ui::StyleGroupStart},
        {ControlKind::AutoRadioButton, 1286, "Parallel Point Light", 8, 20, 100, 10, 0},
        {ControlKind::AutoCheckBox, 1287, "Active", 8, 36, 60, 10, ui::StyleGroupStart},
    };
    AddColorRow(c, 52);
    c.push_back(Ok(28, 76));
    c.push_back(Cancel(90, 76));
    ui::RegisterDialogTemplate(DialogDef{"SHADOW", "Add Shadow Light", 0, 0, 170, 98, c});
}

// Does not use the shared rows; its colour button and swatch have their own ids, 1127 and 1126.
void RegisterGridDialog() {
    ui::RegisterDialogTemplate(DialogDef{
        "SETGRID", "Grid Settings", 0, 0, 170, 92,
        {
            Label("Grid Size", 8, 10, 80), Field(1115, 96, 8, 56),
            Label("Grid Count (XZ)", 8, 26, 80), Field(1098, 96, 24, 56),
            Label("Grid Color", 8, 46, 80), Button(1127, ">>", 96, 44, 20), Swatch(1126, 122, 44),
            Ok(28, 70), Cancel(90, 70),
        }});
}

}  // namespace

// Registers four templates: "LIGHT", "OBJLIGHT", "SHADOW" and "SETGRID".
void RegisterLightDialogs() {
    RegisterLightDialog();
    RegisterObjectLightDialog();
    RegisterShadowDialog();
    RegisterGridDialog();
}
