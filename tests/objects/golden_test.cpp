// Pictures of textured, colour-keyed and translucent objects, compared with golden images.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "objects_fixture.h"
#include "render/render_fixture.h"

namespace objects_test {
namespace {

using render_test::At;
using render_test::Distance;
using render_test::Rgb;

void ExpectGolden(const dd::Surface& s, const std::string& name, size_t min_drawn) {
    render_test::ExpectGolden(s, name, "objects", {0x203040, min_drawn});
}

bool Red(const Rgb& c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; }

class GoldenTest : public ObjectsTest {
protected:
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;
    rm::Ref<rm::Frame> sun;

    void SetUp() override {
        ObjectsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(context.camera.get(), surface, device, viewport));
        device->SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
        device->SetTextureQuality(0);
        viewport->SetFront(1);
        viewport->SetBack(200);
        viewport->SetField(0.5f);
        context.scene->SetSceneBackground(0xFF203040);
        sun = rm::CreateFrame(context.scene.get());
        sun->SetOrientation(context.scene.get(), 0.5f, -0.5f, 1, 0, 1, 0);
        auto light = rm::CreateLightRGB(rm::LightType::Directional, 0.6f, 0.6f, 0.6f);
        sun->AddLight(light.get());
        AmbientLight->SetColor(0xFF666666);
    }
    void TearDown() override {
        viewport.reset();
        device.reset();
        sun.reset();
        ObjectsTest::TearDown();
    }
    const dd::Surface& Draw() {
        context.scene->Move(1);
        EXPECT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(viewport->Render(context.scene.get()), rm::Ok);
        EXPECT_EQ(device->Update(), rm::Ok);
        return *surface;
    }
    // Where a point of slot s's mesh shows on the picture.
    void Project(int s, rm::Vector mesh_point, int& x, int& y) {
        rm::Vector world = rm::TransformPoint(mesh_point, ObjectFrame[s]->WorldTransform());
        rm::Vector4 p = viewport->Transform(world);
        x = int(std::lround(p.x));
        y = int(std::lround(p.y));
    }
    // Whether a red pixel lies within one pixel of where the mesh point shows.
    bool RedNear(const std::vector<Rgb>& rgb, int s, rm::Vector mesh_point) {
        int x = 0, y = 0;
        Project(s, mesh_point, x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < 160 && y + dy >= 0 && y + dy < 120 && Red(At(rgb, 160, x + dx, y + dy)))
                    return true;
        return false;
    }
    // The camera stands at (0, 10, -40) looking along +z; objects go 3 units ahead.
    int LoadInView(const std::string& path, rm::Vector dir = {0, 0, 1}, rm::Vector up = {0, 1, 0}, float z = -37) {
        int slot = 0;
        EXPECT_EQ(LoadObject(path, 0, &context, {0, 10, z}, 0, dir, up, 0, 0, &slot), 1);
        return slot;
    }
};

TEST_F(GoldenTest, TexturedObjectWithEachWrapMethod) {
    const std::string cube = WriteCube();
    const std::string checker = dir + "checker.bmp";
    WriteBmp(checker, 32, 32, [](int x, int y) -> uint32_t {
        if (x < 2 || y < 2) return 0x000000FF;   // red edges show where the map starts
        return ((x / 8) + (y / 8)) % 2 ? 0x00FFFFFF : 0x00A05020;
    });
    struct Case {
        float method;
        const char* name;
    } cases[] = {{WRAP_FLAT, "wrap_flat"}, {WRAP_CYLINDER, "wrap_cylinder"}, {WRAP_SPHERE, "wrap_sphere"},
                 {WRAP_CHROME, "wrap_chrome"}};
    std::vector<Rgb> sphere_picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        context.scene->SetSceneBackground(0xFF203040);
        const int s = LoadInView(cube, {0.6f, -0.4f, 1}, {0, 1, 0.3f});
        SetObjectColor(ObjectFrame[s].get(), 0xFFFFFFFF);   // the texture as it is
        ObjectParams[s].WrapMethod = c.method;
        ObjectParams[s].WrapDirX = 0, ObjectParams[s].WrapDirY = 0, ObjectParams[s].WrapDirZ = 1;
        ObjectParams[s].WrapUpX = 0, ObjectParams[s].WrapUpY = 1, ObjectParams[s].WrapUpZ = 0;
        std::strcpy(ObjectTextureName[s], checker.c_str());
        CurrentObject = s;
        ASSERT_EQ(ApplyObjectTexture(), 1);
        const dd::Surface& picture = Draw();
        auto rgb = render_test::SurfaceRgb(picture);
        size_t red = 0, white = 0, blue = 0, drawn = 0;
        for (const Rgb& p : rgb) {
            if (Distance(p, Rgb{0x20, 0x30, 0x40}) == 0) continue;
            ++drawn;
            red += Red(p);
            white += p.r > 90 && Distance(p, Rgb{p.r, p.r, p.r}) < 12;
            blue += p.b > p.r + 30;
        }
        if (c.method == WRAP_FLAT || c.method == WRAP_CYLINDER) {
            // Both project along the wrap's z axis in v: v = 0.5 - 1.4 y on the front face
            // (z = -0.5), so the map starts (v = 0 and v = 1, the red texel rows) at
            // y = 0.335 and y = -0.379, and shows the checker at y = 0.1 between them.
            EXPECT_TRUE(RedNear(rgb, s, {0.1f, (0.5f - 1 / 32.0f) / 1.4f, -0.5f}));
            EXPECT_TRUE(RedNear(rgb, s, {0.1f, (0.5f - 1 - 1 / 32.0f) / 1.4f, -0.5f}));
            EXPECT_FALSE(RedNear(rgb, s, {0.1f, 0.1f, -0.5f}));
        } else if (c.method == WRAP_SPHERE) {
            // Every corner of a cube lies 35 degrees off the sphere map's equator and 45 off
            // its seam: the map's first rows and columns (red) never reach the faces.
            EXPECT_EQ(red, 0u);
            sphere_picture = rgb;
        } else {
            // Chrome takes the map from the view, not from the object's shape.
            size_t differ = 0;
            for (size_t i = 0; i < rgb.size(); ++i) differ += Distance(rgb[i], sphere_picture[i]) > 24;
            EXPECT_GT(differ * 5, drawn);
        }
        // Both checker colours show, lit.
        EXPECT_GT(white, 100u);
        EXPECT_GT(blue, 100u);
        ExpectGolden(picture, c.name, 1200);
    }
}

