/*
 * Registers the two message boxes and the about box, and gathers every dialog, toolbar and menu
 * registration into one entry point, RegisterResources. Each template is built as a value and
 * handed to ui::RegisterDialogTemplate under its first string.
 */
#include "resources/resources.h"
#include "platform/ui/ui.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

static void RegisterMessageDialogs() {
    // The one OK box every error goes through, and its Yes/No twin for questions.
    ui::RegisterDialogTemplate(DialogDef{
        "MESSAGE", "Morvalendrix", 0, 0, 220, 96,
        {
            {ControlKind::Edit, IDC_MESSAGE_TEXT, "", 7, 7, 206, 60, ui::StyleReadOnly | ui::StyleMultiLine},
            {ControlKind::DefPushButton, ui::IdOk, "OK", 85, 74, 50, 14, 0},
        }});
    // Uses the same text control id as "MESSAGE", so one routine can fill either box; Yes closes
    // with IdOk and No with IdCancel.
    ui::RegisterDialogTemplate(DialogDef{
        "MESSAGE2", "Morvalendrix", 0, 0, 220, 96,
        {
            {ControlKind::Edit, IDC_MESSAGE_TEXT, "", 7, 7, 206, 60, ui::StyleReadOnly | ui::StyleMultiLine},
            {ControlKind::DefPushButton, ui::IdOk, "&Yes", 56, 74, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "&No", 114, 74, 50, 14, 0},
        }});
}

// The web page button has its own id rather than IdOk or IdCancel, so pressing it does not end the
// box the way Ok does.
static void RegisterAboutBox() {
    ui::RegisterDialogTemplate(DialogDef{
        "AboutBox", "About mrvx", 0, 0, 200, 110,
        {
            {ControlKind::Static, IDC_ABOUT_PICTURE, "Morvalendrix", 10, 10, 120, 20, 0},
            {ControlKind::Static, IDC_ABOUT_LOGO, "3D scenes, players and screen savers", 10, 30, 180, 10, 0},
            {ControlKind::Static, IDC_ABOUT_VERSION, "V0.9", 10, 50, 60, 10, 0},
            {ControlKind::Static, IDC_ABOUT_RELEASED, "Released at 18.3.2000.", 10, 62, 120, 10, 0},
            {ControlKind::DefPushButton, ui::IdOk, "Ok", 140, 88, 50, 14, 0},
            {ControlKind::PushButton, IDC_ABOUT_WEB, "Web page", 80, 88, 50, 14, 0},
        }});
}

void RegisterObjectDialogs();   // resources/object_dialogs.cpp
void RegisterLightDialogs();    // resources/light_dialogs.cpp
void RegisterAnimDialogs();     // resources/anim_dialogs.cpp
void RegisterSaverDialogs();    // resources/saver_dialogs.cpp
void RegisterFileDialogs();     // resources/file_dialogs.cpp
void RegisterToolBars();        // resources/toolbar_dialogs.cpp

// Calls each registration once in turn, with the menus and key table last.
void RegisterResources() {
    RegisterObjectDialogs();
    RegisterLightDialogs();
    RegisterAnimDialogs();
    RegisterMessageDialogs();
    RegisterSaverDialogs();
    RegisterFileDialogs();
    RegisterToolBars();
    RegisterAboutBox();
    RegisterMenus();
}
