// The key, playback and fog commands of the menu, the accelerators and the key bar.
#include "anim/anim.h"
#include "app/process.h"
#include "editor/editor.h"
#include "platform/display/display.h"

// Maps a command id to one of the animation operations and runs it, returning 1 when the id is
// known and 0 otherwise. Most ids select a plain function that is called with no arguments. 1097
// instead copies the key using the window, and 40136 flips to the GDI surface and then opens the
// FOG dialog.
int AnimationCommand(ui::Window window, uint32_t command) {
    void (*operation)() = nullptr;
    switch (command) {
    case 40009: operation = AddNewKey; break;
    case 40010: operation = DeleteCurrentKey; break;
    case 40062: operation = DeleteAllKeys; break;
    case 40078: operation = DeleteObjectAnimation; break;
    case 40108: operation = DeleteCameraAnimation; break;
    case 40042: operation = ToggleRecording; break;
    case 40109: operation = ToggleAnimateCamera; break;
    case 40125: operation = ToggleAlignToPath; break;
    case 40018: operation = RecordCameraKey; break;
    case 40068: operation = PlayOnce; break;
    case 40066: operation = PlayLooping; break;
    case 40067: operation = PlayPingPong; break;
    case 40016: operation = PauseContinue; break;
    case 40011: operation = NextKey; break;
    case 40012: operation = PreviousKey; break;
    case 40014: operation = FirstKey; break;
    case 40013: operation = GoToLastKey; break;
    case 1097:
    case 40136: break;
    default: return 0;
    }
    if (operation) {
        operation();
    } else if (command == 1097) {
        CopyKeyTo(window);
    } else {
        dd::FlipToGdiSurface();
        ui::DialogBox("FOG", window, FogDialogProc);
    }
    return 1;
}
