// Pictures in any format a texture may come in, and the size cap every reader applies.
// PNG, JPEG and TGA go through stb_image from Debian's libstb, which already holds the
// implementation (so no STB_IMAGE_IMPLEMENTATION here).
#include "platform/display/display.h"
#include "platform/sys/sys.h"

#include <stb_image.h>
#include <strings.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace dd {

namespace {

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool IsPng(const uint8_t* d, size_t n) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(d, kSignature, 8) == 0;
}

bool IsJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// TGA has no signature; its header is checked as far as stb_image would, so that stb_image
// never takes the file for one of the other formats it knows (GIF, PSD, HDR and more).
bool IsTga(const uint8_t* d, size_t n) {
    if (n < 18) return false;
    const uint8_t map_type = d[1], type = d[2], bits = d[16];
    if (map_type > 1) return false;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// stb_image fills what an uncompressed TGA lacks with zeros; a cut file is refused instead.
bool TgaCutShort(const uint8_t* d, size_t n) {
    const uint8_t type = d[2];
    if (type != 1 && type != 2 && type != 3) return false;   // run-length data has no fixed size
    const uint64_t map_entries = d[1] ? uint64_t(d[5] | d[6] << 8) : 0;
    const uint64_t map_bytes = map_entries * ((d[7] + 7u) / 8u);
    const uint64_t w = d[12] | d[13] << 8, h = d[14] | d[15] << 8;
    const uint64_t need = 18 + uint64_t(d[0]) + map_bytes + w * h * ((d[16] + 7u) / 8u);
    return n < need;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// The format a file's first bytes name: "BMP", "PPM", "PNG", "JPEG", "TGA" or null.
const char* KindOf(const uint8_t* d, size_t n, const std::string& ext) {
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return "BMP";
    if (n >= 1 && d[0] == 'P') return "PPM";
    if (IsPng(d, n)) return "PNG";
    if (IsJpeg(d, n)) return "JPEG";
    if (!strcasecmp(ext.c_str(), ".tga")) return "TGA";
    return nullptr;
}

}  // namespace

bool CheckPictureSize(const char* kind, int64_t width, int64_t height, std::string& error) {
    if (width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
        uint64_t(width) * uint64_t(height) <= kMaxPicturePixels)
        return true;
    return Fail(error, std::string(kind) + " picture " + std::to_string(width) + " x " + std::to_string(height) +
                           " is too large (at most " + std::to_string(kMaxPictureSide) + " x " +
                           std::to_string(kMaxPictureSide) + " pixels)");
}

bool DecodePacked(const uint8_t* data, size_t size, const char* kind, Picture& out, std::string& error) {
    out = Picture{};
    const std::string k = kind;
    const bool fits = k == "PNG" ? IsPng(data, size) : k == "JPEG" ? IsJpeg(data, size) : k == "TGA" && IsTga(data, size);
    if (!data || !fits) return Fail(error, "not a " + k + " file");
    if (size > size_t(INT_MAX)) return Fail(error, k + " file is too large");
    int w = 0, h = 0, channels = 0;
    // The header alone first, so a hostile size is refused before stb_image allocates.
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels))
        return Fail(error, k + " file is damaged (" + stbi_failure_reason() + ")");
    if (!CheckPictureSize(kind, w, h, error)) return false;
    if (k == "TGA" && TgaCutShort(data, size)) return Fail(error, "TGA file is cut short");
    int lw = 0, lh = 0;
    std::unique_ptr<stbi_uc, StbFree> rgb(stbi_load_from_memory(data, int(size), &lw, &lh, &channels, 3));
    if (!rgb) return Fail(error, k + " file is damaged (" + stbi_failure_reason() + ")");
    if (lw != w || lh != h) return Fail(error, k + " file is damaged (its size changes)");
    try {
        out.pixels.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        out = Picture{};
        return Fail(error, k + " picture is too large");
    }
    out.width = w;
    out.height = h;
    out.source_bits = 8 * channels;
    const stbi_uc* p = rgb.get();
    for (uint32_t& px : out.pixels) {
        px = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        p += 3;
    }
    return true;
}

bool ReadPicture(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    // The first bytes choose the reader, and with it how large the file may be.
    std::vector<uint8_t> head;
    if (!sys::ReadFileBytes(path, head, 18, error, sys::Oversize::ReadPrefix)) return false;
    const char* kind = KindOf(head.data(), head.size(), sys::SplitPath(path).ext);
    if (!kind) return Fail(error, "not a picture this program reads (BMP, PPM, PNG, JPEG or TGA)");
    if (!std::strcmp(kind, "BMP")) return ReadBmp(path, out, error);
    if (!std::strcmp(kind, "PPM")) return ReadPpm(path, out, error);
    std::vector<uint8_t> bytes;
    if (!sys::ReadFileBytes(path, bytes, kMaxPackedPictureFileBytes, error)) return false;
    return DecodePacked(bytes.data(), bytes.size(), kind, out, error);
}

}  // namespace dd
