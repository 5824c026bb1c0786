// The example texture loader: TGA pictures through stb_image.
#include <stb_image.h>
#include <cstdio>
#include <cstring>
#include "media/plugin_abi.h"

namespace {
constexpr int kMaxSide = 16384;   // the program refuses larger pictures anyway

// The decoder reads past the end of a cut-off file as black; an uncompressed picture must
// hold all its pixels. Compressed ones are checked by the decoder as it goes.
bool WholeFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char h[18];
    bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    if (!ok) return false;
    const int type = h[2];
    if (type != 1 && type != 2 && type != 3) return true;
    const long map = (h[6] << 8 | h[5]) * long((h[7] + 7) / 8);
    const long pixels = long(h[13] << 8 | h[12]) * long(h[15] << 8 | h[14]) * ((h[16] + 7) / 8);
    return size >= 18 + h[0] + (h[1] ? map : 0) + pixels;
}
}

extern "C" {

int Ver() { return 1; }

const char* GetSupportedExtensions() {
    static char list[100];
    std::memset(list, 0, sizeof list);
    std::memcpy(list, ".tga", 4);
    std::memcpy(list + 10, "@", 1);
    return list;
}

int InitTex(int32_t, const char* path, void* argument, const MrvxDisplay* display, void*) {
    if (!path || !display || display->size < int32_t(sizeof(MrvxDisplay)) || !display->NewPicture) return 0;
    int w = 0, h = 0, n = 0;
    // The header first: a hostile size must not reach the decoder's allocation.
    if (!WholeFile(path) || !stbi_info(path, &w, &h, &n) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return 0;
    unsigned char* rgb = stbi_load(path, &w, &h, &n, 3);
    if (!rgb) return 0;
    uint32_t* out = display->NewPicture(argument, w, h);
    if (out)
        for (size_t i = 0; i < size_t(w) * h; ++i)
            out[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    stbi_image_free(rgb);
    return out ? 1 : 0;
}

}  // extern "C"
