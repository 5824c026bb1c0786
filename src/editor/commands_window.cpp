// What the main window carries out itself: Exit, About, Full Screen, the display modes,
// the render quality, scene setup and help, and the check marks other Parts move.
#include "anim/anim.h"
#include "app/display.h"
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

static void Check(uint32_t command, bool checked) {
    if (ui::Menu menu = ui::GetMenu(MainWindow)) ui::CheckMenuItem(menu, command, checked);
}

void CheckLookAtMenu(int on) {
    Check(40055, on != 0);
    CheckAlignMenu();
}

void CheckAlignMenu() {
    const int slot = ObjectSlotOfFrame(FocusFrame.get());
    if (slot >= 1) Check(40125, ObjectParams[slot].PositionOnly != 1.0f);
}

static void Exit() {
    if (ShowMessage(1, "Do you really want to exit ?") != 1) return;
    if (MusicPlaying) StopMusic();
    ui::PostQuitMessage(0);
    QuitRequested = 1;
}

// Re-creates surfaces and device for a screen size, keeping the colour depth.
static void ChangeScreenSize(ui::Window window, RenderContext* context, int width, int height) {
    if (ui::ScreenWidth() == width) return;
    SetDisplayMode(window, context, width, height, 2, ColorDepth);
}

static void ChangeColorDepth(ui::Window window, RenderContext* context, int depth) {
    if (ColorDepth == depth) return;
    ColorDepth = depth;
    SetDisplayMode(window, context, ui::ScreenWidth(), ui::ScreenHeight(), 2, ColorDepth);
}

// Between editing and playing the scene over the whole picture.
static void FullScreen(ui::Window window, RenderContext* context) {
    dd::FlipToGdiSurface();
    if (PlayMode == 1) {
        PlayMode = 0;
        SetDisplayMode(window, context, ui::ScreenWidth(), ui::ScreenHeight(), 2, ColorDepth);
        ui::ShowCursor(true);
        // The pointer stays visible: a window's own cursor comes back at the next mouse
        // move anyway, and there is none here to bring it back.
        const ui::Cursor shown = ui::CurrentCursor();
        SavedCursor = shown == ui::Cursor::None ? ui::Cursor::Arrow : shown;
        if (SequencePosition > -1) {
            SequencePosition = -1;
            Playing = 0;
        }
        if (LightBoxesShown == 1) SetLightMarkerAlpha(context, 1);
    } else {
        PlayMode = 1;
        ui::ShowCursor(false);
        SetLightMarkerAlpha(context, -1);
        ui::SetCursor(SavedCursor);
    }
    // One key bar at a time: the old one closes itself before the new one opens.
    if (KeyBarWindow) ui::SendMessage(KeyBarWindow, ui::MsgPrivate666);
    KeyBarWindow = ui::CreateDialog("107", MainWindow, KeyBarProcedure);
    ui::SetActiveWindow(MainWindow);
}

static void SceneSetup(ui::Window window, RenderContext* context) {
    dd::FlipToGdiSurface();
    EndDrag();
    RunSceneSetup(window);
    if (ViewBack < 0) {
        ViewBack = -ViewBack;
        SetDisplayMode(window, context, ui::ScreenWidth(), ui::ScreenHeight(), 2, ColorDepth);
    }
}

// Help and the two address entries open the program's own documents: this build names
// no web site and no mail address.
static void OpenOwnDocument(const char* name) {
    const std::string path = JoinPath(HomeDir, name);
    if (FileExists(path)) sys::OpenDocument(path);
}

static int QualityCommand(ui::Window window, RenderContext* context, uint32_t command) {
    switch (command) {
    case 200: ToggleLighting(window, context); return 1;
    case 209: ToggleDither(window, context); return 1;
    case 210: ToggleTextureFiltering(window, context); return 1;
    case 204: case 205: case 206: SetShadeMode(window, context, int(command - 204)); return 1;
    case 201: SetFillMode(window, context, FILL_POINTS); return 1;
    case 202: SetFillMode(window, context, FILL_WIREFRAME); return 1;
    case 203: SetFillMode(window, context, FILL_SOLID); return 1;
    default: return 0;
    }
}

int WindowCommand(ui::Window window, uint32_t command) {
    RenderContext* context = TheRenderContext;
    switch (command) {
    case 5: Exit(); return 1;
    case 1:
        dd::FlipToGdiSurface();
        EndDrag();
        ui::DialogBox("AboutBox", window, AboutBoxProc);
        return 1;
    case 40069: FullScreen(window, context); return 1;
    case 40019:
    case 40063: SceneSetup(window, context); return 1;
    case 40035: ChangeScreenSize(window, context, 640, 480); return 1;
    case 40036: ChangeScreenSize(window, context, 800, 600); return 1;
    case 40037: ChangeScreenSize(window, context, 1024, 768); return 1;
    case 40064: ChangeColorDepth(window, context, 32); return 1;
    case 40105: ChangeColorDepth(window, context, 24); return 1;
    case 40065: ChangeColorDepth(window, context, 16); return 1;
    case 1099: OpenOwnDocument("help/index.htm"); return 1;
    case 40114:
    case 40126: OpenOwnDocument("README.md"); return 1;
    default: break;
    }
    if (!context || !context->device) return 0;
    return QualityCommand(window, context, command);
}
