#include "editor/editor.h"

#include "app/app.h"

intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    switch (kind) {
    case ui::MsgClose:
        ui::PostQuitMessage(0);
        QuitRequested = 1;
        return 0;
    }
    return ui::DefaultWindowProc(window, kind, wparam, lparam);
}
