// Templates of the animation dialogs: copying a key, the fog keys and the scene settings.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

// Static labels carry id -1 and height 8; edit fields start empty with height 12; these push
// buttons are 14 high.
ControlDef Label(const char* text, int x, int y, int w) { return {ControlKind::Static, -1, text, x, y, w, 8, 0}; }
ControlDef Field(int id, int x, int y, int w) { return {ControlKind::Edit, id, "", x, y, w, 12, 0}; }
ControlDef Button(int id, const char* text, int x, int y, int w) {
    return {ControlKind::PushButton, id, text, x, y, w, 14, 0};
}

}  // namespace

// Registers three templates, each under its first string; every control entry gives kind, id,
// text, x, y, width, height and style.
void RegisterAnimDialogs() {
    // A single edit field takes the target; OK is the default button and closes with IdOk, Cancel
    // with IdCancel.
    ui::RegisterDialogTemplate(DialogDef{
        "COPYTOKEY", "Copy Key", 0, 0, 150, 62,
        {
            Label("Copy current key to", 8, 10, 76),
            Field(IDC_COPY_KEY_TO, 88, 8, 50),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 20, 38, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 80, 38, 50, 14, 0},
        }});
    // The list box on the left is headed by a label spaced as columns; the fields on the right
    // edit one key. The fog colour pairs a check box, a ">>" button and a swatch, and Open and
    // Closed form a radio group that StyleGroupStart begins.
    ui::RegisterDialogTemplate(DialogDef{
        "FOG", "Fog Interpolation", 0, 0, 280, 170,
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
            {ControlKind::AutoCheckBox, IDC_FOG_HAS_COLOR, "Fog Color", 166, 72, 52, 10, 0},
            Button(IDC_FOG_CHOOSE_COLOR, ">>", 222, 70, 20),
            {ControlKind::Swatch, IDC_FOG_SWATCH, "", 246, 70, 24, 12, 0},
            {ControlKind::AutoCheckBox, IDC_FOG_ANIMATE, "Animate Fog", 166, 92, 90, 10, 0},
            {ControlKind::AutoRadioButton, IDC_FOG_OPEN, "Open", 166, 108, 40, 10, ui::StyleGroupStart},
            {ControlKind::AutoRadioButton, IDC_FOG_CLOSED, "Closed", 210, 108, 44, 10, 0},
            {ControlKind::DefPushButton, ui::IdOk, "OK", 166, 142, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 222, 142, 50, 14, 0},
        }});
    // The two group boxes, "Fog" and "Sound", carry id -1 and only frame the controls inside them.
    // Mono and Stereo form their own radio group; the colour rows pair a ">>" button with a swatch
    // beside it.
    ui::RegisterDialogTemplate(DialogDef{
        "SCENESETUP", "Scene Setup", 0, 0, 296, 206,
        {
            Label("Scene Color", 8, 8, 60),
            Button(IDC_SCENE_BACK_COLOR, ">>", 70, 6, 18),
            {ControlKind::Swatch, IDC_SCENE_BACK_SWATCH, "", 92, 7, 30, 12, 0},
            Label("Ambiental Light", 8, 26, 60),
            Button(IDC_SCENE_AMBIENT_COLOR, ">>", 70, 24, 18),
            {ControlKind::Swatch, IDC_SCENE_AMBIENT_SWATCH, "", 92, 25, 30, 12, 0},
            Label("View Back", 8, 46, 56),
            Field(IDC_SCENE_VIEW_BACK, 70, 44, 52),
            Label("View Front", 8, 62, 56),
            Field(IDC_SCENE_VIEW_FRONT, 70, 60, 52),
            Label("View Field", 8, 78, 56),
            Field(IDC_SCENE_VIEW_FIELD, 70, 76, 52),
            {ControlKind::GroupBox, -1, "Fog", 132, 2, 156, 90, 0},
            {ControlKind::AutoCheckBox, IDC_SCENE_FOG_ON, "Fog On", 140, 14, 60, 10, 0},
            Label("Fog Begin", 140, 32, 44),
            Field(IDC_SCENE_FOG_BEGIN, 190, 30, 52),
            Label("Fog End", 140, 50, 44),
            Field(IDC_SCENE_FOG_END, 190, 48, 52),
            Label("Fog Color", 140, 70, 44),
            Button(IDC_SCENE_FOG_COLOR, ">>", 190, 68, 18),
            {ControlKind::Swatch, IDC_SCENE_FOG_SWATCH, "", 212, 69, 30, 12, 0},
            {ControlKind::GroupBox, -1, "Sound", 4, 96, 284, 46, 0},
            Field(IDC_SCENE_MUSIC_FILE, 10, 108, 222),
            Button(IDC_SCENE_MUSIC_SELECT, "Select", 238, 107, 44),
            Button(IDC_SCENE_MUSIC_PLAY, "Play", 10, 124, 40),
            Button(IDC_SCENE_MUSIC_STOP, "Stop", 54, 124, 40),
            {ControlKind::AutoRadioButton, IDC_SCENE_MONO, "Mono", 110, 126, 40, 10, ui::StyleGroupStart},
            {ControlKind::AutoRadioButton, IDC_SCENE_STEREO, "Stereo", 154, 126, 44, 10, 0},
            Label("Number Of Keys", 8, 152, 80),
            Field(IDC_SCENE_KEYS, 92, 150, 52),
            Label("Speed(Keys/Sec)", 8, 168, 80),
            Field(IDC_SCENE_SPEED, 92, 166, 52),
            Label("Key Browsing speed", 8, 184, 80),
            Field(IDC_SCENE_BROWSE_SPEED, 92, 182, 52),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 176, 184, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 234, 184, 50, 14, 0},
        }});
}
