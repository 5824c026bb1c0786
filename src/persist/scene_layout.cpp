// The layout of a scene file's body: its blocks in order, at fixed offsets, and where each
// block comes from when saving and goes to when reading.
#include "persist/persist.h"

namespace {

// size is the block's byte count in the body. live gives the source bytes for saving, taken from
// the collected records or from globals. image gives the destination inside a SceneImage for
// reading. Both are null for the reserved block, which is only zeros.
struct BlockDef {
    const char* name;
    uint32_t size;
    bool shifted;
    const void* (*live)(const SceneRecords&);
    void* (*image)(SceneImage&);
};

// Blocks taken from globals ignore r; the cast to void marks that use as intended.
#define LIVE(expr) [](const SceneRecords& r) -> const void* { (void)r; return expr; }
#define IMAGE(field) [](SceneImage& s) -> void* { return &s.field; }

// Order here is order in the file: each block's offset is the sum of the sizes before it.
// Inserting, removing or resizing a block moves every later block and changes where existing files
// are read.
const BlockDef Definitions[] = {
    {"ObjectFileName", sizeof ObjectFileName, false, LIVE(ObjectFileName), IMAGE(ObjectFileName)},
    {"SceneColors", sizeof(SceneColorsRecord), false, LIVE(&r.Colors), IMAGE(Records.Colors)},
    {"FogParams", sizeof(FogParamsRecord), false, LIVE(&r.Fog), IMAGE(Records.Fog)},
    {"ObjectPlacement", sizeof(ObjectPlacementRecord) * SLOT_ROWS, false, LIVE(r.Placement), IMAGE(Records.Placement)},
    {"ObjectSizeSteps", sizeof ObjectSizeSteps, false, LIVE(ObjectSizeSteps), IMAGE(ObjectSizeSteps)},
    {"LightLabel", sizeof LightLabel, false, LIVE(LightLabel), IMAGE(LightLabel)},
    {"LightRecord", sizeof(LightRecord) * SLOT_ROWS, false, LIVE(r.Lights), IMAGE(Records.Lights)},
    {"CameraRecord", sizeof(CameraRecord), false, LIVE(&r.Camera), IMAGE(Records.Camera)},
    {"CameraKeys", sizeof CameraKeys, true, LIVE(CameraKeys), IMAGE(CameraKeys)},
    {"ObjectParams", sizeof ObjectParams, false, LIVE(ObjectParams), IMAGE(ObjectParams)},
    {"ObjectTextureName", sizeof ObjectTextureName, false, LIVE(ObjectTextureName), IMAGE(ObjectTextureName)},
    {"ObjectAlphaTextureName", sizeof ObjectAlphaTextureName, false, LIVE(ObjectAlphaTextureName),
     IMAGE(ObjectAlphaTextureName)},
    {"MusicFileName", sizeof MusicFileName, false, LIVE(MusicFileName), IMAGE(MusicFileName)},
    {"MusicSettings", sizeof MusicSettings, false, LIVE(&MusicSettings), IMAGE(MusicSettings)},
    {"SceneSettings", sizeof SceneSettings, false, LIVE(&SceneSettings), IMAGE(SceneSettings)},
    {"MaterialRecord", sizeof(MaterialRecord) * SLOT_ROWS, false, LIVE(r.Materials), IMAGE(Records.Materials)},
    {"ObjectTrack", sizeof ObjectTrack, true, LIVE(ObjectTrack), IMAGE(ObjectTrack)},
    {"LightTrack", sizeof LightTrack, true, LIVE(LightTrack), IMAGE(LightTrack)},
    {"LightKeys", sizeof LightKeys, true, LIVE(LightKeys), IMAGE(LightKeys)},
    {"ObjectKeys", sizeof ObjectKeys, true, LIVE(ObjectKeys), IMAGE(ObjectKeys)},
    {"ObjectTextureSource", sizeof ObjectTextureSource, false, LIVE(ObjectTextureSource), IMAGE(ObjectTextureSource)},
    {"PluginTable", sizeof PluginTable, false, LIVE(&PluginTable), IMAGE(PluginTable)},
    {"ObjectLight", sizeof ObjectLight, false, LIVE(ObjectLight), IMAGE(ObjectLight)},
    {"Reserved", 120, false, nullptr, nullptr},
};

#undef LIVE
#undef IMAGE

}  // namespace

// The list is built once, on the first call, from the definitions. It ends with a FogKeys entry
// one FogKey in size, whose offset is where the variable run of fog keys begins in every body.
const std::vector<BodyBlock>& SceneBodyBlocks() {
    static const std::vector<BodyBlock> blocks = [] {
        std::vector<BodyBlock> list;
        uint32_t offset = 0;
        for (const BlockDef& d : Definitions) {
            list.push_back({d.name, offset, d.size, d.shifted, d.live, d.image});
            offset += d.size;
        }
        list.push_back({"FogKeys", offset, sizeof(FogKey), false, nullptr, nullptr});
        return list;
    }();
    return blocks;
}

// Fog keys come after a fixed base, one FogKey each: a count of 3 gives SCENE_BODY_BASE plus three
// times sizeof(FogKey).
uint32_t BodyLength(int fog_key_count) { return SCENE_BODY_BASE + uint32_t(sizeof(FogKey)) * fog_key_count; }
