#include "render/render.h"

RenderContext* TheRenderContext = nullptr;

// Draws the scene into the back buffer and shows it.
int RenderFrame() {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->primary || !rc->back_buffer || !rc->device || !rc->viewport || !rc->scene) return 0;
    if (rc->viewport->Clear(rm::ClearTarget | rm::ClearZBuffer | rm::ClearDirtyRects) != rm::Ok) return 0;
    if (rc->viewport->Render(rc->scene.get()) != rm::Ok) return 0;
    if (rc->device->Update() != rm::Ok) return 0;
    return dd::Flip(*rc->primary, *rc->back_buffer) == dd::Ok ? 1 : 0;
}
