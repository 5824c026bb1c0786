// Templates of the scene manager, the package maker, the saver setup and the password box.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

namespace {

// Unlike the object dialogs' label, this one takes a style, which is used to register the driver
// label hidden.
ControlDef Label(const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::Static, -1, text, x, y, w, 8, style};
}
ControlDef Field(int id, int x, int y, int w, uint32_t style = 0) { return {ControlKind::Edit, id, "", x, y, w, 12, style}; }
// Buttons here are always 14 high and take no style.
ControlDef Button(int id, const char* text, int x, int y, int w) {
    return {ControlKind::PushButton, id, text, x, y, w, 14, 0};
}
ControlDef Radio(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::AutoRadioButton, id, text, x, y, w, 10, style};
}
ControlDef Check(int id, const char* text, int x, int y, int w, uint32_t style = 0) {
    return {ControlKind::AutoCheckBox, id, text, x, y, w, 10, style};
}

}  // namespace

// Registers four templates in turn. In "SCMNG" the path field and the two fade check boxes are
// registered hidden, with the path field lying under the "After last Scene" box. Its three end
// choices form one radio set, opened by the first of them.
void RegisterSaverDialogs() {
    // The project menu "PROJ" stands as a row of buttons on top of the dialog.
    ui::RegisterDialogTemplate(DialogDef{
        "SCMNG", "Scene Manager", 0, 0, 300, 214,
        {
            Button(IDC_PROJ_NEW, "New", 8, 6, 40),
            Button(IDC_PROJ_LOAD, "Load...", 52, 6, 40),
            Button(IDC_PROJ_SAVE, "Save...", 96, 6, 40),
            {ControlKind::ListBox, IDC_SCMNG_LIST, "", 8, 26, 210, 120, 0},
            Field(IDC_SCMNG_PATH, 8, 150, 210, ui::StyleHidden),
            Button(IDC_SCMNG_ADD, "Add", 226, 26, 66),
            Button(IDC_SCMNG_DELETE, "Delete", 226, 44, 66),
            Button(IDC_SCMNG_UP, "Up", 226, 62, 66),
            Button(IDC_SCMNG_DOWN, "Down", 226, 80, 66),
            Button(IDC_SCMNG_LOAD_SCENE, "Load Scene", 226, 98, 66),
            Button(IDC_SCMNG_RUN, "Run ", 226, 116, 66),
            Button(IDC_SCMNG_FROM_SELECTED, "from Selected", 226, 134, 66),
            {ControlKind::GroupBox, -1, "After last Scene", 8, 150, 210, 40, 0},
            Radio(IDC_SCMNG_FIRST, "Go to first Scene", 14, 162, 100, ui::StyleGroupStart),
            Radio(IDC_SCMNG_LOOP, "Loop last Scene", 14, 174, 100),
            Radio(IDC_SCMNG_PINGPONG, "Ping Pong last Scene", 116, 162, 98),
            Check(IDC_SCMNG_FADE_LAST, "Fade In/Out last Scene ", 116, 174, 98, ui::StyleHidden),
            Check(IDC_SCMNG_FADE_FIRST, "Fade In first Scene", 116, 186, 98, ui::StyleHidden),
            Button(IDC_SCMNG_MAKE, "Make Scr/Exe", 226, 158, 66),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 180, 196, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 240, 196, 50, 14, 0},
        }});
    // The title line starts empty. MakePackageProc fills it and clears the info field when the
    // dialog opens. The MAKE button sends IdOk, which that procedure handles by building the
    // package.
    ui::RegisterDialogTemplate(DialogDef{
        "MAKEIT", "Make", 0, 0, 260, 132,
        {
            {ControlKind::Static, IDC_MAKE_TITLE, "", 8, 6, 244, 10, 0},
            Label("Output file name", 8, 22, 200),
            Field(IDC_MAKE_OUTPUT, 8, 32, 190),
            Button(IDC_MAKE_BROWSE_OUTPUT, "Browse", 204, 31, 48),
            Label("Information about Author (doc, txt, jpg, html ...)", 8, 50, 244),
            Field(IDC_MAKE_INFO, 8, 60, 190),
            Button(IDC_MAKE_BROWSE_INFO, "Browse", 204, 59, 48),
            {ControlKind::Static, -1,
             "Current settings (resolution, color deph, render params) will be used as default settings when the "
             "Screen Saver run.",
             8, 78, 244, 24, ui::StyleMultiLine},
            {ControlKind::DefPushButton, ui::IdOk, "MAKE", 140, 110, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 200, 110, 50, 14, 0},
        }});
    // Resolution and colour depth are two radio sets, each opened by its first radio. The check
    // box with no text sits on the top edge of the "Custom Music" box at 8,62. The password check,
    // the driver label and the driver list are registered hidden. The picture takes the literal id
    // 170, which is the value of IDC_ABOUT_LOGO.
    ui::RegisterDialogTemplate(DialogDef{
        "SSETUP", "Screen Saver Setup", 0, 0, 280, 196,
        {
            {ControlKind::GroupBox, -1, "Resolution", 8, 6, 84, 50, 0},
            Radio(IDC_SETUP_640, "640 x 480", 14, 18, 70, ui::StyleGroupStart),
            Radio(IDC_SETUP_800, "800 x 600", 14, 30, 70),
            Radio(IDC_SETUP_1024, "1024 x 768", 14, 42, 70),
            {ControlKind::GroupBox, -1, "Color depth", 98, 6, 70, 50, 0},
            Radio(IDC_SETUP_16BIT, "16 Bit", 104, 18, 56, ui::StyleGroupStart),
            Radio(IDC_SETUP_24BIT, "24 Bit", 104, 30, 56),
            Radio(IDC_SETUP_32BIT, "32 Bit", 104, 42, 56),
            Check(IDC_SETUP_SOUND, "Sound On", 178, 12, 90),
            Check(IDC_SETUP_FPS, "Show FPS", 178, 26, 90),
            Check(IDC_SETUP_USE_PASSWORD, "Use Pasword", 178, 40, 90, ui::StyleHidden),
            {ControlKind::GroupBox, -1, "Custom Music", 8, 62, 264, 62, 0},
            Check(IDC_SETUP_USE_PLAYER, "", 8, 62, 10),
            Label("External Player ( eg. WinAmp )", 14, 74, 200),
            Field(IDC_SETUP_PLAYER, 14, 84, 196),
            Button(IDC_SETUP_BROWSE_PLAYER, "Browse", 216, 83, 48),
            Label("Music or Play List", 14, 100, 200),
            Field(IDC_SETUP_MUSIC, 14, 108, 196),
            Button(IDC_SETUP_BROWSE_MUSIC, "Browse", 216, 107, 48),
            Label("D3D Driver", 8, 130, 60, ui::StyleHidden),
            {ControlKind::ListBox, IDC_SETUP_DRIVERS, "", 8, 140, 100, 20, ui::StyleHidden},
            {ControlKind::Picture, 170, "", 8, 130, 40, 40, 0},
            Label("This Screen Saver was made using Morvalendrix V0.9", 54, 134, 160),
            Button(IDC_SETUP_ABOUT_AUTHOR, "About Author", 54, 150, 70),
            Button(IDC_SETUP_WEB, "Morvalendrix home page", 130, 150, 140),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 160, 176, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 220, 176, 50, 14, 0},
        }});
    // OK is the only button here. The field uses the password style and the id 1097, which the
    // path, target and output fields of other templates share.
    ui::RegisterDialogTemplate(DialogDef{
        "ENTERPASS", "Password", 0, 0, 170, 60,
        {
            Label("Enter Screen Saver Password", 8, 8, 154),
            Field(IDC_PASSWORD_TEXT, 8, 20, 154, ui::StylePassword),
            {ControlKind::DefPushButton, ui::IdOk, "OK", 60, 40, 50, 14, 0},
        }});
}
