// The device and viewport on the back buffer: creation at start and after a mode change.
#include "app/helpers.h"
#include "render/render.h"
#include "scene/scene.h"

const char* ErrorName(int32_t result) {
    if (result == 0) return "No error.";
    if (uint32_t(result) == 0x88760319u) return "D3DRMERR_UNABLETOEXECUTE";
    return "Unrecognized error value.";
}

// The view volume of the scene: a loaded scene's clipping distances and field reach the
// viewport. A negative back distance only marks a changed value (the scene setup makes it
// positive again); a value that is no positive number, from a damaged file, falls back to
// the start value rather than leaving the program without a device.
static float ViewValue(float value, float start) {
    const float v = value < 0 ? -value : value;
    return v > 0 && v < 3.0e38f ? v : start;
}

static int SetViewVolume(rm::Viewport& v) {
    if (v.SetBack(ViewValue(ViewBack, 5000.0f)) != rm::Ok) return 0;
    if (v.SetFront(ViewValue(ViewFront, 1.0f)) != rm::Ok) return 0;
    return v.SetField(ViewValue(ViewField, 0.5f)) == rm::Ok ? 1 : 0;
}

// The colour resources for the window's depth, in the order the depth table gives.
static int SetColorResources(rm::Device& d, int bits) {
    switch (bits) {
    case 1:
        if (d.SetShades(4) != rm::Ok) return 0;
        return rm::SetDefaultTextureShades(4) == rm::Ok ? 1 : 0;
    case 16:
        if (d.SetShades(32) != rm::Ok || rm::SetDefaultTextureColors(64) != rm::Ok ||
            rm::SetDefaultTextureShades(32) != rm::Ok)
            return 0;
        return d.SetDither(false) == rm::Ok ? 1 : 0;
    case 24:
    case 32:
        if (d.SetShades(256) != rm::Ok || rm::SetDefaultTextureColors(64) != rm::Ok ||
            rm::SetDefaultTextureShades(256) != rm::Ok)
            return 0;
        return d.SetDither(false) == rm::Ok ? 1 : 0;
    default:
        return d.SetDither(false) == rm::Ok ? 1 : 0;
    }
}

int CreateDevice(ui::Window, RenderContext* context) {
    auto fail = [] {
        ShowMessage(0, "An error occurred while creating the device.\n");
        return 0;
    };
    if (!context || !context->back_buffer) return fail();
    if (rm::CreateDeviceFromSurface(context->back_buffer.get(), context->device) != rm::Ok) return fail();
    rm::Device& d = *context->device;
    d.SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
    // The window shows the back buffer, so its depth is the window's depth.
    if (!SetColorResources(d, dd::BitsPerPixel(context->back_buffer->format))) return fail();
    d.SetTextureQuality(0);
    if (!BuildScene(context)) return 0;
    // A scene opened while the scene is built switches the display mode, which makes a new
    // device (with its viewport): use whichever device stands now.
    if (!context->device) return fail();
    rm::Device& now = *context->device;
    if (rm::CreateViewport(&now, context->camera.get(), 0, 0, now.GetWidth(), now.GetHeight(), context->viewport) !=
        rm::Ok)
        return fail();
    if (!SetViewVolume(*context->viewport)) return fail();
    ApplyRenderState(context);
    return 1;
}

int RebuildDevice(ui::Window, RenderContext* context, int width, int height) {
    auto fail = [] {
        ShowMessage(0, "A failure occurred while rebuilding the device.\n");
        return 0;
    };
    if (!context || !context->back_buffer) return fail();
    if (rm::CreateDeviceFromSurface(context->back_buffer.get(), context->device) != rm::Ok) return fail();
    rm::Device& d = *context->device;
    d.SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
    if (d.SetDither(false) != rm::Ok || d.SetQuality(SavedQuality) != rm::Ok || d.SetTextureQuality(0) != rm::Ok ||
        d.SetShades(256) != rm::Ok)
        return fail();
    if (rm::CreateViewport(&d, context->camera.get(), 0, 0, width, height, context->viewport) != rm::Ok)
        return fail();
    if (!SetViewVolume(*context->viewport)) return fail();
    ApplyRenderState(context);
    return 1;
}
