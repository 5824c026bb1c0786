// Loading a scene file back into the live scene: the file is read and checked whole before
// anything of it is used, then the objects, materials, lights, keys and the camera are made
// again through the code that owns each of them.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include "anim/anim.h"
#include "app/display.h"
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "editor/editor.h"
#include "media/media.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"

int Loading = 0;

namespace {

// Whole part of a stored float; values no int can hold (damaged files) read as fallback.
int WholePart(float v, int fallback = 0) {
    return v > -2147483648.0f && v < 2147483648.0f ? int(v) : fallback;
}

bool StartsWithTwoDigits(const char (&label)[3]) {
    return label[0] >= '0' && label[0] <= '9' && label[1] >= '0' && label[1] <= '9';
}

// A stored spin turns the frame about its own axis every tick.
void Spin(rm::Frame* frame, const SpinRecord& spin) {
    if (spin.Speed != 0)
        frame->SetRotation(frame, spin.AxisX, spin.AxisY, spin.AxisZ, float(spin.Speed * 0.017444444444444446 / 30));
}

// The size the display is switched to: the stored one, or the saver's in a package.
void SaverDisplaySize(SceneSettingsRecord& ss) {
    switch (SaverSettings.DisplayWidth) {
    case 640: ss.ScreenWidth = 640, ss.ScreenHeight = 480; break;
    case 800: ss.ScreenWidth = 800, ss.ScreenHeight = 600; break;
    case 1024: ss.ScreenWidth = 1024, ss.ScreenHeight = 768; break;
    default: break;
    }
    ss.ColorDepth = float(SaverSettings.ColorDepth);
}

void SwitchDisplay(RenderContext* context, const SceneSettingsRecord& ss, int depth) {
    SetDisplayMode(context->window, context, WholePart(ss.ScreenWidth), WholePart(ss.ScreenHeight), 2, depth);
}

// The stored quality combined with the device's, with the shade and fill marks moved.
void ApplyStoredQuality(RenderContext* context, float stored) {
    if (!(stored > 0) || !context->device) return;
    const uint32_t q = uint32_t(WholePart(stored)) & context->device->GetQuality();
    SetShadeMode(context->window, context, int(q & SHADE_MASK));
    SetFillMode(context->window, context, int(q & FILL_MASK));
    context->device->SetQuality(q);
    SavedQuality = q;
}

void ApplyGrid(const SceneSettingsRecord& ss) {
    if (ss.GridSize > 0) {
        GridSize = float(WholePart(ss.GridSize));
        GridCount = float(WholePart(ss.GridCount));
        GridColor = ss.GridColor;
        GridParam = float(WholePart(ss.GridParam));
        GridFlags = float(WholePart(ss.GridFlags));
        if (GridFlags == 8 && PackageMode == 0 && SequencePosition == -1)
            BuildGrid(WholePart(GridSize), WholePart(GridCount), GridColor, GridParam);
        else
            ShowGrid(0);
    } else {
        GridSize = 500;
        GridCount = 25;
        GridColor = float(0xAAAAAA);
        GridFlags = 0;
    }
}

void AddKey(rm::Animation* animation, int key, float x, float y, float z) {
    if (animation) animation->AddPositionKey(float(key), x, y, z);
}

// The key tables into fresh animations; keys beyond the tables are never read.
void FeedKeys() {
    CreateAnimations(1);
    const int last = LastKey + 1 < MAX_KEYS - 1 ? LastKey + 1 : MAX_KEYS - 1;
    for (int t = 0; t < MAX_TRACKS; ++t) {
        for (int k = 1; k <= last; ++k) {
            const LightKey& l = LightKeys[t][k];
            if (l.Set == 1.0f) {
                AddKey(LightPositionAnimation[t].get(), k, l.PosX, l.PosY, l.PosZ);
                AddKey(LightTargetAnimation[t].get(), k, l.TargetX, l.TargetY, l.TargetZ);
            }
            const ObjectKey& o = ObjectKeys[t][k];
            if (o.Set == 1.0f) {
                AddKey(ObjectPositionAnimation[t].get(), k, o.PosX, o.PosY, o.PosZ);
                AddKey(ObjectTargetAnimation[t].get(), k, o.TargetX, o.TargetY, o.TargetZ);
                AddKey(ObjectUpAnimation[t].get(), k, o.UpX, o.UpY, o.UpZ);
            }
        }
    }
    for (int k = 1; k <= last; ++k) {
        const CameraKey& c = CameraKeys[k];
        if (c.Set != 1.0f) continue;
        AddKey(CameraPositionAnimation.get(), k, c.PosX, c.PosY, c.PosZ);
        AddKey(CameraTargetAnimation.get(), k, c.TargetX, c.TargetY, c.TargetZ);
        AddKey(CameraUpAnimation.get(), k, c.UpX, c.UpY, c.UpZ);
    }
}

std::string StoredName(const char (&row)[NAME_LENGTH]) { return std::string(row, strnlen(row, NAME_LENGTH)); }

void StoreName(char (&row)[NAME_LENGTH], const char (&from)[NAME_LENGTH]) { std::memcpy(row, from, NAME_LENGTH); }

// The objects, each in its own slot. Files that cannot be found or read are gathered for
// one message rather than one each.
void LoadObjects(RenderContext* context, const SceneImage& im, bool current, std::vector<std::string>& missing) {
    CurrentKey = 1;
    Playing = 0;
    int last = 0;
    for (int s = 1; s <= MAX_OBJECTS; ++s) {
        const std::string stored = StoredName(im.ObjectFileName[s]);
        if (stored.size() <= 4) continue;
        std::string path = stored;
        if (!ResolveReferencedFile(path)) {
            missing.push_back(stored);
            continue;
        }
        const ObjectPlacementRecord& p = im.Records.Placement[s];
        int slot = 0;
        if (LoadObject(path, context->window, context, {p.Place.PosX, p.Place.PosY, p.Place.PosZ},
                       im.ObjectSizeSteps[s], {p.Place.DirX, p.Place.DirY, p.Place.DirZ},
                       {p.Place.UpX, p.Place.UpY, p.Place.UpZ}, p.FaceColor, s, &slot) != 1 ||
            slot != s) {
            missing.push_back(stored);
            continue;
        }
        rm::Frame* frame = ObjectFrame[s].get();
        ObjectRotation[s] = p.Rotation;
        Spin(frame, p.Rotation);

        CurrentObject = s;
        ObjectParams[s] = im.ObjectParams[s];
        StoreName(ObjectTextureName[s], im.ObjectTextureName[s]);
        StoreName(ObjectAlphaTextureName[s], im.ObjectAlphaTextureName[s]);
        // A plug-in texture may come without a picture name; it is made all the same.
        if (ObjectTextureName[s][0] || ObjectTextureSource[s].UsePlugin == 1) ApplyObjectTexture();

        if (ObjectParams[s].LookAtCamera == 1.0f)
            frame->AddMoveCallback(FaceCameraStep, reinterpret_cast<void*>(intptr_t(s)));
        ApplyObjectQuality(s);

        const ObjectLightRecord& light = im.ObjectLight[s];
        if (current && light.Enabled != 0) {
            rm::Ref<rm::Light> point = rm::CreateLightRGB(rm::LightType::Point, 1, 1, 1);
            ObjectLight[s] = light;
            point->SetConstantAttenuation(light.ConstantAttenuation);
            point->SetLinearAttenuation(light.LinearAttenuation);
            point->SetQuadraticAttenuation(light.QuadraticAttenuation);
            point->SetColor(light.Color);
            frame->AddLight(point.get());
        }
        last = s;
    }
    if (last) SelectVisual(FirstVisual(ObjectFrame[last].get()), ObjectFrame[last].get());
}

void LoadMaterials(const SceneImage& im) {
    for (int s = 1; s <= MAX_OBJECTS; ++s) {
        const MaterialRecord& m = im.Records.Materials[s];
        rm::Ref<rm::Material> material = rm::CreateMaterial(m.Power);
        material->SetPower(m.Power);
        material->SetSpecular(m.SpecularR, m.SpecularG, m.SpecularB);
        material->SetEmissive(m.EmissiveR, m.EmissiveG, m.EmissiveB);
        ApplyObjectMaterial(ObjectFrame[s].get(), material.get());
    }
}

void LoadLights(RenderContext* context, const SceneImage& im, bool current) {
    for (int s = 0; s < SLOT_ROWS; ++s) {
        if (!StartsWithTwoDigits(im.LightLabel[s])) continue;
        const LightRecord& r = im.Records.Lights[s];
        const int code = LIGHT_DIRECTIONAL + (im.LightLabel[s][0] - '1');
        rm::Ref<rm::Frame> frame = CreateLight(code, context, {r.Place.PosX, r.Place.PosY, r.Place.PosZ},
                                               {r.Place.DirX, r.Place.DirY, r.Place.DirZ},
                                               {r.Place.UpX, r.Place.UpY, r.Place.UpZ}, s, r.Color, nullptr);
        if (!frame) continue;
        LightRotation[s] = r.Rotation;
        Spin(frame.get(), r.Rotation);
        if (rm::Light* light = FirstLightOf(frame.get()); light && current) {
            light->SetUmbra(r.Umbra);
            light->SetPenumbra(r.Penumbra);
            light->SetConstantAttenuation(r.ConstantAttenuation);
            light->SetLinearAttenuation(r.LinearAttenuation);
            light->SetQuadraticAttenuation(r.QuadraticAttenuation);
        }
    }
}

void BindTracks() {
    for (int t = 0; t < TRACK_ROWS; ++t) {
        const int o = ObjectTrack[t].Slot, l = LightTrack[t].Slot;
        if (o >= 1 && o <= MAX_OBJECTS) AnimatedObjectFrame[t] = ObjectFrame[o];
        if (l >= 0 && l < SLOT_ROWS) AnimatedLightFrame[t] = LightFrame[l];
    }
}

// One message for every object file that could not be used (none in a package). The
// message box holds a few hundred characters, so a long list ends with a count.
void ReportMissing(const std::vector<std::string>& missing) {
    if (missing.empty() || PackageMode) return;
    std::string list;
    size_t shown = 0;
    for (const std::string& name : missing) {
        if (list.size() + name.size() > 180 && shown > 0) break;
        list += "\n" + name;
        ++shown;
    }
    if (shown < missing.size()) list += "\nand " + std::to_string(missing.size() - shown) + " more";
    ShowMessage(0, "These object files of the scene are missing or cannot be read; their places stay empty:%s",
                list.c_str());
}

// Reads and checks the whole file; false after the message that says why.
bool ReadScene(const std::string& path, SceneImage& image) {
    std::vector<uint8_t> data;
    std::string error;
    if (!sys::ReadFileBytes(path, data, SCENE_FILE_LIMIT, error)) {
        ShowMessage(0, "Can not Load Selected Scene !!");
        return false;
    }
    SceneHeader header{};
    if (data.size() < offsetof(SceneHeader, ObjectBytes) || std::memcmp(data.data(), SCENE_TITLE, 3) != 0) {
        ShowMessage(0, "Invalid scene file !!");
        return false;
    }
    std::memcpy(&header, data.data(), std::min(data.size(), sizeof header));
    if (header.Version > 0.9f) {
        ShowMessage(0, "Scene file is newer than your version of Morvalendrix! Visit our site to download upgrades.");
        return false;
    }
    if (!DecodeSceneImage(data.data(), data.size(), image, error)) {
        ShowMessage(0, "The scene file is damaged: %s.", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

void LoadScene(RenderContext* context, const std::string& path) {
    Playing = 0;
    PlaybackMode = 0;
    ResetScene();
    // The plug-ins of the scene before go with it: this scene sets up its own from its file
    // rather than drawing with a library, settings and picture another scene left loaded.
    for (TextureSourceRecord& source : ObjectTextureSource) source = TextureSourceRecord{0, -1};
    UnloadUnusedPlugins();
    SceneModified = 0;
    SceneFilePath = path;
    Loading = 1;
    struct LoadingDone {
        ~LoadingDone() { Loading = 0; }
    } loading_done;

    if (SequencePosition != -3) {
        dd::FlipToGdiSurface();
        ClearBackBuffer();
    }
    auto image = std::make_unique<SceneImage>();
    if (!ReadScene(path, *image) || !context || !context->scene || !context->camera) return;
    const SceneImage& im = *image;
    const bool current = double(im.Header.Version) > 0.89;

    std::memcpy(CameraKeys, im.CameraKeys, sizeof CameraKeys);
    std::memcpy(MusicFileName, im.MusicFileName, sizeof MusicFileName);
    MusicSettings = im.MusicSettings;
    SceneSettings = im.SceneSettings;
    std::memcpy(ObjectTrack, im.ObjectTrack, sizeof ObjectTrack);
    std::memcpy(LightTrack, im.LightTrack, sizeof LightTrack);
    std::memcpy(LightKeys, im.LightKeys, sizeof LightKeys);
    std::memcpy(ObjectKeys, im.ObjectKeys, sizeof ObjectKeys);
    std::memcpy(ObjectTextureSource, im.ObjectTextureSource, sizeof ObjectTextureSource);
    PluginTable = im.PluginTable;
    // Object lights come only from the rows this file enables.
    std::memset(ObjectLight, 0, sizeof ObjectLight);

    SceneSettingsRecord& ss = SceneSettings;
    if (current) {
        AnimateFog = float(WholePart(ss.AnimateFog));
        FogKeyCount = int(im.FogKeys.size());
        FogClosed = float(WholePart(ss.FogClosed));
        FogKeys = im.FogKeys;
        if (AnimateFog == 1) BuildFogInterpolator();
    } else {
        AnimateFog = 0;
        FogKeyCount = 0;
        FogClosed = 0;
        FogKeys.clear();
    }

    if (PackageMode) SaverDisplaySize(ss);
    ViewFront = ss.ViewFront > 0 ? ss.ViewFront : 1.0f;
    ViewField = ss.ViewField > 0 ? ss.ViewField : 0.5f;
    ViewBack = ss.ViewBack;

    if (SequencePosition > 0) {
        ss.ScreenWidth = float(ui::ScreenWidth());
        ss.ScreenHeight = float(ui::ScreenHeight());
    }
    if (SequencePosition != -3) SwitchDisplay(context, ss, 16);

    ApplyStoredQuality(context, ss.DeviceQuality);
    ColorDepth = WholePart(ss.ColorDepth, 16);
    // Loops over the key tables run up to LastKey + 1: a damaged count must stay inside them.
    LastKey = WholePart(ss.LastKey, 1);
    if (LastKey < 1) LastKey = 1;
    if (LastKey > MAX_KEYS) LastKey = MAX_KEYS;
    ApplyGrid(ss);
    Speed = ss.Speed;
    BrowseSpeed = ss.BrowseSpeed > 0 ? ss.BrowseSpeed : 0.06f;
    CurrentKey = 1;

    rm::Frame* scene = context->scene.get();
    const FogParamsRecord& fog = im.Records.Fog;
    scene->SetSceneFogParams(fog.FogStart, fog.FogEnd, fog.FogDensity);
    scene->SetSceneFogColor(im.Records.Colors.FogColor);
    scene->SetSceneBackground(im.Records.Colors.BackgroundColor);
    if (AmbientLight) AmbientLight->SetColor(im.Records.Colors.AmbientColor);
    scene->SetSceneFogEnable(im.Records.Colors.FogEnable != 0);

    FeedKeys();
    std::vector<std::string> missing;
    LoadObjects(context, im, current, missing);
    LoadMaterials(im);
    LoadLights(context, im, current);
    BindTracks();

    ArmOneStepFromKeyOne();
    CreateAnimations(0);

    const PlacementVectors& cam = im.Records.Camera.Place;
    context->camera->SetPosition(scene, cam.PosX, cam.PosY, cam.PosZ);
    context->camera->SetOrientation(scene, cam.DirX, cam.DirY, cam.DirZ, cam.UpX, cam.UpY, cam.UpZ);

    if (SequencePosition == 0 || SequencePosition == -1) SwitchDisplay(context, ss, ColorDepth);
    // Loading objects marks the scene changed; the scene just read is not.
    SceneModified = 0;
    ReportMissing(missing);
}
