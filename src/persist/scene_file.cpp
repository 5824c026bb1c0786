// Saving a scene: the records read back from the scene graph, the body, the file.
#include <cstring>
#include "app/display.h"
#include "app/helpers.h"
#include "media/media.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"

// The body is sized for the current FogKeyCount and starts zeroed, so blocks with no live source
// (Reserved and the fog-key slot) stay zero. A shifted block copies size - SHIFTED_BLOCK_OFFSET
// bytes from the start of its source to SHIFTED_BLOCK_OFFSET bytes into its slot, so the first
// bytes of that slot stay zero.
std::vector<uint8_t> BuildSceneBody(const SceneRecords& r) {
    std::vector<uint8_t> body(BodyLength(FogKeyCount), 0);
    for (const BodyBlock& b : SceneBodyBlocks()) {
        if (!b.live) continue;
        const uint32_t skip = b.shifted ? SHIFTED_BLOCK_OFFSET : 0;
        std::memcpy(body.data() + b.offset + skip, b.live(r), b.size - skip);
    }
    // Fog keys start where the final layout block begins. Only min(FogKeyCount, FogKeys.size())
    // keys are copied, and slots without a key stay zero.
    const uint32_t tail = SceneBodyBlocks().back().offset;
    for (int k = 0; k < FogKeyCount && size_t(k) < FogKeys.size(); ++k)
        std::memcpy(body.data() + tail + sizeof(FogKey) * k, &FogKeys[k], sizeof(FogKey));
    return body;
}

// Position, direction and up are all taken relative to the scene frame.
static PlacementVectors PlacementOf(rm::Frame* frame, rm::Frame* scene) {
    rm::Vector p = frame->GetPosition(scene), d, u;
    frame->GetOrientation(scene, d, u);
    return PlacementVectors{p.x, p.y, p.z, d.x, d.y, d.z, u.x, u.y, u.z};
}

void CollectSceneRecords(RenderContext* context, SceneRecords& r) {
    // r starts zeroed, so with no scene every colour, fog, placement, light and camera record is
    // saved as zero.
    std::memset(&r, 0, sizeof r);
    rm::Frame* scene = context ? context->scene.get() : nullptr;
    if (scene) {
        r.Colors.FogColor = scene->GetSceneFogColor();
        r.Colors.BackgroundColor = scene->GetSceneBackground();
        r.Colors.FogEnable = scene->GetSceneFogEnable() ? 1 : 0;
        scene->GetSceneFogParams(r.Fog.FogStart, r.Fog.FogEnd, r.Fog.FogDensity);
    }
    if (AmbientLight) r.Colors.AmbientColor = AmbientLight->GetColor();

    // Object slots start at 1 and light slots at 0. A slot is recorded only when its frame exists.
    for (int s = 1; s < SLOT_ROWS && scene; ++s) {
        if (!ObjectSlotInUse(s) || !ObjectFrame[s]) continue;
        MaterialSettings m = GetObjectMaterial(ObjectFrame[s].get());
        rm::ColorRGB spec = m.Material->GetSpecular(), emis = m.Material->GetEmissive();
        r.Materials[s] = MaterialRecord{spec.r, spec.g, spec.b, emis.r, emis.g, emis.b, m.Material->GetPower(), {}};
        r.Placement[s].Place = PlacementOf(ObjectFrame[s].get(), scene);
        r.Placement[s].Rotation = ObjectRotation[s];
        r.Placement[s].FaceColor = GetFirstFaceColor(ObjectFrame[s].get());
    }
    for (int s = 0; s < SLOT_ROWS && scene; ++s) {
        if (!LightLabel[s][0] || !LightFrame[s]) continue;
        LightRecord& l = r.Lights[s];
        l.Place = PlacementOf(LightFrame[s].get(), scene);
        l.Rotation = LightRotation[s];
        const auto& lights = LightFrame[s]->GetLights();
        if (lights.empty()) continue;
        // Only the first light attached to a light frame is recorded.
        const rm::Light& light = *lights.front();
        // The top byte of the colour is dropped: 0xFF112233 is stored as 0x00112233.
        l.Color = light.GetColor() & 0x00FFFFFF;
        l.Umbra = light.GetUmbra();
        l.Penumbra = light.GetPenumbra();
        l.ConstantAttenuation = light.GetConstantAttenuation();
        l.LinearAttenuation = light.GetLinearAttenuation();
        l.QuadraticAttenuation = light.GetQuadraticAttenuation();
    }
    if (scene && context->camera) r.Camera.Place = PlacementOf(context->camera.get(), scene);

    // This writes the global SceneSettings, not r. BuildSceneBody reads that global through the
    // layout. Fields not assigned here keep their earlier values.
    SceneSettingsRecord& ss = SceneSettings;
    ss.ViewBack = ViewBack;
    ss.ScreenWidth = float(DisplayWidth);
    ss.ScreenHeight = float(DisplayHeight);
    ss.LastKey = float(LastKey);
    ss.ColorDepth = float(ColorDepth);
    ss.GridSize = GridSize;
    ss.GridCount = GridCount;
    ss.GridColor = GridColor;
    ss.GridParam = GridParam;
    ss.GridFlags = GridFlags;
    ss.Speed = Speed;
    ss.ViewFront = ViewFront;
    ss.ViewField = ViewField;
    ss.BrowseSpeed = BrowseSpeed;
    ss.DeviceQuality = context && context->device ? float(context->device->GetQuality()) : 0.0f;
    ss.AnimateFog = AnimateFog;
    ss.FogKeyCount = float(FogKeyCount);
    ss.FogClosed = FogClosed;
}

