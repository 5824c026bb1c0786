// Feeds arbitrary bytes to the BMP reader; any crash or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/display/display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dd::Picture picture;
    std::string error;
    if (dd::DecodeBmp(data, size, picture, error)) {
        // A decoded picture must be complete.
        if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) __builtin_trap();
        // Runs store no more than the picture holds, however long the file says they are.
        if (dd::LastBmpRunPixels() > picture.pixels.size()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
