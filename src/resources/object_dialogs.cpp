// Templates of the object dialogs: properties, rendering quality, normals, rotation,
// picture preview and the alpha field of the colour chooser.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

// Style flags for the helpers below. Group goes on the first radio of each set, as on "Flat" and
// on "Use same texture for alpha channel". Every radio after it, up to the next Group-marked
// control, falls in that set. Number goes on the two fields that take a number: the angle and the
// alpha.
constexpr uint32_t Group = ui::StyleGroupStart;
constexpr uint32_t Number = ui::StyleNumber;

// Each helper fixes the kind and height of its control, so a row of them lines up from x, y and
// width alone. Labels and boxes all take the id -1 and no style, and text fields start empty.
ControlDef Label(const char* text, int x, int y, int w) { return {ControlKind::Static, -1, text, x, y, w, 8, 0}; }
ControlDef Field(int id, int x, int y, int w, uint32_t style = 0) { return {ControlKind::Edit, id, "", x, y, w, 12, style}; }
// Push buttons here are 13 units high and take a style, unlike the 14-unit buttons of the saver
// dialogs. Check boxes and radios are 10 high.
ControlDef Button(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::PushButton, id, text, x, y, w, 13, style};
}
ControlDef Check(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::AutoCheckBox, id, text, x, y, w, 10, style};
}
ControlDef Radio(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::AutoRadioButton, id, text, x, y, w, 10, style};
}
ControlDef Box(const char* text, int x, int y, int w, int h) { return {ControlKind::GroupBox, -1, text, x, y, w, h, 0}; }
// A colour swatch is always 24 by 12 and carries no text. In the properties dialog each one sits
// between its label and a ">>" button.
ControlDef Swatch(int id, int x, int y) { return {ControlKind::Swatch, id, "", x, y, 24, 12, 0}; }

// Two columns share the 492 by 278 template. The texture settings lie inside the box at x 6 to
// 328. Material, rotation and the two wide buttons lie at x 334 to 484, with Use and Cancel below
// both.
void RegisterObjectProperties() {
    // The order of this list is the order of the controls, and it decides the radio sets: each
    // Group-marked radio opens a set that runs to the next. Check box 1151 has no text and sits on
    // the top edge of its box, at the caption's height. The hidden field 1065 lies just right of
    // swatch 1015, and the plugin row is registered disabled.
    std::vector<ControlDef> c = {
        Label("Selected Object", 8, 8, 60),
        {ControlKind::Edit, 1197, "", 70, 6, 200, 12, ui::StyleReadOnly},
        Button(1196, "Swap with", 276, 5, 50),

        Box(" Use Texture Settings", 6, 24, 322, 226),
        Check(1151, "", 12, 24, 10),
        Label("Texture", 12, 40, 40),
        Field(1025, 62, 38, 184),
        Button(1008, ">>", 250, 37, 20),
        Button(1086, "Show", 274, 37, 46),
        Label("Alpha texture", 12, 56, 48),
        Field(1026, 62, 54, 184),
        Button(1009, ">>", 250, 53, 20),
        Button(1087, "Show", 274, 53, 46),

        Radio(1040, "Flat", 12, 74, 40, Group),
        Radio(1041, "Cylinder", 56, 74, 44),
        Radio(1042, "Sphere", 104, 74, 40),
        Radio(1043, "Chrome", 148, 74, 40),

        Label("Origin", 12, 94, 40),
        Field(1027, 56, 92, 40), Field(1028, 100, 92, 40), Field(1029, 144, 92, 40),
        Label("Z- Axis", 12, 110, 40),
        Field(1030, 56, 108, 40), Field(1031, 100, 108, 40), Field(1032, 144, 108, 40),
        Label("Y- Axis", 12, 126, 40),
        Field(1033, 56, 124, 40), Field(1034, 100, 124, 40), Field(1035, 144, 124, 40),
        Label("Texture Origin", 192, 94, 56),
        Field(1046, 250, 92, 34), Field(1047, 288, 92, 34),
        Label("Tile Texture", 192, 110, 56),
        Field(1044, 250, 108, 34), Field(1045, 288, 108, 34),

        Check(1005, "Texture Transp.Color", 12, 146, 90),
        Button(1066, ">>", 104, 145, 20),
        Swatch(1015, 128, 145),
        {ControlKind::Edit, 1065, "", 160, 145, 60, 12, ui::StyleHidden},

        Check(1079, "Use Alpha Channel", 12, 164, 90),
        Radio(1077, "Use same texture for alpha channel", 24, 178, 150, Group),
        Radio(1078, "Use other texture (BW)", 24, 190, 150),
        Check(1076, "Invert (BW)", 180, 178, 60),

        Check(1081, "Move Texture", 12, 210, 60),
        Label("X", 80, 212, 8), Field(1048, 90, 210, 40),
        Label("Y", 136, 212, 8), Field(1049, 146, 210, 40),

        Check(1181, "Use Plugins", 12, 230, 56, ui::StyleDisabled),
        {ControlKind::ComboBox, 1180, "", 70, 228, 120, 60, ui::StyleDropDownList | ui::StyleDisabled},
        Button(1178, "Config", 196, 227, 46, ui::StyleDisabled),

        Box("Material", 334, 24, 150, 94),
        Label("Object Color", 340, 38, 50), Swatch(1148, 396, 36), Button(1149, ">>", 424, 35, 20),
        Label("Emissive", 340, 56, 50), Swatch(1145, 396, 54), Button(1146, ">>", 424, 53, 20),
        Label("Specular", 340, 74, 50), Swatch(1156, 396, 72), Button(1147, ">>", 424, 71, 20),
        Label("Power", 340, 94, 50), Field(1097, 396, 92, 48),

        Box("Rotation", 334, 122, 150, 84),
        Label("X", 340, 138, 8), Field(1150, 352, 136, 40),
        Label("Y", 340, 154, 8), Field(1153, 352, 152, 40),
        Label("Z", 340, 170, 8), Field(1154, 352, 168, 40),
        Label("Speed (degrees)", 340, 188, 60), Field(1155, 404, 186, 40),

        Button(1219, "Set rendering quality", 334, 212, 150),
        Button(1198, "Add Light", 334, 230, 150),

        {ControlKind::DefPushButton, ui::IdOk, "Use", 370, 256, 54, 14, 0},
        {ControlKind::PushButton, ui::IdCancel, "Cancel", 430, 256, 54, 14, 0},
    };
    // Registered under the name "WRAP" at position 0,0; the second string is the window title.
    ui::RegisterDialogTemplate(DialogDef{"WRAP", "Object Properties", 0, 0, 492, 278, c});
}

