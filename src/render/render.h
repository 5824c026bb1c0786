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
// Text name of a platform result code.
std::string ErrorName(int32_t result);
