// The main window and the display mode it shows.
#include "app/app.h"

#include "editor/editor.h"
#include "platform/display/display.h"
#include "render/render.h"

int DisplayWidth = 800;
int DisplayHeight = 600;
int ColorDepth = 16;

int RegisterViewerClass() { return ui::RegisterWindowClass("ViewerClass", MainWindowProc) ? 1 : 0; }

void SetDisplayMode(ui::Window, RenderContext* context, int width, int height, int, int depth) {
    if (context) {
        context->back_buffer.reset();
        context->primary.reset();
    }
    int result = dd::SetDisplayMode(width, height, depth);
    ColorDepth = depth;
    if (result != dd::Ok) {
        ColorDepth = 16;
        result = dd::SetDisplayMode(width, height, 16);
    }
    if (result != dd::Ok) {
        width = 640;
        height = 480;
        result = dd::SetDisplayMode(width, height, 16);
    }
    if (result == dd::Ok && context) result = dd::CreatePrimary(context->primary, context->back_buffer);
    EditorSettings.DisplayWidth = width;
    EditorSettings.ColorDepth = ColorDepth;
    if (result != dd::Ok) ShowMessage(0, "Can`t set %dx%dx%d", width, height, depth);
    DisplayWidth = width;
    DisplayHeight = height;
}

ui::Window CreateMainWindow(int) {
    ui::Window window = ui::CreateWindow("ViewerClass", "Morvalendrix",
                                         ui::Rect{0, 0, ui::ScreenWidth(), ui::ScreenHeight()});
    if (!window) return 0;
    MainWindow = window;
    EditorSettings.SoundOn = 1;
    EditorSettings.ShowFrameRate = 0;

    TheRenderContext = new RenderContext();
    TheRenderContext->window = window;
    ui::SetUserData(window, reinterpret_cast<intptr_t>(TheRenderContext));

    SetDisplayMode(window, TheRenderContext, DisplayWidth, DisplayHeight, 1, ColorDepth);
    ui::ShowWindow(window, true);
    return window;
}
