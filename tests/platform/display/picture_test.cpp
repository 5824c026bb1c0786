// Pictures in PNG, JPEG and TGA (textures made by today's tools), the reader that picks
// the format, the size cap, and the PNG writer's handling of links planted at its names.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/display/display.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "picture-test-XXXXXX").string();
        if (mkdtemp(templ.data())) path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& dir() const { return path_; }

  private:
    std::string path_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// 4 x 2 RGB: red green blue white / black grey yellow dark blue-grey.
const uint8_t kRgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                        0, 0, 0, 128, 128, 128, 255, 255, 0, 10, 20, 30};
// The same as pictures hold them: 0x00BBGGRR.
const uint32_t kGdi[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080, 0x00FFFF, 0x1E140A};

TEST(Picture, PngAndTgaReadExactly) {
    TempDir d;
    // The RGBA file keeps the colours and loses its alpha like the other readers.
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < 8; ++i) rgba.insert(rgba.end(), {kRgb[3 * i], kRgb[3 * i + 1], kRgb[3 * i + 2], uint8_t(i * 30)});
    ASSERT_TRUE(stbi_write_png((d / "rgb.png").c_str(), 4, 2, 3, kRgb, 12));
    ASSERT_TRUE(stbi_write_png((d / "rgba.PNG").c_str(), 4, 2, 4, rgba.data(), 16));
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga((d / "plain.tga").c_str(), 4, 2, 3, kRgb));
    stbi_write_tga_with_rle = 1;
    ASSERT_TRUE(stbi_write_tga((d / "packed.TGA").c_str(), 4, 2, 3, kRgb));
    for (const char* name : {"rgb.png", "rgba.PNG", "plain.tga", "packed.TGA"}) {
        SCOPED_TRACE(name);
        dd::Picture p;
        std::string error;
        ASSERT_TRUE(dd::ReadPicture(d / name, p, error)) << error;
        ASSERT_EQ(p.width, 4);
        ASSERT_EQ(p.height, 2);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(p.At(i % 4, i / 4), kGdi[i]) << i;
    }
}

TEST(Picture, JpegReadsCloseToItsColours) {
    // Four flat 8 x 8 blocks, so the compression leaves each colour nearly as it was.
    const uint8_t block[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 50}};
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) rgb[(y * 16 + x) * 3 + c] = block[(y / 8) * 2 + x / 8][c];
    TempDir d;
    ASSERT_TRUE(stbi_write_jpg((d / "blocks.jpg").c_str(), 16, 16, 3, rgb.data(), 100));
    ASSERT_TRUE(fs::copy_file(d / "blocks.jpg", d / "named.jpeg"));
    for (const char* name : {"blocks.jpg", "named.jpeg"}) {
        SCOPED_TRACE(name);
        dd::Picture p;
        std::string error;
        ASSERT_TRUE(dd::ReadPicture(d / name, p, error)) << error;
        ASSERT_EQ(p.width, 16);
        ASSERT_EQ(p.height, 16);
        for (int b = 0; b < 4; ++b) {
            const uint32_t px = p.At((b % 2) * 8 + 4, (b / 2) * 8 + 4);
            EXPECT_NEAR(int(px & 0xFF), block[b][0], 8) << b;
            EXPECT_NEAR(int(px >> 8 & 0xFF), block[b][1], 8) << b;
            EXPECT_NEAR(int(px >> 16 & 0xFF), block[b][2], 8) << b;
        }
    }
}

