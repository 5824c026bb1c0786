// Clips and plug-ins for the media tests: clips are made at test time with ffmpeg's test
// sources in the build directory; the example plug-ins are built beside the program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "media/media.h"
#include "objects/objects_fixture.h"

namespace media_test {

// Runs ffmpeg on a lavfi source; the clip lands in the build directory's media-clips/.
// Existing clips are made again only when the recipe changed (the recipe sits beside it).
// A clip is written under a name of this process and renamed into place, so tests that run
// side by side never read a half-written one.
inline std::string MakeClip(const std::string& name, const std::string& source, const std::string& codec) {
    const std::string dir = std::string(MRVX_BINARY_DIR) + "/media-clips/";
    std::filesystem::create_directories(dir);
    const std::string path = dir + name;
    const std::string part = dir + "part-" + std::to_string(getpid()) + "-" + name;
    const std::string command = "ffmpeg -nostdin -y -v error -f lavfi -i \"" + source + "\" " + codec + " '" + part + "'";
    const std::string recipe = path + ".recipe", recipe_text = source + " | " + codec;
    std::string old;
    if (std::FILE* f = std::fopen(recipe.c_str(), "rb")) {
        char buf[1024];
        size_t n = std::fread(buf, 1, sizeof buf, f);
        old.assign(buf, n);
        std::fclose(f);
    }
    if (old != recipe_text || !std::filesystem::exists(path)) {
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::error_code ec;
        std::filesystem::rename(part, path, ec);
        EXPECT_FALSE(ec) << ec.message();
        if (std::FILE* f = std::fopen(recipe.c_str(), "wb")) {
            std::fwrite(recipe_text.data(), 1, recipe_text.size(), f);
            std::fclose(f);
        }
    }
    return path;
}

// 32 x 24 at 25 frames per second for 4 seconds, lossless: frame n has red 2n and green
// 3n (mod 256); the top half is blue 255, the bottom half blue 0.
inline std::string NumberedClip() {
    return MakeClip("numbered.avi",
                    "nullsrc=s=32x24:r=25:d=4,format=gbrp,geq=r='mod(N*2\\,256)':g='mod(N*3\\,256)':"
                    "b='if(lt(Y\\,12)\\,255\\,0)'",
                    "-c:v ffv1 -pix_fmt bgr0");
}

// The same frames as uncompressed 16-bit 5-5-5 pixels: red 8 (n mod 32), green 8 (3n mod 32),
// blue 248 in the top half.
inline std::string Clip555() {
    return MakeClip("rgb555.avi",
                    "nullsrc=s=32x24:r=25:d=4,format=gbrp,geq=r='8*mod(N\\,32)':g='8*mod(N*3\\,32)':"
                    "b='if(lt(Y\\,12)\\,248\\,0)'",
                    "-c:v rawvideo -pix_fmt rgb555le");
}

// Message texts as shown, without the line end the message box adds.
inline std::vector<std::string> Messages() {
    std::vector<std::string> m = headless::MessageTexts();
    for (std::string& t : m)
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    return m;
}

class MediaTest : public objects_test::ObjectsTest {
protected:
    static float FakeNow;
    static float FakeClock() { return FakeNow; }
    void SetUp() override {
        ObjectsTest::SetUp();
        FakeNow = 100;
        VideoClock = FakeClock;
    }
    void TearDown() override {
        ResetScene();   // empties the texture names, which lets every clip go
        for (const VideoTextureSlot& v : VideoTextures) EXPECT_EQ(v.InUse, 0);
        VideoClock = RealVideoClock;
        WaitForEachVideoFrame = false;
        dd::SetDisplayMode(640, 480, 32);
        ObjectsTest::TearDown();
    }
    // Loads a cube and gives it the texture file through the texture code.
    int TexturedCube(const std::string& texture) {
        const int s = Load(WriteCube("cube" + std::to_string(++cubes) + ".x"));
        EXPECT_GT(s, 0);
        if (s <= 0) return s;
        std::snprintf(ObjectTextureName[s], NAME_LENGTH, "%s", texture.c_str());
        CurrentObject = s;
        return s;
    }
    int cubes = 0;
};
inline float MediaTest::FakeNow = 100;

}  // namespace media_test