TEST_F(GoldenTest, PropertiesTextureShowsThePictureInItsOwnColoursWhileFileTexturesAreLit) {
    // The empty editor's light: the grey ambient alone, on a cube painted light grey as the
    // load command paints it.
    context.scene->DeleteChild(sun.get());
    AmbientLight->SetColor(0xFF646464);
    const std::string cube = WriteCube();
    const std::string light = dir + "light.bmp";
    WriteBmp(light, 8, 8, [](int, int) -> uint32_t { return 0x00D0D0D0; });
    struct Case {
        const char* what;
        bool through_properties;
        int low, high;   // the picture's 0xD0 as it comes out in the middle of the front face
    } cases[] = {
        {"object properties", true, 0xD0 - 8, 0xD0 + 8},
        {"texture named by the file", false, 40, 100},   // 0xD0 x 0.39 ambient x 0.78 grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScene();
        AmbientLight->SetColor(0xFF646464);
        const int s = LoadInView(cube, {0, 0, 1}, {0, 1, 0}, -36);
        SetObjectColor(ObjectFrame[s].get(), 0xFFC8C8C8);
        if (c.through_properties) {
            ObjectParams[s].WrapMethod = WRAP_CYLINDER;
            std::strcpy(ObjectTextureName[s], light.c_str());
            CurrentObject = s;
            ASSERT_EQ(ApplyObjectTexture(), 1);
        } else {
            rm::Ref<rm::Texture> t;
            ASSERT_EQ(LoadTextureCallback(light.c_str(), nullptr, t), rm::Ok);
            rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[s].get());
            for (auto& uv : mb->texcoords) uv = {0.5f, 0.5f};
            mb->SetTexture(t.get());
        }
        const std::vector<render_test::Rgb> rgb = render_test::SurfaceRgb(Draw());
        const render_test::Rgb mid = rgb[60 * 160 + 80];
        EXPECT_GE(mid.g, c.low);
        EXPECT_LE(mid.g, c.high);
        EXPECT_EQ(mid.r, mid.g);
        EXPECT_EQ(mid.b, mid.g);
    }
}

// Files made by other people, read as the X format defines them: left-handed, faces
// clockwise from the side they face. Each is seen from its front (-z) and its back (+z).
TEST_F(GoldenTest, CorpusObjectsFromBothSides) {
    const std::string corpus = std::string(MRVX_SOURCE_DIR) + "/../shared/corpus/x/";
    viewport->SetBack(5000);
    const struct { const char* name; float distance; } files[] = {
        {"supplies", 1.8f}, {"facia", 1.3f}, {"level", 0.9f}};   // times the larger side
    for (const auto& [name, distance] : files) {
        SCOPED_TRACE(name);
        ResetScene();
        context.scene->SetSceneBackground(0xFF203040);
        // ResetScene took the fixture's sun away; a light from above and the left again.
        rm::Ref<rm::Frame> light = rm::CreateFrame(context.scene.get());
        light->SetOrientation(context.scene.get(), 0.5f, -0.5f, 1, 0, 1, 0);
        light->AddLight(rm::CreateLightRGB(rm::LightType::Directional, 0.6f, 0.6f, 0.6f).get());
        const int s = LoadInView(corpus + name + ".x", {0, 0, 1}, {0, 1, 0}, 0);
        ASSERT_GT(s, 0);
        rm::Frame* object = ObjectFrame[s].get();
        const rm::Box box = GetMeshBuilder(object)->GetBox();
        const rm::Vector mid = (box.min + box.max) * 0.5f, size = box.max - box.min;
        const float away = std::max(size.x, size.y) * distance + size.z * 0.5f;
        for (float side : {-1.0f, 1.0f}) {
            // A little above the middle, looking at it.
            const rm::Vector eye{mid.x, mid.y + away * 0.25f, mid.z + side * away};
            const rm::Vector look = mid - eye;
            context.camera->SetPosition(object, eye.x, eye.y, eye.z);
            context.camera->SetOrientation(object, look.x, look.y, look.z, 0, 1, 0);
            const std::string view = std::string("corpus_") + name + (side < 0 ? "_front" : "_back");
            const dd::Surface& picture = Draw();
            // The facia's panels face +z: from the front only their culled backs are there.
            if (view == "corpus_facia_front") {
                EXPECT_EQ(render_test::DrawnPixels(render_test::SurfaceRgb(picture), 0x203040), 0u);
                continue;
            }
            ExpectGolden(picture, view, 160 * 120 / 20);
        }
    }
}

