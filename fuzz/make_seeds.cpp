// Writes the fuzz seeds in fuzz/seeds/{bmp,ppm,scn}: small files that together use every
// feature of each format the readers know. Build and run from the project root (see
// README.md); the seeds are committed, this only remakes them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "persist/persist.h"
#include "support/bmp_layout.h"

int ShowMessage(int, const char*, ...) { return 0; }

namespace {

using bmp_layout::Bytes;
using bmp_layout::Put16;
using bmp_layout::Put32;
using Bmp = bmp_layout::BmpLayout;

void Save(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void Save(const std::string& path, const std::string& s) { Save(path, Bytes(s.begin(), s.end())); }

// ---- BMP -------------------------------------------------------------------------------------

void BmpSeeds(const std::string& dir) {
    const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    {   // core header, 1 bit, rows padded
        Bmp s;
        s.info_size = 12, s.width = 9, s.height = 2, s.bits = 1, s.palette = {0x102030, 0xFFFF00};
        s.data = {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0};
        Save(dir + "/core_1bit.bmp", s.Build());
    }
    {   // core header, 8 bits
        Bmp s;
        s.info_size = 12, s.width = 3, s.height = 2, s.bits = 8, s.palette = pal;
        s.data = {1, 2, 3, 0, 4, 5, 0, 0};
        Save(dir + "/core_8bit.bmp", s.Build());
    }
    {   // 4 bits, odd width, short palette that says so
        Bmp s;
        s.width = 5, s.height = 2, s.bits = 4, s.palette = {0, 0xFF0000, 0x00FF00, 0x0000FF}, s.colors_used = 4;
        s.data = {0x12, 0x30, 0x10, 0, 0x32, 0x10, 0x20, 0};
        Save(dir + "/info_4bit.bmp", s.Build());
    }
    {   // 8 bits top-down with an index past the palette
        Bmp s;
        s.width = 2, s.height = -2, s.bits = 8, s.palette = {0xFFFFFF, 0xFF0000, 0x102030}, s.colors_used = 3;
        s.data = {2, 1, 0, 0, 0, 200, 0, 0};
        Save(dir + "/topdown_8bit.bmp", s.Build());
    }
    {   // 16 bits 5-5-5 without masks
        Bmp s;
        s.width = 2, s.height = 2, s.bits = 16;
        s.data = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F};
        Save(dir + "/rgb555.bmp", s.Build());
    }
    {   // 16 bits 5-6-5 bit fields after a plain info header
        Bmp s;
        s.width = 2, s.height = 1, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
        s.data = {0x00, 0xF8, 0xE0, 0x07};
        Save(dir + "/bitfields_565.bmp", s.Build());
    }
    {   // v4 header, 32-bit bit fields
        Bmp s;
        s.info_size = 108, s.width = 2, s.height = 1, s.bits = 32, s.compression = 3;
        s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        s.data = {0x10, 0x20, 0x30, 0x80, 0xFF, 0x00, 0x00, 0xFF};
        Save(dir + "/v4_32bit.bmp", s.Build());
    }
    {   // v5 header, 24 bits top-down, last row without padding
        Bmp s;
        s.info_size = 124, s.width = 1, s.height = -2, s.bits = 24;
        s.data = {0, 0, 0xFF, 0, 0xFF, 0, 0};
        Save(dir + "/v5_24bit_topdown.bmp", s.Build());
    }
    {   // 52-byte header, 16-bit 4-4-4 masks
        Bmp s;
        s.info_size = 52, s.width = 1, s.height = 1, s.bits = 16, s.compression = 3;
        s.masks = {0x0F00, 0x00F0, 0x000F};
        s.data = {0xF0, 0x0F, 0, 0};
        Save(dir + "/v2_444.bmp", s.Build());
    }
    {   // RLE8: encoded, absolute odd run with pad, end of line, delta, run past the edge
        Bmp s;
        s.width = 6, s.height = 4, s.bits = 8, s.compression = 1, s.palette = pal;
        s.data = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 9, 4, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1};
        Save(dir + "/rle8.bmp", s.Build());
    }
    {   // RLE4: nibble runs, absolute run across the edge, delta beyond the top, no end marker
        Bmp s;
        s.width = 5, s.height = 3, s.bits = 4, s.compression = 2, s.palette = {0, 0xFF0000, 0x00FF00, 0x0000FF};
        s.data = {5, 0x12, 0, 0, 0, 7, 0x31, 0x20, 0x13, 0x20, 9, 0x33, 0, 2, 1, 5};
        Save(dir + "/rle4.bmp", s.Build());
    }
    {   // RLE8 with many long runs on a narrow picture, then end of bitmap
        Bmp s;
        s.width = 2, s.height = 2, s.bits = 8, s.compression = 1, s.palette = pal;
        for (int i = 0; i < 16; ++i) s.data.insert(s.data.end(), {255, uint8_t(i % 6)});
        s.data.insert(s.data.end(), {0, 0, 0, 255});
        for (int i = 0; i < 256; ++i) s.data.push_back(uint8_t(i % 6));
        s.data.insert(s.data.end(), {0, 1});
        Save(dir + "/rle8_long_runs.bmp", s.Build());
    }
}

