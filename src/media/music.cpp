#include "media/media.h"

// Nothing plays yet, so there is nothing to stop.
void StopMusic() {}
