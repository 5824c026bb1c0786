// Reading a scene file into an image of everything it holds.
#include <algorithm>
#include <cstring>
#include "persist/persist.h"
#include "platform/sys/sys.h"

bool DecodeSceneImage(const uint8_t* data, size_t size, SceneImage& out, std::string& error) {
    if (size < 3 || std::memcmp(data, SCENE_TITLE, 3) != 0) {
        error = "not a scene file";
        return false;
    }
    if (size < SCENE_HEADER_SIZE + 1) {
        error = size == SCENE_HEADER_SIZE ? "it ends after its header" : "it ends inside its header";
        return false;
    }
    std::memcpy(&out.Header, data, sizeof out.Header);
    if (!(out.Header.Version <= 0.9f)) {
        error = "the scene file is newer than this version";
        return false;
    }
    const bool old = double(out.Header.Version) <= 0.89;
    const uint32_t length = out.Header.BodyLength;
    if (length > EXPAND_LIMIT || length < (old ? SCENE_BODY_OLD : SCENE_BODY_BASE) ||
        (!old && (length - SCENE_BODY_BASE) % sizeof(FogKey) != 0)) {
        error = "its header gives a body of " + std::to_string(length) + " bytes, which no scene has";
        return false;
    }
    std::vector<uint8_t> body;
    if (!ExpandZeroRuns(data + SCENE_HEADER_SIZE, size - SCENE_HEADER_SIZE, body, error)) return false;
    out.BodyBytes = uint32_t(body.size());
    // Every writer stores the whole body; fewer bytes mean a cut or damaged file, and half a
    // scene is never loaded.
    if (body.size() < length) {
        error = "its data expands to " + std::to_string(body.size()) + " of the " + std::to_string(length) +
                " bytes its header gives";
        return false;
    }
    // Files of version 0.89 and older stop after the plug-in table; the rest reads as zeros.
    body.resize(std::max<size_t>(body.size(), SCENE_BODY_BASE), 0);

    for (const BodyBlock& b : SceneBodyBlocks()) {
        if (!b.image) continue;
        uint8_t* to = static_cast<uint8_t*>(b.image(out));
        // Files of version 0.89 and older end after the plug-in table.
        if (old && b.offset >= SCENE_BODY_OLD) {
            std::memset(to, 0, b.size);
            continue;
        }
        const uint32_t skip = b.shifted ? SHIFTED_BLOCK_OFFSET : 0;
        std::memcpy(to, body.data() + b.offset + skip, b.size - skip);
        std::memset(to + b.size - skip, 0, skip);
    }
    out.FogKeys.clear();
    if (old) return true;
    const float stored = out.SceneSettings.FogKeyCount;
    const uint32_t room = (length - SCENE_BODY_BASE) / sizeof(FogKey);
    if (!(stored >= 0 && stored <= float(room))) {
        error = "its fog keys do not fit its body";
        return false;
    }
    out.FogKeys.resize(size_t(stored));
    const uint32_t tail = SceneBodyBlocks().back().offset;
    for (size_t k = 0; k < out.FogKeys.size(); ++k)
        std::memcpy(&out.FogKeys[k], body.data() + tail + sizeof(FogKey) * k, sizeof(FogKey));
    return true;
}

bool ReadSceneImage(const std::string& path, SceneImage& out, std::string& error) {
    std::vector<uint8_t> data;
    if (!sys::ReadFileBytes(path, data, SCENE_FILE_LIMIT, error)) return false;
    return DecodeSceneImage(data.data(), data.size(), out, error);
}