void RegisterSmallDialogs() {
    // Two sets of three radios, each opened by Group. Their ids do not follow the screen order:
    // Gouraud, Flat and Phong are 1221, 1220 and 1222, while Solid, Wireframe and Points count
    // down from 1225 to 1223.
    ui::RegisterDialogTemplate(DialogDef{
        "SETREND", "Set rendering quality", 0, 0, 160, 96,
        {
            Box("Shading", 6, 6, 70, 62),
            Radio(1221, "Gouraud", 12, 18, 56, Group),
            Radio(1220, "Flat", 12, 32, 56),
            Radio(1222, "Phong", 12, 46, 56),
            Box("Fill", 84, 6, 70, 62),
            Radio(1225, "Solid", 90, 18, 56, Group),
            Radio(1224, "Wireframe", 90, 32, 56),
            Radio(1223, "Points", 90, 46, 56),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 26, 76, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 84, 76, 50, 14, 0},
        }});
    // One number field with id 1097, the id the "WRAP" template gives its Power field and other
    // templates give their own fields.
    ui::RegisterDialogTemplate(DialogDef{
        "GENNORM", "Generate Mesh Normals", 0, 0, 150, 56,
        {
            Label("Angle", 10, 10, 30),
            Field(1097, 44, 8, 40, Number),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 18, 34, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 82, 34, 50, 14, 0},
        }});
    // Here ids 1045 to 1047 take X, Y and Z, and 1048 takes the speed. In "WRAP" the same ids
    // belong to the tile, texture-origin and move fields.
    ui::RegisterDialogTemplate(DialogDef{
        "ROTATE", "Set Rotation", 0, 0, 170, 106,
        {
            Box("Rotation vector (-1..1)", 6, 6, 158, 30),
            Label("X", 12, 20, 8), Field(1045, 22, 18, 36),
            Label("Y", 64, 20, 8), Field(1046, 74, 18, 36),
            Label("Z", 116, 20, 8), Field(1047, 126, 18, 36),
            Label("Speed (in degrees)", 12, 48, 70), Field(1048, 86, 46, 50),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 28, 84, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 92, 84, 50, 14, 0},
        }});
    // Sized to its picture when it opens, and the picture with it. The caption gives it a
    // title bar with a close box; a click on the picture closes it too.
    ui::RegisterDialogTemplate(DialogDef{
        "PIC", "Picture", 0, 0, 100, 100,
        {
            {ControlKind::Picture, 1190, "", 0, 0, 100, 100, 0},
        }});
    // Holds only the alpha label and a number field with id 714, with no OK or Cancel button of
    // its own.
    ui::RegisterDialogTemplate(DialogDef{
        "ViewerChooseColor", "Color", 0, 0, 100, 24,
        {
            Label("Al&pha:", 6, 8, 30),
            Field(714, 40, 6, 30, Number),
        }});
}

}  // namespace

// The properties template goes in first, then the five small ones; no two of the six share a name.
void RegisterObjectDialogs() {
    RegisterObjectProperties();
    RegisterSmallDialogs();
}
