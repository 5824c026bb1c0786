// A small scene on a small device, and golden-image comparison for the pictures it draws.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/display/display.h"
#include "platform/rm/rm.h"

namespace render_test {

struct Rgb {
    uint8_t r, g, b;
};

// The picture of a surface as 8-bit RGB, top row first.
inline std::vector<Rgb> SurfaceRgb(const dd::Surface& s) {
    std::vector<Rgb> out;
    out.reserve(size_t(s.width) * s.height);
    const int bpp = dd::BytesPerPixel(s.format);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = s.Row(y) + x * bpp;
            uint32_t px = bpp == 2 ? uint32_t(p[0] | p[1] << 8)
                        : bpp == 3 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16)
                                   : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
            Rgb c;
            uint8_t a;
            dd::UnpackColor(s.format, px, c.r, c.g, c.b, a);
            out.push_back(c);
        }
    return out;
}

// Reads an 8-bit RGB or RGBA PNG; false when the file is missing or not such a picture.
inline bool ReadPng(const std::string& path, int& w, int& h, std::vector<Rgb>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<png_byte> data;
    std::vector<png_bytep> rows;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_palette_to_rgb(png);
        png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_read_update_info(png, info);
        w = int(png_get_image_width(png, info));
        h = int(png_get_image_height(png, info));
        if (png_get_rowbytes(png, info) == size_t(w) * 3 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
            data.resize(size_t(w) * h * 3);
            for (int y = 0; y < h; ++y) rows.push_back(data.data() + size_t(y) * w * 3);
            png_read_image(png, rows.data());
            out.resize(size_t(w) * h);
            for (size_t i = 0; i < out.size(); ++i) out[i] = {data[i * 3], data[i * 3 + 1], data[i * 3 + 2]};
            ok = true;
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(f);
    return ok;
}

// What a golden picture must show besides looking like the committed one.
struct GoldenRules {
    uint32_t background = 0x203040;   // 0xRRGGBB: the scene's background (the Stage's by default)
    size_t min_drawn = 0;             // fewest pixels that differ from it; 0: 1% of the picture
};

// A pixel differs when a channel is more than 24 levels off (one 5-6-5 step or float noise
// is far less); drawn pixels are those that differ from the background. The picture may
// differ from the golden in at most 2% of the golden's drawn pixels (at least 4, for edges
// that land one pixel over), so the allowance grows with what is drawn rather than with
// the picture's size, and both pictures must show at least rules.min_drawn drawn pixels:
// an empty or mostly empty picture never passes, nor does a golden made from one.
// folder names the test folder whose golden/ holds the picture.
inline bool Differs(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24;
}
inline size_t DrawnPixels(const std::vector<Rgb>& picture, uint32_t background) {
    const Rgb bg{uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background & 0xFF)};
    size_t n = 0;
    for (const Rgb& c : picture) n += Differs(c, bg);
    return n;
}
inline void ExpectGolden(const dd::Surface& s, const std::string& name, const std::string& folder = "render",
                         const GoldenRules& rules = {}) {
    const std::string golden = std::string(MRVX_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".png";
    std::string error;
    if (std::getenv("MRVX_UPDATE_GOLDEN")) {
        // A golden made from an empty picture would let every empty picture pass.
        const std::vector<Rgb> got = SurfaceRgb(s);
        const size_t min_drawn = rules.min_drawn ? rules.min_drawn : got.size() / 100;
        ASSERT_GE(DrawnPixels(got, rules.background), min_drawn) << name << ": too little drawn to be a golden image";
        ASSERT_TRUE(dd::WritePng(s, golden, error)) << error;
        return;
    }
    int w = 0, h = 0;
    std::vector<Rgb> want;
    const std::string actual = std::string(MRVX_BINARY_DIR) + "/" + folder + "-actual/" + name + ".png";
    std::filesystem::create_directories(std::filesystem::path(actual).parent_path());
    if (!ReadPng(golden, w, h, want)) {
        dd::WritePng(s, actual, error);
        FAIL() << "no golden image " << golden << "; the picture is in " << actual;
    }
    ASSERT_EQ(w, s.width);
    ASSERT_EQ(h, s.height);
    std::vector<Rgb> got = SurfaceRgb(s);
    const size_t min_drawn = rules.min_drawn ? rules.min_drawn : got.size() / 100;
    const size_t drawn_want = DrawnPixels(want, rules.background), drawn_got = DrawnPixels(got, rules.background);
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); ++i) bad += Differs(got[i], want[i]);
    const size_t allowed = std::max<size_t>(4, drawn_want / 50);
    EXPECT_GE(drawn_want, min_drawn) << name << ": the golden image itself shows too little";
    if (bad > allowed || drawn_got < min_drawn) {
        dd::WritePng(s, actual, error);
        ADD_FAILURE() << name << ": " << drawn_got << " pixels drawn (at least " << min_drawn << "), " << bad
                      << " differ from the golden (at most " << allowed << "); the picture is in " << actual;
    }
}

