#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/display/display.h"
#include "support/bmp_layout.h"

namespace {

using bmp_layout::BmpLayout;
using bmp_layout::Bytes;
using bmp_layout::Put16;
using bmp_layout::Put32;

// Pictures hold 0x00BBGGRR.
uint32_t Rgb(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

dd::Picture Decode(const Bytes& file) {
    dd::Picture p;
    std::string error;
    EXPECT_TRUE(dd::DecodeBmp(file.data(), file.size(), p, error)) << error;
    return p;
}

void ExpectPixels(const dd::Picture& p, int w, int h, const std::vector<uint32_t>& rgb_top_first) {
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    ASSERT_EQ(p.pixels.size(), rgb_top_first.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(p.At(x, y), Rgb(rgb_top_first[size_t(y) * w + x])) << x << "," << y;
}

const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0, Y = 0xFFFF00,
               C = 0x102030;

struct DepthCase {
    const char* name;
    BmpLayout layout;
    int w, h;
    std::vector<uint32_t> expected;   // 0xRRGGBB, top row first
};

std::vector<DepthCase> DepthCases() {
    std::vector<DepthCase> cases;
    {   // 1 bit, 3 wide: one byte + 3 padding per row
        BmpLayout s;
        s.width = 3, s.height = 2, s.bits = 1, s.palette = {C, Y};
        s.data = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0};
        cases.push_back({"1 bit", s, 3, 2, {C, Y, C, Y, C, Y}});
    }
    {   // 4 bits, odd width; the palette is shorter than 16 and says so
        BmpLayout s;
        s.width = 3, s.height = 2, s.bits = 4, s.palette = {K, R, G, B}, s.colors_used = 4;
        s.data = {0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0};
        cases.push_back({"4 bits", s, 3, 2, {B, G, R, R, G, B}});
    }
    {   // 8 bits with an index past the palette, which shows black
        BmpLayout s;
        s.width = 2, s.height = 2, s.bits = 8, s.palette = {W, R, C}, s.colors_used = 3;
        s.data = {2, 1, 0, 0, 0, 200, 0, 0};
        cases.push_back({"8 bits", s, 2, 2, {W, K, C, R}});
    }
    {   // 16 bits default 5-5-5
        BmpLayout s;
        s.width = 2, s.height = 1, s.bits = 16;
        s.data = {0x00, 0x7C, 0x1F, 0x00};   // 0x7C00 red, 0x001F blue
        cases.push_back({"16 bits 555", s, 2, 1, {R, B}});
    }
    {   // 16 bits 5-6-5 through masks after a 40-byte header
        BmpLayout s;
        s.width = 3, s.height = 1, s.bits = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
        s.data = {0xE0, 0x07, 0x00, 0xF8, 0x10, 0x84, 0, 0};   // green, red, 0x8410
        // 0x8410: red 16/31, green 32/63, blue 16/31, scaled to 8 bits with rounding.
        cases.push_back({"16 bits 565", s, 3, 1, {G, R, 0x848284}});
    }
    {   // 16 bits 5-6-5 with masks inside a v5 header
        BmpLayout s;
        s.info_size = 124, s.width = 1, s.height = 1, s.bits = 16, s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F, 0};
        s.data = {0x1F, 0x00, 0, 0};
        cases.push_back({"16 bits 565 v5", s, 1, 1, {B}});
    }
    {   // 24 bits, 1 pixel wide rows padded to 4
        BmpLayout s;
        s.width = 1, s.height = 2, s.bits = 24;
        s.data = {0x30, 0x20, 0x10, 0, 0xFF, 0, 0, 0};
        cases.push_back({"24 bits", s, 1, 2, {B, C}});
    }
    {   // 24 bits top-down
        BmpLayout s;
        s.width = 2, s.height = -2, s.bits = 24;
        s.data = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
        cases.push_back({"24 bits top-down", s, 2, 2, {R, G, B, W}});
    }
    {   // 32 bits default BGRX; the fourth byte is ignored
        BmpLayout s;
        s.width = 2, s.height = 1, s.bits = 32;
        s.data = {0x30, 0x20, 0x10, 0x99, 0, 0xFF, 0xFF, 0x00};
        cases.push_back({"32 bits", s, 2, 1, {C, Y}});
    }
    {   // 32 bits with masks in RGBX byte order, v4 header
        BmpLayout s;
        s.info_size = 108, s.width = 1, s.height = 1, s.bits = 32, s.compression = 3;
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        s.data = {0x10, 0x20, 0x30, 0xFF};
        cases.push_back({"32 bits masks", s, 1, 1, {0x102030}});
    }
    {   // 52-byte header carrying its masks
        BmpLayout s;
        s.info_size = 52, s.width = 1, s.height = 1, s.bits = 16, s.compression = 3;
        s.masks = {0x0F00, 0x00F0, 0x000F};
        s.data = {0xF0, 0x0F, 0, 0};
        cases.push_back({"16 bits 4-4-4", s, 1, 1, {R | G}});
    }
    {   // OS/2 core header with a 3-byte palette
        BmpLayout s;
        s.info_size = 12, s.width = 2, s.height = 2, s.bits = 8, s.palette = {K, C, Y};
        s.data = {1, 2, 0, 0, 2, 0, 0, 0};
        cases.push_back({"core 8 bits", s, 2, 2, {Y, K, C, Y}});
    }
    {   // OS/2 core header, 24 bits
        BmpLayout s;
        s.info_size = 12, s.width = 1, s.height = 1, s.bits = 24;
        s.data = {0xFF, 0xFF, 0xFF, 0};
        cases.push_back({"core 24 bits", s, 1, 1, {W}});
    }
    return cases;
}

TEST(Bmp, EveryDepthAndHeader) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        dd::Picture p = Decode(c.layout.Build());
        ExpectPixels(p, c.w, c.h, c.expected);
        EXPECT_EQ(p.source_bits, c.layout.bits);
    }
}

