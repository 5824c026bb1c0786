// A small BMP file described field by field, for tests and fuzz seeds that need pictures
// the readers must take or refuse.
#pragma once
#include <cstdint>
#include <vector>

namespace bmp_layout {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Description of a small BMP file; Build() writes the headers around the given data.
struct BmpLayout {
    uint32_t info_size = 40;
    int32_t width = 0, height = 0;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;   // 0x00RRGGBB
    std::vector<uint32_t> masks;     // written after a 40-byte header or inside larger ones
    uint32_t colors_used = 0;
    Bytes data;                      // rows as stored, bottom-up unless height < 0

    Bytes Build() const {
        Bytes info;
        Put32(info, info_size);
        if (info_size == 12) {
            Put16(info, uint16_t(width));
            Put16(info, uint16_t(height));
            Put16(info, 1);
            Put16(info, bits);
        } else {
            Put32(info, uint32_t(width));
            Put32(info, uint32_t(height));
            Put16(info, 1);
            Put16(info, bits);
            Put32(info, compression);
            Put32(info, uint32_t(data.size()));
            Put32(info, 2835);
            Put32(info, 2835);
            Put32(info, colors_used);
            Put32(info, 0);
            if (info_size > 40)
                for (size_t i = 0; i < 4; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
            info.resize(info_size, 0);
            if (info_size == 40)
                for (uint32_t m : masks) Put32(info, m);
        }
        for (uint32_t c : palette) {
            info.push_back(uint8_t(c));
            info.push_back(uint8_t(c >> 8));
            info.push_back(uint8_t(c >> 16));
            if (info_size != 12) info.push_back(0);
        }
        Bytes file = {'B', 'M'};
        Put32(file, uint32_t(14 + info.size() + data.size()));
        Put32(file, 0);
        Put32(file, uint32_t(14 + info.size()));
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
};

}  // namespace bmp_layout
