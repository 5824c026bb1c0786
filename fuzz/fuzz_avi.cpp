// Feeds arbitrary bytes to the clip reader as an AVI file, opens it, asks for a few frames
// and closes it; any crash, hang or sanitizer report is a bug.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/av/av.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_avi_" + std::to_string(getpid()) + ".avi";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    av::ClipInfo info;
    std::string error;
    av::Clip* clip = av::OpenClip(path, av::Pixels::Rgb565, info, error);
    if (!clip) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (info.width <= 0 || info.height <= 0 || info.length <= 0) __builtin_trap();
    std::vector<uint8_t> frame(size_t(info.width) * info.height * 2);
    for (int n : {0, info.length / 2, info.length - 1, 1}) {
        av::WantFrame(clip, n);
        av::WaitForWantedFrame(clip);
        if (av::CopyFrame(clip, frame.data(), info.width * 2, true) < 0) __builtin_trap();
    }
    av::CloseClip(clip);
    return 0;
}
