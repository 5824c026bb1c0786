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
    ui::RegisterDialogTemplate(DialogDef{
        "MESSAGE2", "Morvalendrix", 0, 0, 220, 96,
        {
            {ControlKind::Edit, IDC_MESSAGE_TEXT, "", 7, 7, 206, 60, ui::StyleReadOnly | ui::StyleMultiLine},
            {ControlKind::DefPushButton, ui::IdOk, "&Yes", 56, 74, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "&No", 114, 74, 50, 14, 0},
        }});
}

static void RegisterSaverDialogs() {
    ui::RegisterDialogTemplate(DialogDef{
        "SSETUP", "Screen Saver Setup", 0, 0, 200, 60,
        {
            {ControlKind::DefPushButton, ui::IdOk, "OK", 40, 38, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Cancel", 110, 38, 50, 14, 0},
        }});
}

void RegisterResources() {
    RegisterMessageDialogs();
    RegisterSaverDialogs();
}