// The crate's near side hides what stands inside it, from either side.
TEST_F(GoldenTest, WhatStandsInsideTheSuppliesCrateIsHidden) {
    const std::string corpus = std::string(MRVX_SOURCE_DIR) + "/../shared/corpus/x/";
    const int crate = LoadInView(corpus + "supplies.x", {0, 0, 1}, {0, 1, 0}, 0);
    const int inside = LoadInView(WriteCube(), {0, 0, 1}, {0, 1, 0}, 0);
    ASSERT_GT(crate, 0);
    ASSERT_GT(inside, 0);
    GetMeshBuilder(ObjectFrame[inside].get())->Scale(8, 8, 8);
    SetObjectColor(ObjectFrame[inside].get(), 0xFFFF00FF);   // magenta: the crate has none
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        context.camera->SetPosition(ObjectFrame[crate].get(), 0, 0, side * 30);
        context.camera->SetOrientation(ObjectFrame[crate].get(), 0, 0, -side, 0, 1, 0);
        const std::vector<render_test::Rgb> rgb = render_test::SurfaceRgb(Draw());
        int magenta = 0;
        for (const render_test::Rgb& c : rgb) magenta += c.r > 2 * c.g + 40 && c.b > 2 * c.g + 40;
        EXPECT_EQ(magenta, 0);
        // The crate itself is there: the middle is not the background.
        const render_test::Rgb& mid = rgb[60 * 160 + 80];
        EXPECT_FALSE(mid.r == 0x20 && mid.g == 0x30 && mid.b == 0x40);
    }
}

TEST_F(GoldenTest, ColourKeyedPictureObject) {
    // A magenta field with a yellow ring and a blue bar; magenta is the key.
    const std::string picture = dir + "sign.bmp";
    WriteBmp(picture, 40, 30, [](int x, int y) -> uint32_t {
        float dx = float(x) - 19.5f, dy = float(y) - 14.5f;
        float r = std::sqrt(dx * dx + dy * dy);
        if (r > 9 && r < 13) return 0x0000FFFF;
        if (y >= 13 && y <= 16 && x >= 4 && x <= 35) return 0x00FF4000;
        return 0x00FF00FF;
    });
    const int s = LoadInView(picture, {0, 0, 1}, {0, 1, 0}, -30);
    ObjectParams[s].TransparentColor = float(0x00FF00FFu);
    CurrentObject = s;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    // A cube behind shows through the keyed texels.
    const int behind = LoadInView(WriteCube(), {0.6f, -0.4f, 1}, {0, 1, 0.3f}, -26);
    GetMeshBuilder(ObjectFrame[behind].get())->Scale(3, 3, 3);
    const dd::Surface& drawn = Draw();
    // The magenta key never shows; the yellow ring and the blue bar do.
    size_t magenta = 0, yellow = 0, blue = 0;
    for (const Rgb& p : render_test::SurfaceRgb(drawn)) {
        magenta += p.r > 120 && p.b > 120 && p.g < 80;
        yellow += p.r > 120 && p.g > 120 && p.b < 80;
        blue += p.b > 120 && p.r < 60 && p.g < 100;
    }
    EXPECT_EQ(magenta, 0u);
    EXPECT_GT(yellow, 100u);
    EXPECT_GT(blue, 30u);
    ExpectGolden(drawn, "picture_keyed", 1000);
}

TEST_F(GoldenTest, TranslucentObject) {
    const std::string cube = WriteCube();
    const int back = LoadInView(cube, {0, 0, 1}, {0, 1, 0}, -34);
    GetMeshBuilder(ObjectFrame[back].get())->Scale(2.5f, 0.6f, 0.6f);
    const int front = LoadInView(cube, {0.6f, -0.4f, 1}, {0, 1, 0.3f}, -37);
    SetObjectColor(ObjectFrame[front].get(), 0x80FFFFFF);   // every face white at alpha 0.5
    EXPECT_EQ(GetFirstFaceColor(ObjectFrame[front].get()) >> 24, 0x80u);
    const dd::Surface& picture = Draw();
    // In the middle the white cube lies over the red face of the bar: both show.
    const Rgb mid = At(render_test::SurfaceRgb(picture), 160, 80, 60);
    EXPECT_GT(mid.r, mid.g + 30);
    EXPECT_GT(mid.g, 60);
    ExpectGolden(picture, "translucent_object", 2500);
}

}  // namespace
}  // namespace objects_test
