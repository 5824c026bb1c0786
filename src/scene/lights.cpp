/*
 * Keeps the scene's lights in numbered slots: each slot has a frame in LightFrame and a short
 * label in LightLabel, and an empty label marks a free slot. CreateLight looks the creation code
 * up in LightKinds, picks or checks the slot, loads the kind's marker mesh, replaces any frame the
 * slot already had, places and colours the new frame and attaches the light. SetLightMarkerAlpha
 * and ToggleLightBoxes hide or show every marker through its alpha byte, with LightBoxesShown
 * recording the state. The shadow-light tables and the colours the light dialogs edit are defined
 * here as well.
 */
#include "scene/lights.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include "app/helpers.h"
#include "app/process.h"
#include "render/render.h"
#include "scene/scene.h"

// 1 while the markers are drawn opaque; SetLightMarkerAlpha clears it whenever it hides them.
int LightBoxesShown = 1;
int ShadowLightSlot[MAX_SHADOW_LIGHTS];
rm::Ref<rm::Frame> ShadowFrame[MAX_SHADOW_LIGHTS];
uint32_t ShadowLightColor = 0xAAAAAA;
uint32_t LightDialogColor = 0;
uint32_t ObjectLightColor = 0;

// One kind of light: its creation code, the character that starts its label, the engine type, the
// marker file and the marker's scale.
struct LightKind {
    int code;
    char kind;
    rm::LightType type;
    const char* marker;
    float scale;   // 0: the marker keeps its own size
};

// The shadow kinds reuse the labels and types of the parallel-point and point kinds and differ
// only in the marker.
static const LightKind LightKinds[] = {
    {LIGHT_DIRECTIONAL, '1', rm::LightType::Directional, "camera.x", 0.03f},
    {LIGHT_PARALLEL_POINT, '2', rm::LightType::ParallelPoint, "sphere2.x", 0.2f},
    {LIGHT_POINT, '3', rm::LightType::Point, "point.x", 0},
    {LIGHT_SPOT, '4', rm::LightType::Spot, "spot.x", 0},
    {LIGHT_SHADOW_PARALLEL, '2', rm::LightType::ParallelPoint, "shadow.x", 0},
    {LIGHT_SHADOW_POINT, '3', rm::LightType::Point, "shadow.x", 0},
};

static const LightKind* KindOf(int code) {
    for (const LightKind& k : LightKinds)
        if (k.code == code) return &k;
    return nullptr;
}

static rm::Ref<rm::Frame> CreationFailed() {
    ShowMessage(0, "A failure occurred while creating a new light.\n");
    return {};
}

