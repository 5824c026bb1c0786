// The table of video clips drawn as textures, advanced once per rendered frame.
#include "media/media.h"

VideoTextureSlot VideoTextures[VIDEO_SLOTS];

// No clip decodes yet, so no slot is ever in use.
void UpdateVideoFrame(int) {}
