#include "saver/saver.h"

intptr_t SaverSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind == ui::MsgCommand) {
        int id = ui::LowWord(wparam);
        if (id == ui::IdOk || id == ui::IdCancel) {
            ui::EndDialog(dialog, id);
            return 1;
        }
    }
    return 0;
}
