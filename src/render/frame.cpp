#include "render/render.h"

RenderContext* TheRenderContext = nullptr;

// Until the scene is drawn here, a frame is the cleared back buffer shown on screen.
int RenderFrame() {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->primary || !rc->back_buffer) return 0;
    if (dd::FillRect(*rc->back_buffer, nullptr, 0) != dd::Ok) return 0;
    return dd::Flip(*rc->primary, *rc->back_buffer) == dd::Ok ? 1 : 0;
}