// The picture golden tests of the program's scenes draw: 160 x 120 at 32 bits, Gouraud,
// one thread, seen from the given camera. Callers add what their scene needs.
inline void CreateGoldenTarget(rm::Frame* camera, dd::SurfaceRef& surface, rm::Ref<rm::Device>& device,
                               rm::Ref<rm::Viewport>& viewport) {
    ASSERT_EQ(dd::CreateSurface(160, 120, dd::PixelFormat::Xrgb8888, surface), dd::Ok);
    ASSERT_EQ(rm::CreateDeviceFromSurface(surface.get(), device), rm::Ok);
    device->SetQuality(rm::RenderGouraud);
    device->SetThreads(1);
    ASSERT_EQ(rm::CreateViewport(device.get(), camera, 0, 0, 160, 120, viewport), rm::Ok);
}

// Helpers for the properties tests check in a picture, independently of its golden.
inline Rgb At(const std::vector<Rgb>& picture, int width, int x, int y) { return picture[size_t(y) * width + x]; }
inline int Brightness(const Rgb& c) { return c.r + c.g + c.b; }
// Largest channel difference.
inline int Distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
inline Rgb FromRgb(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}; }

// Builders for the test scenes.
inline rm::Ref<rm::MeshBuilder> Quad(float w, float h, rm::Color color = 0xFFFFFFFF) {
    auto mb = rm::CreateMeshBuilder();
    // Clockwise seen from -z: faces the default camera.
    mb->AddFaces({{-w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}}, {},
                 {4, 0, 1, 2, 3, 0});
    mb->SetColor(color);
    mb->texcoords = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    return mb;
}

// A flat grid of n x n squares in the z = 0 plane facing -z, with normals, so that lights
// show their fall-off even with per-vertex lighting.
inline rm::Ref<rm::MeshBuilder> Grid(float size, int n, rm::Color color = 0xFFFFFFFF) {
    auto mb = rm::CreateMeshBuilder();
    std::vector<rm::Vector> v, nrm{{0, 0, -1}};
    std::vector<uint32_t> faces;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) v.push_back({-size / 2 + size * i / n, -size / 2 + size * j / n, 0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint32_t a = uint32_t(j * (n + 1) + i), b = a + uint32_t(n + 1);
            faces.insert(faces.end(), {4, a, 0, b, 0, b + 1, 0, a + 1, 0});
        }
    faces.push_back(0);
    mb->AddFaces(v, nrm, faces);
    mb->SetColor(color);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) mb->texcoords[size_t(j * (n + 1) + i)] = {float(i) / n, 1 - float(j) / n};
    return mb;
}

