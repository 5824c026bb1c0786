// Templates of the used-file list and the 3DS converter.
#include "platform/ui/ui.h"
#include "resources/resources.h"

using ui::ControlDef;
using ui::ControlKind;
using ui::DialogDef;

// Both templates close through the standard ids: the default button gives IdOk, and the
// converter's Close gives IdCancel.
void RegisterFileDialogs() {
    // Three sorted list boxes for the groups of files, a target field with its Copy button, a
    // read-only size field and a progress bar along the bottom; the caption is left empty. The
    // doubled ampersand shows one ampersand instead of marking an access key.
    ui::RegisterDialogTemplate(DialogDef{
        "FILELIST", "", 0, 0, 213, 258,
        {
            {ControlKind::Static, IDC_FILES_TITLE, "List of used files by current scene", 6, 4, 201, 10, 0},
            {ControlKind::Static, -1, "Objects", 6, 18, 201, 8, 0},
            {ControlKind::ListBox, IDC_FILES_OBJECTS, "", 6, 27, 201, 44, ui::StyleSorted},
            {ControlKind::Static, -1, "Textures && plugins", 6, 74, 201, 8, 0},
            {ControlKind::ListBox, IDC_FILES_TEXTURES, "", 6, 83, 201, 44, ui::StyleSorted},
            {ControlKind::Static, -1, "Textures used by objects", 6, 130, 201, 8, 0},
            {ControlKind::ListBox, IDC_FILES_OBJECT_TEXTURES, "", 6, 139, 201, 44, ui::StyleSorted},
            {ControlKind::GroupBox, -1, "Copy all files to :", 6, 186, 201, 30, 0},
            {ControlKind::Edit, IDC_FILES_TARGET, "", 12, 198, 140, 12, 0},
            {ControlKind::PushButton, IDC_FILES_COPY, "Copy", 158, 197, 43, 14, 0},
            {ControlKind::Static, -1, "Size(in bytes)", 6, 224, 50, 8, 0},
            {ControlKind::Edit, IDC_FILES_SIZE, "", 58, 222, 80, 12, ui::StyleReadOnly},
            {ControlKind::DefPushButton, ui::IdOk, "Close", 157, 221, 50, 14, 0},
            {ControlKind::Progress, IDC_FILES_PROGRESS, "", 6, 242, 201, 9, 0},
        }});
    // The status text starts empty and has its own id so it can be filled in while converting;
    // Convert is the default button, returning IdOk.
    ui::RegisterDialogTemplate(DialogDef{
        "CONVERT", "Convert 3DS to X", 0, 0, 240, 112,
        {
            {ControlKind::Static, -1, "Input file (3DS)", 8, 6, 200, 8, 0},
            {ControlKind::Edit, IDC_CONVERT_INPUT, "", 8, 16, 170, 12, 0},
            {ControlKind::PushButton, IDC_CONVERT_BROWSE, "Browse", 184, 15, 48, 14, 0},
            {ControlKind::Static, -1, "Output file (X)", 8, 34, 200, 8, 0},
            {ControlKind::Edit, IDC_CONVERT_OUTPUT, "", 8, 44, 170, 12, 0},
            {ControlKind::AutoCheckBox, IDC_CONVERT_LOAD, "Load To Editor", 8, 62, 100, 10, 0},
            {ControlKind::Static, IDC_CONVERT_STATUS, "", 8, 78, 224, 8, 0},
            {ControlKind::DefPushButton, ui::IdOk, "Convert", 124, 92, 50, 14, 0},
            {ControlKind::PushButton, ui::IdCancel, "Close", 182, 92, 50, 14, 0},
        }});
}