// ---- PPM -------------------------------------------------------------------------------------

void PpmSeeds(const std::string& dir) {
    Save(dir + "/p6_8bit.ppm", std::string("P6\n2 2\n255\n") + std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30", 12));
    Save(dir + "/p6_16bit.ppm", std::string("P6 1 2 65535\n") + std::string("\xFF\xFF\x00\x00\x80\x00\x01\x00\x00\x01\xFF\xFE", 12));
    Save(dir + "/p6_comments.ppm", std::string("P6 # size next\n2 # width\n1\n# maxval\n300\r") + std::string(12, '\x7F'));
    Save(dir + "/p3_comments.ppm", "P3\n# a comment\n3 1 # inline\n15\n0 1 2\t3 4 5\r\n15 15 15 # end\n");
    Save(dir + "/p3_tabs.ppm", "P3\t2\v1\f255\r10 20 30  40 50 60");
}

// ---- scene files -----------------------------------------------------------------------------

uint32_t BlockOffset(const char* name) {
    for (const BodyBlock& b : SceneBodyBlocks())
        if (!std::strcmp(b.name, name)) return b.offset;
    std::fprintf(stderr, "no block %s\n", name);
    std::exit(1);
}

Bytes Header(float version, uint32_t body_length) {
    SceneHeader h{};
    std::memcpy(h.Title, SCENE_TITLE, sizeof SCENE_TITLE - 1);   // as the writer: the rest stays zero
    h.Version = version;
    h.ObjectBytes = 1234;
    h.BodyLength = body_length;
    Bytes b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

Bytes Scene(float version, int fog_keys, const Bytes& body) {
    const uint32_t length = version <= 0.89f ? SCENE_BODY_OLD : BodyLength(fog_keys);
    Bytes file = Header(version, length);
    Bytes stream = CompressZeroRuns(body.data(), body.size());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// A body with a little in every block: names, numbers, and bytes that spell markers.
Bytes Body(int fog_keys) {
    Bytes body(BodyLength(fog_keys), 0);
    for (const BodyBlock& b : SceneBodyBlocks()) {
        const char text[] = "C:\\scenes\\ABS.x";
        if (b.offset + sizeof text <= body.size()) std::memcpy(body.data() + b.offset + 4, text, sizeof text - 4);
    }
    const float count = float(fog_keys);
    std::memcpy(body.data() + BlockOffset("SceneSettings") + offsetof(SceneSettingsRecord, FogKeyCount), &count, 4);
    for (int k = 0; k < fog_keys; ++k) {
        const float key[2] = {float(k * 10), 0.5f};
        std::memcpy(body.data() + BlockOffset("FogKeys") + sizeof(FogKey) * k, key, sizeof key);
    }
    return body;
}

void SceneSeeds(const std::string& dir) {
    Save(dir + "/plain.scn", Scene(0.9f, 0, Body(0)));
    Save(dir + "/fog_keys.scn", Scene(0.9f, 3, Body(3)));
    Bytes old = Body(0);
    old.resize(SCENE_BODY_OLD);
    Save(dir + "/old_089.scn", Scene(0.85f, 0, old));
    // Hand-made stream: long "SBA" runs, empty runs between marker-like bytes, a body that
    // ends short (read as zeros) and the trailer.
    Bytes file = Header(0.9f, BodyLength(1));
    const Bytes stream = {'A', 'B', 'S', 0, 0, 'A', 'B', 'A', 'B', 'S', 0x10, 0x00, 'S', 'B', 'A', 0x00, 0x00, 0x01,
                          'S', 'B', 'S', 'A', 'B', 'A', 0x40, 0x00, 0x00, 'x', 'A', 'B', 'S', 0xF0, 0xFF, 0x42};
    file.insert(file.end(), stream.begin(), stream.end());
    Save(dir + "/markers.scn", file);
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    for (const char* d : {"fuzz/seeds/bmp", "fuzz/seeds/ppm", "fuzz/seeds/scn"}) fs::create_directories(d);
    BmpSeeds("fuzz/seeds/bmp");
    PpmSeeds("fuzz/seeds/ppm");
    SceneSeeds("fuzz/seeds/scn");
    return 0;
}