rm::Ref<rm::Frame> CreateLight(int code, RenderContext* context, rm::Vector position, rm::Vector direction,
                               rm::Vector up, int slot_argument, uint32_t color, int* out_slot) {
    const LightKind* kind = KindOf(code);
    // An unknown code, a missing context, scene or camera, or a slot at or past SLOT_ROWS fails
    // with the message.
    if (!kind || !context || !context->scene || !context->camera || slot_argument >= SLOT_ROWS)
        return CreationFailed();
    int slot = slot_argument;
    // A negative argument means the first slot from 1 up whose label is empty; a slot of 0 or more
    // is used as given, replacing whatever it held.
    if (slot < 0) {
        for (int s = 1; s < SLOT_ROWS && slot < 0; ++s)
            if (!LightLabel[s][0]) slot = s;
        // Every slot taken: no light rather than one that overwrites another.
        if (slot < 0) {
            ShowMessage(0, "Maximum number of lights is %d !!", SLOT_ROWS - 1);
            return {};
        }
    }
    // The slot is written out before the marker loads, so it is set even when null comes back
    // afterwards.
    if (out_slot) *out_slot = slot;

    // Markers are found beside the program by their bare names.
    rm::Ref<rm::MeshBuilder> marker = rm::CreateMeshBuilder();
    // In PackageMode no marker is loaded or attached; the light and its frame are made all the
    // same.
    if (!PackageMode) {
        if (marker->Load(HomeDir + kind->marker, nullptr, nullptr) != rm::Ok) {
            // A point light whose marker fails to load returns null without a message.
            if (code != LIGHT_POINT) ShowMessage(0, "Failed to load %s\n", kind->marker);
            return {};
        }
        if (kind->scale > 0) marker->Scale(kind->scale, kind->scale, kind->scale);
    }
    rm::Ref<rm::Light> light = rm::CreateLightRGB(kind->type, 1, 1, 1);
    rm::Frame* scene = context->scene.get();
    // A frame already in the slot leaves the scene before the new one takes its place.
    if (LightFrame[slot]) scene->DeleteChild(LightFrame[slot].get());
    rm::Ref<rm::Frame> frame = rm::CreateFrame(scene);
    LightFrame[slot] = frame;

    char label[16];
    // The label is the kind's character followed by the slot number, e.g. '3' and slot 5 give
    // "35".
    std::snprintf(label, sizeof label, "%c%d", kind->kind, slot);
    std::memset(LightLabel[slot], 0, 3);
    std::memcpy(LightLabel[slot], label, std::strlen(label));

    if (slot_argument == LIGHT_SLOT_BEFORE_CAMERA) {
        frame->SetPosition(context->camera.get(), 0, 0, 10);
    } else {
        frame->SetPosition(scene, position.x, position.y, position.z);
        frame->SetOrientation(scene, direction.x, direction.y, direction.z, up.x, up.y, up.z);
    }
    // The red, green and blue bytes become fractions, e.g. 0xAAAAAA gives 170/255, about 0.667,
    // for each; the top byte is ignored.
    const float r = ((color >> 16) & 0xFF) / 255.0f, g = ((color >> 8) & 0xFF) / 255.0f, b = (color & 0xFF) / 255.0f;
    light->SetColorRGB(r, g, b);
    frame->SetColorRGB(r, g, b);
    if (!PackageMode) {
        marker->SetColorRGB(r, g, b);
        // The marker glows a little, so it stays visible in the dark.
        rm::Ref<rm::Material> material = rm::CreateMaterial(5.0f);
        material->SetSpecular(0, 0, 0);
        material->SetEmissive(0.7f, 0.7f, 0.7f);
        marker->SetMaterial(material.get());
        frame->AddVisual(marker.get());
    }
    frame->AddLight(light.get());
    return frame;
}

rm::Light* FirstLightOf(rm::Frame* frame) {
    // Null for a null frame or for one with no lights.
    if (!frame || frame->GetLights().empty()) return nullptr;
    return frame->GetLights().front().get();
}

void SetLightMarkerAlpha(RenderContext*, int mode) {
    for (int s = 0; s < SLOT_ROWS; ++s) {
        if (!LightFrame[s]) continue;
        const rm::Color c = LightFrame[s]->GetColor();
        // Mode 1 sets the alpha byte to 0xFF and any other mode to 0; red, green and blue come
        // from the frame's colour, and every mesh builder on the frame takes the result.
        const rm::Color with_alpha = (mode == 1 ? 0xFF000000u : 0u) | (c & 0x00FFFFFF);
        for (const rm::Ref<rm::Object>& visual : LightFrame[s]->GetVisuals())
            if (rm::MeshBuilder* mb = rm::AsMeshBuilder(visual.get())) mb->SetColor(with_alpha);
    }
    if (mode != 1) LightBoxesShown = 0;
}

int ToggleLightBoxes(RenderContext* context) {
    // Returns 1 after hiding the markers and 0 after showing them.
    if (LightBoxesShown == 1) {
        SetLightMarkerAlpha(context, -1);
        return 1;
    }
    LightBoxesShown = 1;
    SetLightMarkerAlpha(context, 1);
    return 0;
}

// Example: 90 degrees gives 90/360*2*3.14 = 1.57.
float DegreesToRadians(int degrees) { return float(degrees / 360.0 * 2 * 3.14); }

int RadiansToDegrees(float radians) {
    // Divides by 6.28 to match DegreesToRadians and truncates toward zero, so 1.57 gives 90; NaN
    // fails both range tests and gives 0 as well.
    const double degrees = radians / 6.28 * 360;
    // A cone angle read from a damaged scene must not overflow the conversion.
    if (!(degrees > INT_MIN && degrees < INT_MAX)) return 0;
    return int(degrees);
}
