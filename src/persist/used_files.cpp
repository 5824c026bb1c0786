// The list of files a scene uses.
#include "app/helpers.h"
#include "persist/persist.h"

// The list's dialog comes with its own work; until then the command says so.
int UsedFilesCommand(ui::Window, uint32_t command) {
    if (command != 40112) return 0;
    ShowNotAvailable();
    return 1;
}