// A UV sphere with smooth normals; faces run clockwise seen from outside.
inline rm::Ref<rm::MeshBuilder> Sphere(float radius, int slices, int stacks, rm::Color color = 0xFFFFFFFF) {
    auto mb = rm::CreateMeshBuilder();
    std::vector<rm::Vector> v, n;
    for (int j = 0; j <= stacks; ++j) {
        float phi = 3.14159265f * float(j) / float(stacks);
        for (int i = 0; i <= slices; ++i) {
            float th = 2 * 3.14159265f * float(i) / float(slices);
            rm::Vector d{std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)};
            n.push_back(d);
            v.push_back(d * radius);
        }
    }
    std::vector<uint32_t> faces;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            uint32_t a = uint32_t(j * (slices + 1) + i), b = a + uint32_t(slices + 1);
            faces.insert(faces.end(), {4, a, a, b, b, b + 1, b + 1, a + 1, a + 1});
        }
    faces.push_back(0);
    mb->AddFaces(v, n, faces);
    mb->SetColor(color);
    return mb;
}

// A unit cube centred on the origin, one colour per side.
inline rm::Ref<rm::MeshBuilder> Cube(float s) {
    auto mb = rm::CreateMeshBuilder();
    const float h = s / 2;
    std::vector<rm::Vector> v = {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h},
                                 {-h, -h, h},  {-h, h, h},  {h, h, h},  {h, -h, h}};
    mb->AddFaces(v, {},
                 {4, 0, 1, 2, 3, 4, 7, 6, 5, 4, 4, 4, 5, 1, 0, 4, 3, 2, 6, 7, 4, 1, 5, 6, 2, 4, 4, 0, 3, 7, 0});
    const rm::Color colors[6] = {0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFF40E0E0, 0xFFE040E0};
    for (size_t i = 0; i < 6; ++i) mb->faces[i].color = colors[i];
    return mb;
}

// 160 x 120 device on a surface, scene root, camera at (0, 0, -5) looking along +z.
struct Stage {
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Frame> scene, camera;
    rm::Ref<rm::Viewport> viewport;

    explicit Stage(int w = 160, int h = 120, dd::PixelFormat format = dd::PixelFormat::Xrgb8888) {
        EXPECT_EQ(dd::CreateSurface(w, h, format, surface), dd::Ok);
        EXPECT_EQ(rm::CreateDeviceFromSurface(surface.get(), device), rm::Ok);
        device->SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
        device->SetQuality(rm::RenderPhong);
        scene = rm::CreateFrame(nullptr);
        scene->SetSceneBackground(0xFF203040);
        camera = rm::CreateFrame(scene.get());
        camera->SetPosition(nullptr, 0, 0, -5);
        EXPECT_EQ(rm::CreateViewport(device.get(), camera.get(), 0, 0, w, h, viewport), rm::Ok);
        viewport->SetFront(1);
        viewport->SetBack(100);
        viewport->SetField(0.5f);
    }
    rm::Ref<rm::Frame> Add(rm::Object* visual, rm::Frame* parent = nullptr) {
        auto f = rm::CreateFrame(parent ? parent : scene.get());
        f->AddVisual(visual);
        return f;
    }
    rm::Ref<rm::Light> Light(rm::LightType type, float r, float g, float b, rm::Vector pos = {},
                             rm::Vector dir = {0, 0, 1}) {
        auto l = rm::CreateLightRGB(type, r, g, b);
        auto f = rm::CreateFrame(scene.get());
        f->SetPosition(nullptr, pos.x, pos.y, pos.z);
        rm::Vector up = std::fabs(dir.y) > 0.9f ? rm::Vector{0, 0, 1} : rm::Vector{0, 1, 0};
        f->SetOrientation(nullptr, dir.x, dir.y, dir.z, up.x, up.y, up.z);
        f->AddLight(l.get());
        return l;
    }
    const dd::Surface& Draw() {
        EXPECT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(viewport->Render(scene.get()), rm::Ok);
        EXPECT_EQ(device->Update(), rm::Ok);
        return *surface;
    }
};

// A texture of n x n texels filled by fn(x, y) -> ARGB.
template <class Fn>
rm::Ref<rm::Texture> MakeTexture(int n, Fn fn) {
    auto t = rm::Ref<rm::Texture>::Adopt(new rm::Texture);
    t->width = t->height = n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) t->texels.push_back(fn(x, y));
    return t;
}

}  // namespace render_test
