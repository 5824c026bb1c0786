// The scene tables and their defaults.
#include "scene/scene.h"

#include <cstring>

// Rows of these per-object tables share one index, the object slot, so ObjectFileName[s],
// ObjectParams[s] and ObjectFrame[s] describe the same object, and ObjectSlotOfFrame turns a frame
// back into that index.
char ObjectFileName[SLOT_ROWS][NAME_LENGTH];
char ObjectTextureName[SLOT_ROWS][NAME_LENGTH];
char ObjectAlphaTextureName[SLOT_ROWS][NAME_LENGTH];
ObjectParamsRecord ObjectParams[SLOT_ROWS];
SpinRecord ObjectRotation[SLOT_ROWS];
float ObjectSizeSteps[SLOT_ROWS];
TextureSourceRecord ObjectTextureSource[SLOT_ROWS];
ObjectLightRecord ObjectLight[SLOT_ROWS];
rm::Ref<rm::Frame> ObjectFrame[FRAME_ROWS];

char LightLabel[SLOT_ROWS][3];
rm::Ref<rm::Frame> LightFrame[FRAME_ROWS];
SpinRecord LightRotation[SLOT_ROWS];

TrackRecord ObjectTrack[TRACK_ROWS];
TrackRecord LightTrack[TRACK_ROWS];
ObjectKey ObjectKeys[MAX_TRACKS][MAX_KEYS];
LightKey LightKeys[MAX_TRACKS][MAX_KEYS];
CameraKey CameraKeys[MAX_KEYS];
int LastKey = 1;
int CurrentKey = 1;
int NumberOfKeys = 100;
float AnimationTime = 0;

SceneSettingsRecord SceneSettings;
char MusicFileName[MUSIC_NAME_LENGTH];
MusicSettingsRecord MusicSettings;
std::vector<FogKey> FogKeys;
PluginTableRecord PluginTable;
CameraViewRecord CameraViews[CAMERA_VIEWS];
int SceneModified = 0;
std::string SceneFilePath;
int SequencePosition = -1;
int CurrentObject = -1;

float ViewBack = 5000, ViewFront = 1, ViewField = 0.5f;
float Speed = 0.02f, BrowseSpeed = 0.06f;
float GridSize = 500, GridCount = 25, GridColor = float(0xAAAAAA), GridParam = 1, GridFlags = 8;
float AnimateFog = 0, FogClosed = 0;
int FogKeyCount = 0;

rm::Ref<rm::Frame> CameraTargetFrame, CameraUpFrame;
rm::Ref<rm::Frame> FlyToTarget;
rm::Ref<rm::Frame> GridFrame, AxisFrame;
rm::Ref<rm::Light> AmbientLight;

// Overwrites the raw bytes of a whole record or array, so it is used only on plain records and
// char or float tables, never on the Ref tables or the FogKeys vector.
template <class T>
static void Zero(T& table) {
    std::memset(&table, 0, sizeof table);
}

// The tables ResetScene empties as well.
void ZeroSceneTables() {
    // ObjectLight, PluginTable and the texture sources are left to PrepareSceneState.
    Zero(SceneSettings);
    Zero(MusicSettings);
    Zero(ObjectParams);
    Zero(ObjectTextureName);
    Zero(ObjectAlphaTextureName);
    Zero(CameraViews);
    Zero(ObjectRotation);
    Zero(LightRotation);
    Zero(ObjectSizeSteps);
    Zero(LightLabel);
    Zero(ObjectFileName);
    Zero(ObjectTrack);
    Zero(LightTrack);
    Zero(CameraKeys);
    Zero(ObjectKeys);
    Zero(LightKeys);
}

void PrepareSceneState() {
    ZeroSceneTables();
    // The vector keeps one default key while FogKeyCount is zero, so element 0 exists after this
    // call.
    FogKeys.assign(1, FogKey{});
    FogKeyCount = 0;
    Zero(ObjectLight);
    Zero(PluginTable);
    // Only these two fields are reset; PluginIndex -1 means no plug-in, which the range check in
    // ApplyObjectTexture rejects.
    for (TextureSourceRecord& t : ObjectTextureSource) {
        t.UsePlugin = 0;
        t.PluginIndex = -1;
    }
}

// The slot is not range-checked, so callers pass 0..SLOT_ROWS-1; every field not set below stays
// zero.
void ApplyObjectDefaults(int slot) {
    ObjectParamsRecord& p = ObjectParams[slot];
    Zero(p);
    p.WrapDirY = 1;
    p.WrapDirZ = -1;
    p.WrapUpZ = -1;
    p.TextureOriginU = 0.5f;
    p.TextureOriginV = 0.5f;
    p.TileU = 1;
    p.TileV = 1;
    p.WrapMethod = WRAP_FLAT;
    // -1 means no colour key, so MakeTexture gives every pixel the object's own opacity.
    p.TransparentColor = -1;
    p.AlphaSource = ALPHA_FROM_TEXTURE;
}

// A linear scan that returns the first slot whose frame matches, or -1 for null or a frame held by
// no slot.
int ObjectSlotOfFrame(const rm::Frame* frame) {
    if (!frame) return -1;
    for (int s = 0; s < SLOT_ROWS; ++s)
        if (ObjectFrame[s].get() == frame) return s;
    return -1;
}

int LightSlotOfFrame(const rm::Frame* frame) {
    if (!frame) return -1;
    for (int s = 0; s <= SLOT_ROWS; ++s)
        if (LightFrame[s].get() == frame) return s;
    return -1;
}

// A name of two or three characters counts as neither in use nor free.
bool ObjectSlotInUse(int slot) { return strnlen(ObjectFileName[slot], NAME_LENGTH) > 3; }
bool ObjectSlotFree(int slot) { return strnlen(ObjectFileName[slot], NAME_LENGTH) < 2; }
