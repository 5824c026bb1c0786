// Loading a scene file back into the live scene.
#include <cstring>
#include <memory>
#include "anim/anim.h"
#include "app/helpers.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"

int Loading = 0;

// The file is read and checked; rebuilding its objects, lights and keys comes with the
// rest of scene loading.
void LoadScene(RenderContext*, const std::string& path) {
    Playing = 0;
    PlaybackMode = 0;
    ResetScene();
    SceneModified = 0;
    SceneFilePath = path;
    Loading = 1;
    dd::FlipToGdiSurface();
    auto image = std::make_unique<SceneImage>();
    std::vector<uint8_t> data;
    std::string error;
    SceneHeader header{};
    if (!sys::ReadFileBytes(path, data, SCENE_FILE_LIMIT, error)) ShowMessage(0, "Can not Load Selected Scene !!");
    else if (data.size() < sizeof header || std::memcmp(data.data(), SCENE_TITLE, 3) != 0)
        ShowMessage(0, "Invalid scene file !!");
    else if (std::memcpy(&header, data.data(), sizeof header), header.Version > 0.9f)
        ShowMessage(0, "Scene file is newer than your version of Morvalendrix! Visit our site to download upgrades.");
    else if (!DecodeSceneImage(data.data(), data.size(), *image, error))
        ShowMessage(0, "Invalid scene file !!");
    Loading = 0;
}