// Converted objects are kept and the records collected even when path is empty. The file itself is
// written only for a non-empty path.
void SaveScene(RenderContext* context, const std::string& path) {
    // Models converted on loading live in the private directory, gone with this run.
    if (!path.empty()) KeepConvertedObjects(path);
    SceneRecords records;
    CollectSceneRecords(context, records);
    if (path.empty()) return;
    dd::FlipToGdiSurface();

    std::vector<uint8_t> body = BuildSceneBody(records);
    std::vector<uint8_t> stream = CompressZeroRuns(body.data(), body.size());

    // The files the scene uses, as references resolve; names found beside the scene are
    // kept where they were found.
    uint64_t object_bytes = 0;
    // Each referenced object file that resolves adds its size. A resolved name is stored back into
    // ObjectFileName only if it fits with its terminator; a longer name leaves the old entry as it
    // was.
    for (int s = 1; s < SLOT_ROWS; ++s) {
        if (!ObjectSlotInUse(s)) continue;
        std::string name(ObjectFileName[s], strnlen(ObjectFileName[s], NAME_LENGTH));
        if (!ResolveReferencedFile(name)) continue;
        object_bytes += FileSize(name);
        if (name.size() < NAME_LENGTH) {
            std::memset(ObjectFileName[s], 0, NAME_LENGTH);
            std::memcpy(ObjectFileName[s], name.data(), name.size());
        }
    }

    SceneHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.Title, SCENE_TITLE, sizeof SCENE_TITLE - 1);
    header.Version = 0.9f;
    // The stored value is twice the summed object file sizes, cut to 32 bits.
    header.ObjectBytes = uint32_t(object_bytes * 2);
    // The header records the uncompressed body length; the stream that follows is the compressed
    // form.
    header.BodyLength = uint32_t(body.size());

    std::vector<uint8_t> file(sizeof header + stream.size());
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, stream.data(), stream.size());
    // Written beside the old file and renamed over it: a failed save loses nothing.
    if (!sys::WriteFileAtomic(path, file.data(), file.size())) {
        ShowMessage(0, "Can not save file !!");
        return;
    }
    // The modified flag is cleared only after a successful write.
    SceneModified = 0;
}

