// Lights in their slots, with the marker meshes the editor shows for them.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"

struct RenderContext;

// Creation codes of the "Lights" menu and of shadow lights.
enum : int {
    LIGHT_DIRECTIONAL = 301, LIGHT_PARALLEL_POINT = 302, LIGHT_POINT = 303, LIGHT_SPOT = 304,
    LIGHT_SHADOW_PARALLEL = 21002, LIGHT_SHADOW_POINT = 21003,
};
// Slot arguments: -1 first free slot at the given place, -2 first free slot before the camera.
enum : int { LIGHT_SLOT_FREE = -1, LIGHT_SLOT_BEFORE_CAMERA = -2 };

constexpr int MAX_SHADOW_LIGHTS = 3;

extern int LightBoxesShown;
extern int ShadowLightSlot[MAX_SHADOW_LIGHTS];          // light slot of each shadow light, 0 = free
extern rm::Ref<rm::Frame> ShadowFrame[MAX_SHADOW_LIGHTS];   // the plate hanging below it
extern uint32_t ShadowLightColor;
extern uint32_t LightDialogColor;
extern uint32_t ObjectLightColor;

// The light's frame, or null (with the message) when it could not be made.
rm::Ref<rm::Frame> CreateLight(int code, RenderContext* context, rm::Vector position, rm::Vector direction,
                               rm::Vector up, int slot, uint32_t color, int* out_slot);
rm::Light* FirstLightOf(rm::Frame* frame);
void SetLightMarkerAlpha(RenderContext* context, int mode);
int ToggleLightBoxes(RenderContext* context);

// Cone angles as the dialog shows them: whole degrees, with pi taken as 3.14.
float DegreesToRadians(int degrees);
int RadiansToDegrees(float radians);

// "LIGHT" edits PickedLight; "OBJLIGHT" the point light of the object in SelectedFrame;
// "SHADOW" adds a shadow light.
intptr_t LightProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t ObjectLightProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
intptr_t ShadowProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// 1 when every shadow entry is taken.
int ShadowLightsFull();
