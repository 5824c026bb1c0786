// Feeds arbitrary bytes to the example TGA loader plug-in through its entry points.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/plugin_abi.h"

extern "C" int InitTex(int32_t, const char*, void*, const MrvxDisplay*, void*);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id in the name keeps parallel fuzz processes from sharing one file; the path is
    // built once per process.
    static const std::string path = "/tmp/fuzz_tga_" + std::to_string(getpid()) + ".tga";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::vector<uint32_t> pixels;
    // NewPicture resizes the vector passed as its argument. Its 16384 bound matches the loader's
    // own side limit, and a null return for a bad size reaches the loader's failure path.
    const MrvxDisplay display = {int32_t(sizeof(MrvxDisplay)), [](void* arg, int32_t w, int32_t h) -> uint32_t* {
                                     auto* p = static_cast<std::vector<uint32_t>*>(arg);
                                     if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
                                     p->assign(size_t(w) * h, 0);
                                     return p->data();
                                 }};
    // The result is ignored: only a crash or a sanitizer report counts as a finding.
    InitTex(0, path.c_str(), &pixels, &display, nullptr);
    return 0;
}
