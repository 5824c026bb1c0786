#include "media/media.h"

// No clip is open yet.
void ReleaseUnusedVideoTextures() {}
