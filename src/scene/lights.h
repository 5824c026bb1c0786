// Lights in their slots, with the marker meshes the editor shows for them.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"

struct RenderContext;

// Creation codes of the "Lights" menu and of shadow lights.
enum : int {
    LIGHT_DIRECTIONAL = 301, LIGHT_PARALLEL_POINT = 302, LIGHT_POINT = 303, LIGHT_SPOT = 304,
    LIGHT_SHADOW_PARALLEL = 21002, LIGHT_SHADOW_POINT = 21003,
};
// Slot arguments: -1 first free slot at the given place, -2 first free slot before the camera.
enum : int { LIGHT_SLOT_FREE = -1, LIGHT_SLOT_BEFORE_CAMERA = -2 };

extern int LightBoxesShown;

// The light's frame, or null (with the message) when it could not be made.
rm::Ref<rm::Frame> CreateLight(int code, RenderContext* context, rm::Vector position, rm::Vector direction,
                               rm::Vector up, int slot, uint32_t color, int* out_slot);
rm::Light* FirstLightOf(rm::Frame* frame);
void SetLightMarkerAlpha(RenderContext* context, int mode);
int ToggleLightBoxes(RenderContext* context);
