#include "saver/saver.h"

#include "app/process.h"
#include "media/media.h"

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

// The password question comes with the saver's settings; until then a package simply ends.
void QuitWithPassword() {
    if (MusicPlaying) StopMusic();
    ui::PostQuitMessage(0);
    QuitRequested = 1;
}
