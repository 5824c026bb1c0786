// Reading a scene file into an image of everything it holds.
#include <algorithm>
#include <cstring>
#include "persist/persist.h"
#include "platform/sys/sys.h"

static void Get(const std::vector<uint8_t>& body, const char* name, void* data) {
    const BodyBlock& b = Block(name);
    std::memcpy(data, body.data() + b.offset, b.size);
}

static void GetShifted(const std::vector<uint8_t>& body, const char* name, void* data) {
    const BodyBlock& b = Block(name);
    std::memset(data, 0, b.size);
    std::memcpy(data, body.data() + b.offset + SHIFTED_BLOCK_OFFSET, b.size - SHIFTED_BLOCK_OFFSET);
}

bool DecodeSceneImage(const uint8_t* data, size_t size, SceneImage& out, std::string& error) {
    if (size < SCENE_HEADER_SIZE + 1) {
        error = "not a scene file: it is too short";
        return false;
    }
    std::memcpy(&out.Header, data, sizeof out.Header);
    if (std::memcmp(out.Header.Title, SCENE_TITLE, 3) != 0) {
        error = "not a scene file";
        return false;
    }
    if (!(out.Header.Version <= 0.9f)) {
        error = "the scene file is newer than this version";
        return false;
    }
    const bool old = double(out.Header.Version) <= 0.89;
    const uint32_t length = out.Header.BodyLength;
    if (length > EXPAND_LIMIT || length < (old ? SCENE_BODY_OLD : SCENE_BODY_BASE) ||
        (!old && (length - SCENE_BODY_BASE) % sizeof(FogKey) != 0)) {
        error = "the scene file's header is damaged (body length " + std::to_string(length) + ")";
        return false;
    }
    std::vector<uint8_t> body;
    if (!ExpandZeroRuns(data + SCENE_HEADER_SIZE, size - SCENE_HEADER_SIZE, body, error)) return false;
    out.BodyBytes = uint32_t(body.size());
    // A short body reads as zeros beyond its end.
    body.resize(std::max<size_t>(body.size(), length), 0);

    Get(body, "ObjectFileName", out.ObjectFileName);
    Get(body, "SceneColors", &out.Records.Colors);
    Get(body, "FogParams", &out.Records.Fog);
    Get(body, "ObjectPlacement", out.Records.Placement);
    Get(body, "ObjectSizeSteps", out.ObjectSizeSteps);
    Get(body, "LightLabel", out.LightLabel);
    Get(body, "LightRecord", out.Records.Lights);
    Get(body, "CameraRecord", &out.Records.Camera);
    GetShifted(body, "CameraKeys", out.CameraKeys);
    Get(body, "ObjectParams", out.ObjectParams);
    Get(body, "ObjectTextureName", out.ObjectTextureName);
    Get(body, "ObjectAlphaTextureName", out.ObjectAlphaTextureName);
    Get(body, "MusicFileName", out.MusicFileName);
    Get(body, "MusicSettings", &out.MusicSettings);
    Get(body, "SceneSettings", &out.SceneSettings);
    Get(body, "MaterialRecord", out.Records.Materials);
    GetShifted(body, "ObjectTrack", out.ObjectTrack);
    GetShifted(body, "LightTrack", out.LightTrack);
    GetShifted(body, "LightKeys", out.LightKeys);
    GetShifted(body, "ObjectKeys", out.ObjectKeys);
    Get(body, "ObjectTextureSource", out.ObjectTextureSource);
    Get(body, "PluginTable", &out.PluginTable);
    out.FogKeys.clear();
    if (old) {
        std::memset(out.ObjectLight, 0, sizeof out.ObjectLight);
        return true;
    }
    Get(body, "ObjectLight", out.ObjectLight);
    const float stored = out.SceneSettings.FogKeyCount;
    const uint32_t room = (length - SCENE_BODY_BASE) / sizeof(FogKey);
    if (!(stored >= 0 && stored <= float(room))) {
        error = "the scene file's fog keys do not fit its body";
        return false;
    }
    out.FogKeys.resize(size_t(stored));
    const uint32_t tail = Block("FogKeys").offset;
    for (size_t k = 0; k < out.FogKeys.size(); ++k)
        std::memcpy(&out.FogKeys[k], body.data() + tail + sizeof(FogKey) * k, sizeof(FogKey));
    return true;
}

bool ReadSceneImage(const std::string& path, SceneImage& out, std::string& error) {
    std::vector<uint8_t> data;
    // The stream never needs more than the body it expands to, plus its markers.
    if (!sys::ReadFileBytes(path, data, 0, 64u << 20)) {
        error = "cannot open " + path;
        return false;
    }
    return DecodeSceneImage(data.data(), data.size(), out, error);
}