TEST(Picture, ContentChoosesTheReaderAndBadFilesSayWhy) {
    TempDir d;
    // BMP and PPM go to the program's own readers whatever their names say.
    const std::string bmp = std::string("BM") + std::string(8, '\0') + std::string("\x1A\0\0\0\x0C\0\0\0\x01\0\x01\0\x01\0\x18\0", 16) +
                            std::string("\x30\x20\x10\0", 4);
    WriteAll(d / "bmp.tga", bmp);
    WriteAll(d / "ppm.png", "P3 1 1 255 9 8 7\n");
    ASSERT_TRUE(stbi_write_png((d / "wide.png").c_str(), 8193, 1, 3, std::vector<uint8_t>(8193 * 3).data(), 0));
    ASSERT_TRUE(stbi_write_tga((d / "tall.tga").c_str(), 1, 8193, 3, std::vector<uint8_t>(8193 * 3).data()));
    ASSERT_TRUE(stbi_write_png((d / "small.png").c_str(), 4, 2, 3, kRgb, 12));
    std::string png = ReadAll(d / "small.png");
    WriteAll(d / "cut.png", png.substr(0, png.size() / 2));   // the header stays whole
    WriteAll(d / "junk.tga", std::string(40, 'j'));
    stbi_write_tga_with_rle = 0;
    ASSERT_TRUE(stbi_write_tga((d / "whole.tga").c_str(), 4, 2, 3, kRgb));
    const std::string tga = ReadAll(d / "whole.tga");
    WriteAll(d / "cut.tga", tga.substr(0, 18 + 3 * 5));   // five of its eight pixels
    WriteAll(d / "text.jpg", "hello");
    fs::create_directory(d / "dir.png");

    const struct {
        const char* name;
        const char* error;    // null: read
        uint32_t first = 0;   // the first pixel when read
    } cases[] = {
        {"bmp.tga", nullptr, 0x302010},
        {"ppm.png", nullptr, 0x070809},
        {"wide.png", "PNG picture 8193 x 1 is too large (at most 8192 x 8192 pixels)"},
        {"tall.tga", "TGA picture 1 x 8193 is too large (at most 8192 x 8192 pixels)"},
        {"cut.png", "PNG file is damaged"},
        {"junk.tga", "not a TGA file"},
        {"cut.tga", "TGA file is cut short"},
        {"text.jpg", "not a picture this program reads (BMP, PPM, PNG, JPEG or TGA)"},
        {"dir.png", "is a directory"},
        {"missing.png", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dd::Picture p;
        p.width = 99;
        std::string error;
        const bool ok = dd::ReadPicture(d / c.name, p, error);
        if (!c.error) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(p.At(0, 0), c.first);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
            EXPECT_EQ(p.width, 0);
            EXPECT_TRUE(p.pixels.empty());
        }
    }
}

TEST(Picture, DecodePackedTakesOnlyItsOwnKind) {
    std::vector<uint8_t> file;
    auto append = [](void* to, void* data, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(to);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    };
    ASSERT_TRUE(stbi_write_png_to_func(append, &file, 4, 2, 3, kRgb, 12));
    const uint8_t* png = file.data();
    const int size = int(file.size());
    dd::Picture p;
    std::string error;
    EXPECT_TRUE(dd::DecodePacked(png, size_t(size), "PNG", p, error)) << error;
    EXPECT_EQ(p.At(3, 1), kGdi[7]);
    // A PNG handed over as a TGA or JPEG is refused, not guessed at.
    EXPECT_FALSE(dd::DecodePacked(png, size_t(size), "TGA", p, error));
    EXPECT_EQ(error, "not a TGA file");
    EXPECT_FALSE(dd::DecodePacked(png, size_t(size), "JPEG", p, error));
    EXPECT_EQ(error, "not a JPEG file");
    EXPECT_TRUE(p.pixels.empty());
    // Every cut into the pixel data is refused cleanly; without only its closing chunk
    // (12 bytes) the file may still read.
    for (int n = 0; n < size - 12; ++n) {
        std::vector<uint8_t> cut(png, png + n);   // exactly n bytes for AddressSanitizer
        EXPECT_FALSE(dd::DecodePacked(cut.data(), cut.size(), "PNG", p, error)) << n;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(p.pixels.empty());
    }
}

dd::SurfaceRef TwoPixels() {
    dd::SurfaceRef s;
    EXPECT_EQ(dd::CreateSurface(2, 1, dd::PixelFormat::Xrgb8888, s), dd::Ok);
    uint8_t* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(dd::Lock(*s, &bits, &pitch), dd::Ok);
    const uint32_t words[2] = {0x00FF0000, 0x000000FF};   // red, blue
    std::memcpy(bits, words, sizeof words);
    dd::Unlock(*s);
    return s;
}

TEST(WritePng, LinksPlantedAtItsNamesAreReplacedNeverFollowed) {
    TempDir d;
    WriteAll(d / "victim", "precious");
    WriteAll(d / "other victim", "also precious");
    const std::string out = d / "OUT.png";
    fs::create_symlink(d / "victim", out + ".part");
    dd::SurfaceRef s = TwoPixels();
    std::string error;
    ASSERT_TRUE(dd::WritePng(*s, out, error)) << error;
    EXPECT_EQ(ReadAll(d / "victim"), "precious");

    // A link at the target itself is replaced by the picture; its target stays.
    fs::create_symlink(d / "other victim", d / "LINK.png");
    ASSERT_TRUE(dd::WritePng(*s, d / "LINK.png", error)) << error;
    EXPECT_EQ(ReadAll(d / "other victim"), "also precious");
    EXPECT_FALSE(fs::is_symlink(d / "LINK.png"));

    for (const char* name : {"OUT.png", "LINK.png"}) {
        int w = 0, h = 0, n = 0;
        unsigned char* rgb = stbi_load((d / name).c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr) << name;
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{255, 0, 0, 0, 0, 255})) << name;
        stbi_image_free(rgb);
    }
    // Nothing else was left behind: the two victims, the planted link and the pictures.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.dir())) ++entries;
    EXPECT_EQ(entries, 5u);
}

}  // namespace
