// The layout of a scene file's body: its blocks in order, at fixed offsets.
#include <cstdlib>
#include <cstring>
#include "persist/persist.h"

const std::vector<BodyBlock>& SceneBodyBlocks() {
    static const std::vector<BodyBlock> blocks = [] {
        const std::pair<const char*, uint32_t> sizes[] = {
            {"ObjectFileName", sizeof ObjectFileName},
            {"SceneColors", sizeof(SceneColorsRecord)},
            {"FogParams", sizeof(FogParamsRecord)},
            {"ObjectPlacement", sizeof(ObjectPlacementRecord) * SLOT_ROWS},
            {"ObjectSizeSteps", sizeof ObjectSizeSteps},
            {"LightLabel", sizeof LightLabel},
            {"LightRecord", sizeof(LightRecord) * SLOT_ROWS},
            {"CameraRecord", sizeof(CameraRecord)},
            {"CameraKeys", sizeof CameraKeys},
            {"ObjectParams", sizeof ObjectParams},
            {"ObjectTextureName", sizeof ObjectTextureName},
            {"ObjectAlphaTextureName", sizeof ObjectAlphaTextureName},
            {"MusicFileName", sizeof MusicFileName},
            {"MusicSettings", sizeof MusicSettings},
            {"SceneSettings", sizeof SceneSettings},
            {"MaterialRecord", sizeof(MaterialRecord) * SLOT_ROWS},
            {"ObjectTrack", sizeof ObjectTrack},
            {"LightTrack", sizeof LightTrack},
            {"LightKeys", sizeof LightKeys},
            {"ObjectKeys", sizeof ObjectKeys},
            {"ObjectTextureSource", sizeof ObjectTextureSource},
            {"PluginTable", sizeof PluginTable},
            {"ObjectLight", sizeof ObjectLight},
            {"Reserved", 120},
        };
        std::vector<BodyBlock> list;
        uint32_t offset = 0;
        for (auto [name, size] : sizes) {
            list.push_back({name, offset, size});
            offset += size;
        }
        list.push_back({"FogKeys", offset, sizeof(FogKey)});
        return list;
    }();
    return blocks;
}

const BodyBlock& Block(const char* name) {
    for (const BodyBlock& b : SceneBodyBlocks())
        if (std::strcmp(b.name, name) == 0) return b;
    std::abort();   // a name that is not in the layout is a programming error
}

uint32_t BodyLength(int fog_key_count) { return SCENE_BODY_BASE + uint32_t(sizeof(FogKey)) * fog_key_count; }