TEST(Bmp, MissingPaddingOnTheLastRowIsAccepted) {
    BmpLayout s;
    s.width = 1, s.height = 2, s.bits = 24;
    s.data = {0, 0, 0xFF, 0, 0xFF, 0, 0};   // last row without its padding byte
    ExpectPixels(Decode(s.Build()), 1, 2, {B, R});
}

TEST(Bmp, Rle8WithDeltaAndAbsoluteRuns) {
    BmpLayout s;
    s.width = 6, s.height = 3, s.bits = 8, s.compression = 1, s.palette = {K, R, G, B, W};
    s.data = {
        3, 1,                 // bottom row: three red
        0, 3, 2, 3, 4, 0,     // absolute run of 3 (green blue white) + pad byte
        0, 0,                 // end of line
        0, 2, 2, 1,           // delta: right 2, up 1, skipping the middle row
        2, 4,                 // two white on the top row
        0, 1,                 // end of bitmap
    };
    // Row 0 from bottom: R R R G B W. Row 1: untouched (black). Row 2: K K W W K K.
    ExpectPixels(Decode(s.Build()), 6, 3,
                 {K, K, W, W, K, K, K, K, K, K, K, K, R, R, R, G, B, W});
}

TEST(Bmp, Rle4WithAbsoluteRunAndClipping) {
    BmpLayout s;
    s.width = 5, s.height = 2, s.bits = 4, s.compression = 2, s.palette = {K, R, G, B};
    s.data = {
        5, 0x12,               // bottom row: R G R G R
        0, 0,                  // end of line
        0, 3, 0x31, 0x20,      // absolute run B R G: two bytes, already even, no pad
        9, 0x33,               // nine blue of which two fit on the row
        0, 1,                  // end of bitmap
    };
    ExpectPixels(Decode(s.Build()), 5, 2, {B, R, G, B, B, R, G, R, G, R});
}

TEST(Bmp, RleAbsoluteRunPadding) {
    // Odd-length RLE8 absolute run: the pad byte must be skipped, not read as a code.
    BmpLayout s;
    s.width = 4, s.height = 1, s.bits = 8, s.compression = 1, s.palette = {K, R, G, B};
    s.data = {0, 3, 1, 2, 3, 0xEE, 1, 1, 0, 1};
    ExpectPixels(Decode(s.Build()), 4, 1, {R, G, B, R});
}

