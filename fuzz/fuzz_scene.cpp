// Scene files: header checks and the zero-run expansion on any input.
#include <memory>
#include "persist/persist.h"

// The reader reports one kind of marker with a message; a fuzz run has nobody to show it.
int ShowMessage(int, const char*, ...) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto image = std::make_unique<SceneImage>();
    std::string error;
    DecodeSceneImage(data, size, *image, error);
    std::vector<uint8_t> body;
    ExpandZeroRuns(data, size, body, error);
    if (body.size() > EXPAND_LIMIT) __builtin_trap();
    return 0;
}
