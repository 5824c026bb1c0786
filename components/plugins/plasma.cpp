// The example generated-texture plug-in: an animated plasma in one of four colour schemes,
// laid over the object's own picture when it has one. "Config" steps to the next scheme.
#include <cmath>
#include <cstring>
#include "media/plugin_abi.h"

namespace {

constexpr uint32_t kMagic = 0x504C4153;   // "PLAS": settings this plug-in made; also its id
constexpr int32_t kDefaultSize = 128;

struct Settings {
    uint32_t magic;
    int32_t scheme;   // 0..3
    int32_t speed;    // percent of the normal pace
    int32_t size;     // texture side without a picture
};

uint8_t Channel(double v) { return uint8_t(std::lround(127.5 + 127.5 * std::sin(v))); }

// Colour of plasma phase p (0..1) in a scheme.
uint32_t SchemeColor(int scheme, double p) {
    const double a = p * 2 * M_PI;
    uint8_t r, g, b;
    switch (scheme) {
    case 1: r = Channel(a), g = Channel(a + 2.1), b = Channel(a + 4.2); break;               // rainbow
    case 2: r = Channel(a * 2), g = uint8_t(Channel(a * 2) / 3), b = 0; break;               // fire
    case 3: r = uint8_t(Channel(a) / 4), g = Channel(a * 2 + 1), b = Channel(a * 3); break;  // sea
    default: r = Channel(a), g = Channel(a * 2 + 1), b = Channel(a * 3 + 2); break;          // classic
    }
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

bool ReadSettings(const void* data, int32_t size, Settings& s) {
    if (!data || size < int32_t(sizeof(Settings))) return false;
    std::memcpy(&s, data, sizeof s);
    if (s.magic != kMagic || s.scheme < 0 || s.scheme > 3 || s.size <= 0 || s.size > 1024) s = {kMagic, 0, 100, kDefaultSize};
    return true;
}

}  // namespace

extern "C" {

int Ver() { return 1; }

int GetPlugDataSize() { return int(sizeof(Settings)); }

int InitPlug(void*, MrvxPluginRecord* record, void* data, int32_t size, int32_t mode) {
    Settings s;
    if (!record || !ReadSettings(data, size, s)) return 0;
    if (mode == 2) s.scheme = (s.scheme + 1) % 4;
    record->width = record->height = s.size;
    record->back_image = record->texture_name[0] ? 1 : 0;
    record->plugin_id = int32_t(kMagic);
    std::memcpy(data, &s, sizeof s);
    return 1;
}

int RenderPlug(MrvxPluginRecord* record, void* data, int32_t size, uint32_t* pixels, int32_t pitch,
               const uint32_t* back, int32_t back_pitch, uint32_t time_ms) {
    Settings s;
    if (!record || !pixels || !ReadSettings(data, size, s)) return 0;
    const int w = record->width, h = record->height;
    const double t = double(time_ms % 3600000u) * s.speed / 100000.0;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch);
        const uint32_t* under = back ? reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(back) + size_t(y) * back_pitch) : nullptr;
        for (int x = 0; x < w; ++x) {
            const double u = x * 64.0 / w, v = y * 64.0 / h;
            const double d = std::sqrt((u - 32) * (u - 32) + (v - 32) * (v - 32));
            const double sum = std::sin(u * 0.2 + t) + std::sin(v * 0.15 - t * 1.3) + std::sin((u + v) * 0.1 + t * 0.7) +
                               std::sin(d * 0.3 - t);
            uint32_t c = SchemeColor(s.scheme, (sum + 4) / 8);
            if (under) {
                // Half plasma, half picture.
                const uint32_t p = under[x];
                c = 0xFF000000u | ((c >> 1 & 0x7F7F7F) + (p >> 1 & 0x7F7F7F));
            }
            row[x] = c;
        }
    }
    return 1;
}

}  // extern "C"
