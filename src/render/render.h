// Rendering: the render context, devices and render state, the per-frame render.
#pragma once
#include <cstdint>
#include <string>
#include "platform/display/display.h"
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"

// One instance for the main window; reached through TheRenderContext and the window's
// user data.
struct RenderContext {
    rm::Ref<rm::Frame> scene;
    rm::Ref<rm::Frame> camera;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;
    ui::Window window = 0;
    dd::SurfaceRef primary;
    dd::SurfaceRef back_buffer;
};
extern RenderContext* TheRenderContext;

// Renders, overlays and presents one frame; 0 on failure.
int RenderFrame();

// ---- devices and render state ------------------------------------------------------------
// Render-quality word: shade in bits 0-2, lighting in 3-5, fill in 6-8.
enum : uint32_t {
    SHADE_MASK = 0x7, SHADE_FLAT = 0, SHADE_GOURAUD = 1, SHADE_PHONG = 2,
    LIGHT_MASK = 0x38, LIGHT_OFF = 0, LIGHT_ON = 8,
    FILL_MASK = 0x1C0, FILL_POINTS = 0, FILL_WIREFRAME = 0x40, FILL_SOLID = 0x80,
};
extern uint32_t SavedQuality;
int CreateDevice(ui::Window window, RenderContext* context);
int RebuildDevice(ui::Window window, RenderContext* context, int width, int height);
int ApplyRenderState(RenderContext* context);
int SetShadeMode(ui::Window window, RenderContext* context, int shade);
int SetFillMode(ui::Window window, RenderContext* context, int fill);
int ToggleLighting(ui::Window window, RenderContext* context);
int ToggleDither(ui::Window window, RenderContext* context);
int ToggleTextureFiltering(ui::Window window, RenderContext* context);
// Constant text naming a result code, for the program's error messages.
const char* ErrorName(int32_t result);

// ---- scene bootstrap ---------------------------------------------------------------------------
// Builds the scene graph the device renders: root, lights, camera and what the scenes need.
int BuildScene(RenderContext* context);

// ---- frame rendering ----------------------------------------------------------------------------
extern int RenderEnabled;
extern float FrameRate;            // frames per 10 milliseconds
extern float DisplayedFrameRate;   // FrameRate latched every twelfth frame
extern float SpeedFactor;
extern float FrameCount;
extern int TransformBarHeight;
extern ui::Window TransformBarWindow;
extern uint32_t TransformBarTimer;
// Fills the back buffer with the scene's background colour.
void ClearBackBuffer();

// The overlay texts of a frame, composed into fixed buffers before they are drawn.
constexpr int OVERLAY_LINES = 6;
struct OverlayLine {
    int x, y;
    uint32_t color;   // 0x00BBGGRR
    char text[96];
};
struct OverlayText {
    OverlayLine lines[OVERLAY_LINES];
    int count = 0;
};
void ComposeSaverOverlay(OverlayText& out);
void ComposeEditorOverlay(OverlayText& out, int width, int height);