TEST(Bmp, RunsPastTheRightEdgeCostOnlyThePixelsTheyCover) {
    // Thousands of full-length runs on a 3-pixel row: each stores what lies on the row and
    // steps no further, so the work stays that of the 6-pixel picture.
    auto hostile = [](bool four_bits, uint8_t value, Bytes absolute) {
        BmpLayout s;
        s.width = 3, s.height = 2, s.bits = four_bits ? 4 : 8, s.compression = four_bits ? 2 : 1;
        s.palette = {K, R, G, B};
        for (int i = 0; i < 4000; ++i) s.data.insert(s.data.end(), {255, value});
        for (int i = 0; i < 100; ++i) {
            s.data.insert(s.data.end(), {0, 255});
            for (int b = 0; b < (four_bits ? 128 : 256); ++b) s.data.push_back(absolute[b % absolute.size()]);
        }
        s.data.insert(s.data.end(), {0, 0});       // end of line
        s.data.insert(s.data.end(), {0, 5});       // absolute run reaching past the edge
        s.data.insert(s.data.end(), absolute.begin(), absolute.end());
        s.data.insert(s.data.end(), {0, 1});       // end of bitmap
        return s;
    };
    const struct {
        const char* name;
        BmpLayout layout;
        std::vector<uint32_t> expected;   // top row first
    } cases[] = {
        {"rle8", hostile(false, 1, {3, 2, 1, 1, 1, 0}), {B, G, R, R, R, R}},
        {"rle4", hostile(true, 0x12, {0x32, 0x11, 0x10, 0}), {B, G, R, R, G, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPixels(Decode(c.layout.Build()), 3, 2, c.expected);
        EXPECT_EQ(dd::LastBmpRunPixels(), 6u);
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* error_part;   // a piece of the expected message, or null
};

Bytes Valid24() {
    BmpLayout s;
    s.width = 2, s.height = 2, s.bits = 24;
    s.data.assign(16, 0x55);
    return s.Build();
}

std::vector<BadCase> BadCases() {
    std::vector<BadCase> cases;
    auto variant = [](auto edit) {
        BmpLayout s;
        s.width = 2, s.height = 2, s.bits = 24;
        s.data.assign(16, 0x55);
        edit(s);
        return s.Build();
    };
    auto patched = [](size_t at, uint32_t v) {
        Bytes b = Valid24();
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    cases.push_back({"empty", {}, "not a BMP file"});
    cases.push_back({"wrong magic", {'P', '6', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "not a BMP file"});
    cases.push_back({"magic only", {'B', 'M'}, nullptr});
    Bytes valid = Valid24();
    cases.push_back({"header cut", Bytes(valid.begin(), valid.begin() + 30), nullptr});
    cases.push_back({"header size 20", patched(14, 20), "header size"});
    cases.push_back({"width 0", variant([](BmpLayout& s) { s.width = 0; }), "out of range"});
    cases.push_back({"width negative", variant([](BmpLayout& s) { s.width = -2; }), "out of range"});
    cases.push_back({"height 0", variant([](BmpLayout& s) { s.height = 0; }), "out of range"});
    cases.push_back({"height INT_MIN", variant([](BmpLayout& s) { s.height = INT32_MIN; }),
                     "BMP picture 2 x 2147483648 is too large (at most 8192 x 8192 pixels)"});
    cases.push_back({"width too big", variant([](BmpLayout& s) { s.width = dd::kMaxPictureSide + 1; }),
                     "BMP picture 8193 x 2 is too large (at most 8192 x 8192 pixels)"});
    cases.push_back({"huge but within sides",
                     variant([](BmpLayout& s) { s.width = s.height = dd::kMaxPictureSide; }), nullptr});
    cases.push_back({"pixel data cut", variant([](BmpLayout& s) { s.data.resize(12); }), "cut short"});
    cases.push_back({"offset past end", patched(10, 5000), "offset"});
    cases.push_back({"offset inside header", patched(10, 20), "offset"});
    cases.push_back({"bit count 7", variant([](BmpLayout& s) { s.bits = 7; }), "bit count"});
    cases.push_back({"bitfields with 24 bits", variant([](BmpLayout& s) { s.compression = 3; s.masks = {1, 2, 4}; }),
                     "unsupported BMP compression 3"});
    cases.push_back({"jpeg", variant([](BmpLayout& s) { s.compression = 4; }), "unsupported BMP compression 4"});
    cases.push_back({"rle8 with 4 bits", variant([](BmpLayout& s) {
                         s.bits = 4, s.compression = 1, s.palette = {0, 1};
                     }), "compression 1"});
    cases.push_back({"empty masks", variant([](BmpLayout& s) {
                         s.bits = 16, s.compression = 3, s.masks = {0, 0, 0};
                     }), "masks"});
    cases.push_back({"masks cut", variant([](BmpLayout& s) {
                         s.bits = 16, s.compression = 3, s.data.clear();
                     }), nullptr});
    cases.push_back({"palette missing", variant([](BmpLayout& s) { s.bits = 8; }), "colour table"});
    cases.push_back({"core 16 bits", variant([](BmpLayout& s) { s.info_size = 12, s.bits = 16; }), "bit count"});
    cases.push_back({"rle top-down", variant([](BmpLayout& s) {
                         s.bits = 8, s.compression = 1, s.height = -2, s.palette = {0};
                         s.data = {2, 0, 0, 1};
                     }), "top-down"});
    cases.push_back({"rle absolute run cut", variant([](BmpLayout& s) {
                         s.bits = 8, s.compression = 1, s.palette = {0};
                         s.data = {0, 9, 1, 2};
                     }), "cut short"});
    cases.push_back({"rle delta cut", variant([](BmpLayout& s) {
                         s.bits = 8, s.compression = 1, s.palette = {0};
                         s.data = {0, 2, 1};
                     }), "cut short"});
    cases.push_back({"rle without end", variant([](BmpLayout& s) {
                         s.bits = 4, s.compression = 2, s.palette = {0};
                         s.data = {2, 0x11};
                     }), "cut short"});
    // 64 M pixels, but one side too long: refused before the picture is made.
    cases.push_back({"rle too large", variant([](BmpLayout& s) {
                         s.bits = 8, s.compression = 1, s.palette = {0};
                         s.width = 16384, s.height = 4096;
                         s.data = {0, 1};
                     }), "BMP picture 16384 x 4096 is too large (at most 8192 x 8192 pixels)"});
    return cases;
}

TEST(Bmp, BadInputsAreRejectedWithAReason) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        dd::Picture p;
        p.width = 99;
        std::string error;
        EXPECT_FALSE(dd::DecodeBmp(c.file.data(), c.file.size(), p, error));
        EXPECT_FALSE(error.empty());
        if (c.error_part) { EXPECT_NE(error.find(c.error_part), std::string::npos) << error; }
        EXPECT_EQ(p.width, 0);
        EXPECT_TRUE(p.pixels.empty());
    }
}

TEST(Bmp, EveryTruncationOfValidFilesFailsCleanly) {
    for (const DepthCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        Bytes full = c.layout.Build();
        size_t offset = full[10] | full[11] << 8;
        for (size_t n = 0; n < full.size(); ++n) {
            // Copy so AddressSanitizer sees the exact end of the shortened buffer.
            Bytes cut(full.begin(), full.begin() + n);
            dd::Picture p;
            std::string error;
            bool ok = dd::DecodeBmp(cut.data(), cut.size(), p, error);
            if (n <= offset) { EXPECT_FALSE(ok) << n; }
            if (!ok) { EXPECT_FALSE(error.empty()); }
        }
    }
}

TEST(Bmp, ReadsFromAFile) {
    std::string path = testing::TempDir() + "bmp_test_" + std::to_string(getpid()) + ".bmp";
    BmpLayout s;
    s.width = 1, s.height = 1, s.bits = 24, s.data = {0, 0, 0xFF, 0};
    Bytes file = s.Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    dd::Picture p;
    std::string error;
    ASSERT_TRUE(dd::ReadBmp(path, p, error)) << error;
    EXPECT_EQ(p.At(0, 0), 0x0000FFu);
    std::remove(path.c_str());
    EXPECT_FALSE(dd::ReadBmp(path, p, error));
    EXPECT_EQ(error, "no such file");
}

}  // namespace
