#include "media/media.h"

#include "app/helpers.h"

// No plug-in library can be loaded yet, so every set-up ends where a failed load does.
int RunPlugin(int, const std::string& name, int, int) {
    ShowMessage(0, "Error in loading plugin '%s'", name.c_str());
    return -1;
}
