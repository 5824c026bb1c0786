#include "editor/editor.h"

#include "app/display.h"
#include "app/helpers.h"
#include "app/process.h"
#include "media/media.h"

#include <algorithm>
#include <iterator>
#include "platform/display/display.h"
#include "persist/persist.h"
#include "render/render.h"
#include "saver/saver.h"

// Re-creates surfaces and device for a screen size, keeping the colour depth.
static void ChangeScreenSize(ui::Window window, RenderContext* context, int width, int height) {
    if (ui::ScreenWidth() == width) return;
    SetDisplayMode(window, context, width, height, 2, ColorDepth);
}

static void ChangeColorDepth(ui::Window window, RenderContext* context, int depth) {
    if (PackageMode || ColorDepth == depth) return;
    ColorDepth = depth;
    SetDisplayMode(window, context, ui::ScreenWidth(), ui::ScreenHeight(), 2, ColorDepth);
}

// Menu commands whose work is not in this version yet. Each says so rather than doing
// nothing, so that a user can tell it from a fault; a command leaves the table when its
// work is built.
static const uint32_t CommandsNotYetBuilt[] = {
    40057, 40003, 40004, 40043, 40112,                             // File
    40080, 40055, 40111, 40106, 40107,                             // Edit
    40085, 40088, 40089, 40090, 40086,                             // View > Camera
    200, 201, 202, 203, 204, 205, 206, 209, 210,                   // View > Visual
    105, 40069, 40019,                                             // View
    40063,                                                         // Movie
    1099, 40114, 40126,                                            // Help
};

int CommandNotAvailable(uint32_t command) {
    if (std::find(std::begin(CommandsNotYetBuilt), std::end(CommandsNotYetBuilt), command) ==
        std::end(CommandsNotYetBuilt))
        return 0;
    // A package has no menu, and a message from one of its keys would stop the show.
    if (!PackageMode) ShowMessage(0, "This command is not available in this version.");
    return 1;
}

static void Command(ui::Window window, RenderContext* context, int command) {
    switch (command) {
    case 1:
        dd::FlipToGdiSurface();
        ui::DialogBox("AboutBox", window, AboutBoxProc);
        break;
    case 5:
        if (ShowMessage(1, "Do you really want to exit ?") == 1) {
            if (MusicPlaying == 1) StopMusic();
            ui::PostQuitMessage(0);
            QuitRequested = 1;
        }
        break;
    case 40128:
        if (PackageMode) break;
        dd::FlipToGdiSurface();
        ui::DialogBox("SCMNG", window, SceneManagerProc);
        break;
    case 40035: ChangeScreenSize(window, context, 640, 480); break;
    case 40036: ChangeScreenSize(window, context, 800, 600); break;
    case 40037: ChangeScreenSize(window, context, 1024, 768); break;
    case 40064: ChangeColorDepth(window, context, 32); break;
    case 40105: ChangeColorDepth(window, context, 24); break;
    case 40065: ChangeColorDepth(window, context, 16); break;
    default: CommandNotAvailable(uint32_t(command)); break;
    }
}

intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    // At shutdown the context goes before the window: its destroy message must not
    // bring the old pointer back.
    RenderContext* context = nullptr;
    if (kind != ui::MsgDestroy) {
        context = reinterpret_cast<RenderContext*>(ui::GetUserData(window));
        if (context) TheRenderContext = context;
    }
    RefreshSelection();
    // A playing package ends on the first key or button, through the quit check; a
    // package drawn into a saver host's window is ended by the host instead.
    if (PackageMode && !HostedSaver &&
        (kind == ui::MsgKeyDown || kind == ui::MsgLButtonDown || kind == ui::MsgRButtonDown)) {
        QuitWithPassword();
        if (kind != ui::MsgKeyDown) return 0;
    }
    switch (kind) {
    case ui::MsgLButtonDown:
        // Dragging comes with mouse manipulation; the press already selects.
        if (context && context->viewport) {
            PickAt(context->viewport.get(), ui::PointX(lparam), ui::PointY(lparam) - TransformBarHeight);
            RefreshSelection();
        }
        return 0;
    case ui::MsgClose:
        ui::PostQuitMessage(0);
        QuitRequested = 1;
        return 0;
    case ui::MsgCommand: {
        const uint32_t command = uint32_t(ui::LowWord(wparam));
        if (!ObjectCommand(window, command) && !LightCommand(window, command) && !AnimationCommand(window, command))
            Command(window, context, int(command));
        return 0;
    }
    case ui::MsgKeyDown:
        ObjectKeyDown(window, int(wparam));
        return 0;
    case ui::MsgDestroy:
        if (MusicPlaying == 1) StopMusic();
        break;
    }
    return ui::DefaultWindowProc(window, kind, wparam, lparam);
}
