// The scene-wide settings dialog.
#include "anim/anim.h"
#include "app/helpers.h"

// The dialog comes with its own work; until then the commands that open it say so.
void RunSceneSetup(ui::Window) { ShowNotAvailable(); }
