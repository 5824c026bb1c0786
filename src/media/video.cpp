// Video clips drawn as textures, advanced once per rendered frame.
#include "media/media.h"

#include <strings.h>
#include "app/helpers.h"
#include "platform/sys/sys.h"

VideoTextureSlot VideoTextures[VIDEO_SLOTS];

// Clips cannot be decoded yet: every AVI file takes the open-failure path.
int OpenVideoTexture(const std::string& path, int) {
    if (strcasecmp(sys::SplitPath(path).ext.c_str(), ".avi") != 0) return -2;
    ShowMessage(0, "Can not open avi file :%s", path.c_str());
    return -1;
}

// No clip decodes yet, so no slot is ever in use.
void UpdateVideoFrame(int) {}

// No clip is open yet.
void ReleaseUnusedVideoTextures() {}
