// Texture building: object transparency, colour keys, alpha channels, scrolling and chrome.
#include <stb_image_write.h>
#include <cstdlib>
#include <cstring>
#include "objects_fixture.h"

namespace objects_test {
namespace {

// Loads the cube into slot 1 and names a 2 x 2 texture and a 2 x 2 alpha picture on it, so each
// test only sets parameters and applies.
class TextureTest : public ObjectsTest {
protected:
    std::string texture, alpha;
    void SetUp() override {
        ObjectsTest::SetUp();
        ASSERT_EQ(Load(WriteCube()), 1);
        // Left column white, right column blue, bottom-right grey (1, 1, 2).
        texture = dir + "tex.bmp";
        // With x = 0 white and x = 1 blue above grey, texel (1, 0) is blue and (1, 1) is grey with
        // channels 1, 1 and 2.
        WriteBmp(texture, 2, 2, [](int x, int y) -> uint32_t {
            if (x == 0) return 0x00FFFFFF;
            return y == 0 ? 0x00FF0000 : 0x00020101;
        });
        alpha = dir + "alpha.bmp";
        // Left column white, right column black, so the alpha picture gives 255 on the left and 0
        // on the right unless inverted.
        WriteBmp(alpha, 2, 2, [](int x, int) -> uint32_t { return x == 0 ? 0x00FFFFFF : 0x00000000; });
        std::strcpy(ObjectTextureName[1], texture.c_str());
        std::strcpy(ObjectAlphaTextureName[1], alpha.c_str());
    }
    // Face 0 of slot 1's mesh, where ApplyObjectTexture puts the texture.
    rm::Texture* FaceTexture() { return GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture.get(); }
};

// Alpha of texel (x, y).
uint32_t AlphaAt(rm::Texture* t, int x, int y) { return t->At(x, y) >> 24; }

// A key of -1 means no colour key. Without the alpha channel every texel takes the face alpha, and
// a keyed texel gets 0. With the texture's own grey levels the face alpha is ignored: blue gives
// 255/3 = 85 and grey gives 4/3 = 1, or 170 and 253 when inverted.
TEST_F(TextureTest, AlphaOfEveryTexel) {
    struct Case {
        const char* what;
        uint32_t face_alpha;
        float use_alpha, source, invert, key;
        uint32_t a00, a10, a11;   // white, blue, grey texels
    } cases[] = {
        {"opaque", 0xFF, 0, ALPHA_FROM_TEXTURE, 0, -1, 255, 255, 255},
        {"object alpha 0.5", 0x80, 0, ALPHA_FROM_TEXTURE, 0, -1, 128, 128, 128},
        {"key blue", 0xFF, 0, ALPHA_FROM_TEXTURE, 0, float(0x000000FFu), 255, 0, 255},
        {"key with object alpha", 0x80, 0, ALPHA_FROM_TEXTURE, 0, float(0x000000FFu), 128, 0, 128},
        {"key white", 0xFF, 0, ALPHA_FROM_TEXTURE, 0, float(0x00FFFFFFu), 0, 255, 255},
        {"own grey levels", 0x80, 1, ALPHA_FROM_TEXTURE, 0, -1, 255, 85, 1},
        {"own grey levels inverted", 0xFF, 1, ALPHA_FROM_TEXTURE, 1, -1, 0, 170, 253},
        {"other picture", 0xFF, 1, ALPHA_FROM_PICTURE, 0, -1, 255, 0, 0},
        {"other picture inverted", 0xFF, 1, ALPHA_FROM_PICTURE, 1, -1, 0, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the alpha byte varies; the face colour stays white, so the texture's colours come
        // through unchanged.
        SetMeshColor(ObjectFrame[1].get(), c.face_alpha << 24 | 0xFFFFFF);
        ObjectParams[1].UseAlphaChannel = c.use_alpha;
        ObjectParams[1].AlphaSource = c.source;
        ObjectParams[1].InvertAlpha = c.invert;
        ObjectParams[1].TransparentColor = c.key;
        CurrentObject = 1;
        ASSERT_EQ(ApplyObjectTexture(), 1);
        rm::Texture* t = FaceTexture();
        ASSERT_TRUE(t);
        EXPECT_EQ(AlphaAt(t, 0, 0), c.a00);
        EXPECT_EQ(AlphaAt(t, 1, 0), c.a10);
        EXPECT_EQ(AlphaAt(t, 1, 1), c.a11);
        // Alpha handling must not alter the RGB of the blue texel.
        EXPECT_EQ(t->At(1, 0) & 0xFFFFFF, 0x0000FFu);   // colours unchanged: blue
    }
}

TEST_F(TextureTest, PpmTexturesNeedNoBmpOnlyWhenPlain) {
    const std::string ppm = dir + "tex.ppm";
    // A plain P3 picture of one texel with channels 10, 20, 30 loads directly as 0xFF0A141E and
    // keeps its own file name.
    WriteText(ppm, "P3\n1 1\n255\n10 20 30\n");
    std::strcpy(ObjectTextureName[1], ppm.c_str());
    CurrentObject = 1;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    ASSERT_TRUE(FaceTexture());
    EXPECT_EQ(FaceTexture()->At(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(FaceTexture()->file, ppm);
    // A key needs the picture as a BMP.
    ObjectParams[1].TransparentColor = 0;
    // A key of 0 is a real key (black), and keying needs the picture as a BMP. A PPM fails with
    // two messages and returns -2.
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(ApplyObjectTexture(), -2);
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Can Not Load Tex\r\n", "Invalid Texture Format!\r\n"}));
}

// Textures named inside X files, and plain object textures, in the formats of today's tools.
TEST_F(TextureTest, PngJpegAndTgaTexturesLoad) {
    // Red, blue; JPEG only in flat 8 x 8 blocks, so its colours stay close.
    const uint8_t two[] = {255, 0, 0, 0, 0, 255};
    // A uniform 16 x 16 image written at quality 100, so JPEG rounding stays within the tolerance
    // of 6 per channel.
    std::vector<uint8_t> flat(16 * 16 * 3);
    for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 200, flat[i + 1] = 40, flat[i + 2] = 120;
    ASSERT_TRUE(stbi_write_png((dir + "two.png").c_str(), 2, 1, 3, two, 6));
    ASSERT_TRUE(stbi_write_tga((dir + "two.tga").c_str(), 2, 1, 3, two));
    ASSERT_TRUE(stbi_write_jpg((dir + "flat.jpg").c_str(), 16, 16, 3, flat.data(), 100));
    const struct {
        const char* name;
        int w;
        uint32_t first, second;   // ARGB texels (0, 0) and (1, 0)
        int tolerance;
    } cases[] = {
        {"two.png", 2, 0xFFFF0000u, 0xFF0000FFu, 0},
        {"two.tga", 2, 0xFFFF0000u, 0xFF0000FFu, 0},
        {"flat.jpg", 16, 0xFFC82878u, 0xFFC82878u, 6},
    };
    // Compares all four bytes, alpha included, each within the tolerance.
    auto near = [](uint32_t a, uint32_t b, int tolerance) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Named inside an X file, found beside it.
        std::string x = CubeX();
        // The first material ends with this text and belongs to face 0, so the texture name lands
        // on the face FaceTexture reads.
        x.replace(x.find("0.0;0.0;0.0;; }"), 15, std::string("0.0;0.0;0.0;; TextureFilename { \"") + c.name + "\"; } }");
        WriteText(dir + "textured.x", x);
        // Target slot 1 replaces the fixture's cube, and the texture is found beside the X file.
        ASSERT_EQ(Load(dir + "textured.x", 0, {}, 0, 1), 1);
        rm::Texture* t = FaceTexture();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width, c.w);
        EXPECT_TRUE(near(t->At(0, 0), c.first, c.tolerance)) << std::hex << t->At(0, 0);
        EXPECT_TRUE(near(t->At(1, 0), c.second, c.tolerance)) << std::hex << t->At(1, 0);
        // Chosen as the object's own texture.
        ASSERT_EQ(Load(WriteCube(), 0, {}, 0, 1), 1);
        // The same file is then set as slot 1's own texture on a fresh plain cube.
        std::strcpy(ObjectTextureName[1], (dir + c.name).c_str());
        CurrentObject = 1;
        ASSERT_EQ(ApplyObjectTexture(), 1);
        ASSERT_TRUE(FaceTexture());
        EXPECT_TRUE(near(FaceTexture()->At(1, 0), c.second, c.tolerance)) << std::hex << FaceTexture()->At(1, 0);
    }
    // No format may raise a message box on either path.
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(TextureTest, TheCorpusCrateWearsItsPng) {
    ASSERT_EQ(Load(MRVX_SOURCE_DIR "/../shared/corpus/x/crate.x", 0, {}, 0, 1), 1);
    rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[1].get());
    ASSERT_TRUE(mb);
    const rm::Texture* crate = nullptr;
    // Any face of the crate may carry the texture, so the first one whose file ends in crate.png
    // is taken.
    for (size_t i = 0; i < mb->GetFaceCount() && !crate; ++i)
        if (rm::Texture* t = mb->GetFace(i)->texture.get(); t && t->file.ends_with("crate.png")) crate = t;
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->width, 64);
    EXPECT_EQ(crate->height, 32);
}

TEST_F(TextureTest, TextureFilesAreLookedForBesideTheSceneFile) {
    std::filesystem::create_directory(dir + "scenes");
    std::filesystem::copy_file(texture, dir + "scenes/WOOD.BMP");
    SceneFilePath = dir + "scenes/demo.scn";
    // Only the file name is used, and it matches WOOD.BMP in the scene file's directory despite
    // the different case; the slot's name is rewritten to the found path.
    std::strcpy(ObjectTextureName[1], "C:\\textures\\wood.bmp");
    CurrentObject = 1;
    EXPECT_EQ(ApplyObjectTexture(), 1);
    EXPECT_STREQ(ObjectTextureName[1], (dir + "scenes/WOOD.BMP").c_str());
    std::strcpy(ObjectTextureName[1], "C:\\textures\\none.bmp");
    headless::QueuePress("MESSAGE", ui::IdOk);
    // When no file is found the call returns -2, the message quotes the name as given, and the
    // name stays unchanged.
    EXPECT_EQ(ApplyObjectTexture(), -2);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Texture file 'C:\\textures\\none.bmp' does not exist!\r\n"});
    EXPECT_STREQ(ObjectTextureName[1], "C:\\textures\\none.bmp");
    // Nothing to apply at all.
    ObjectTextureName[1][0] = 0;
    // An empty texture name returns -1 without any message.
    EXPECT_EQ(ApplyObjectTexture(), -1);
}

// Applying resets the U origin to 0, and each scene step then adds MoveSpeedU.
TEST_F(TextureTest, MovingTexturesScrollEveryFrame) {
    ObjectParams[1].MoveTexture = 1;
    ObjectParams[1].MoveSpeedU = 0.01f;
    ObjectParams[1].TextureOriginU = 0.7f;
    CurrentObject = 1;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(ObjectParams[1].TextureOriginU, 0);
    float u0 = 0;
    for (int frame = 1; frame <= 3; ++frame) {
        context.scene->Move(1);
        EXPECT_NEAR(ObjectParams[1].TextureOriginU, 0.01f * frame, 1e-6);
        EXPECT_EQ(ObjectParams[1].TextureOriginV, 0);
        if (frame == 1) u0 = GetMeshBuilder(ObjectFrame[1].get())->texcoords[0].u;
    }
    // Frames 1 to 3 are two steps apart, so u moves by 2 x 0.01.
    EXPECT_NEAR(GetMeshBuilder(ObjectFrame[1].get())->texcoords[0].u - u0, 0.02f, 1e-5);
    // Switched off, the step takes itself away after one last run.
    ObjectParams[1].MoveTexture = 0;
    // Two more steps add only one 0.01 (from 0.03 to 0.04): the step runs once more after being
    // switched off and then removes itself.
    context.scene->Move(1);
    context.scene->Move(1);
    EXPECT_NEAR(ObjectParams[1].TextureOriginU, 0.04f, 1e-6);
}

// Chrome texture coordinates follow the camera while ChromeActive is set; reapplying with another
// wrap clears it, and the coordinates then stay fixed.
TEST_F(TextureTest, ChromeFollowsTheCameraUntilAnotherWrapIsChosen) {
    ObjectParams[1].WrapMethod = WRAP_CHROME;
    CurrentObject = 1;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(ChromeActive[1], 1);
    rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[1].get());
    context.scene->Move(1);
    const float before = mb->texcoords[0].u;
    context.camera->SetPosition(context.scene.get(), 30, 10, -40);
    context.scene->Move(1);
    // Moving the camera and stepping the scene recomputes u for the chrome wrap.
    EXPECT_NE(mb->texcoords[0].u, before);
    EXPECT_EQ(ObjectParams[1].TextureOriginU, 0.5f);   // the scroll step leaves chrome alone

    ObjectParams[1].WrapMethod = WRAP_FLAT;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(ChromeActive[1], 0);
    const float flat = mb->texcoords[0].u;
    context.camera->SetPosition(context.scene.get(), -30, 10, -40);
    context.scene->Move(1);
    context.scene->Move(1);
    // After the flat wrap, neither camera moves nor scene steps change u.
    EXPECT_EQ(mb->texcoords[0].u, flat);
}

// A four-byte RIFF stub cannot be opened as a clip, and the picture fallback also fails, giving
// two messages and -2.
TEST_F(TextureTest, AviTexturesTakeTheClipPath) {
    WriteText(dir + "clip.avi", "RIFF");
    std::strcpy(ObjectTextureName[1], (dir + "clip.avi").c_str());
    CurrentObject = 1;
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(ApplyObjectTexture(), -2);
    // The clip does not open, and then no picture can be made of the file either.
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Can not open avi file :" + dir + "clip.avi\r\n",
                                                                  "Invalid Texture Format!\r\n"}));
}

}  // namespace
}  // namespace objects_test
