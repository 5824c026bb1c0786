// Video clips as textures: opening and sharing by name, the clip's own frame rate and
// loop, the display's pixel formats, releasing, and files that are no clips.
#include <cstring>
#include <fstream>
#include <set>
#include "media_fixture.h"
#include "render/render_fixture.h"

namespace media_test {
namespace {

class VideoTest : public MediaTest {
protected:
    // One update on the fake clock, with the decoder given time to catch up first.
    int ShowFrameAt(int slot, float now) {
        FakeNow = now;
        UpdateVideoFrame(slot);
        WaitForVideoFrames();
        return UpdateVideoFrame(slot);
    }
    // The clip slot an object's texture took, or -1.
    int SlotOf(int object) {
        rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[object].get());
        rm::Texture* t = mb && mb->GetFace(0) ? mb->GetFace(0)->texture.get() : nullptr;
        for (int i = 0; i < VIDEO_SLOTS; ++i)
            if (VideoTextures[i].InUse && t && VideoTextures[i].Texture.get() == t) return i;
        return -1;
    }
    int UsedSlots() {
        int n = 0;
        for (const VideoTextureSlot& v : VideoTextures) n += v.InUse ? 1 : 0;
        return n;
    }
};

uint32_t Pixel32(const dd::Surface& s, int x, int y) { return dd::PixelAt(s, x, y); }

TEST_F(VideoTest, ClipPlaysAtItsOwnRateAndLoops) {
    const int s = TexturedCube(NumberedClip());
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const int v = SlotOf(s);
    ASSERT_GE(v, 0);
    EXPECT_EQ(VideoTextures[v].Info.width, 32);
    EXPECT_EQ(VideoTextures[v].Info.height, 24);
    EXPECT_EQ(VideoTextures[v].Info.length, 100);
    struct Step {
        float now;
        int frame;
    } steps[] = {
        {100.0f, 0},     // the first update starts the clip
        {101.0f, 25},
        {102.0f, 50},    // 25 frames per second: frame 50 two seconds after the start
        {103.5f, 87},
        {104.25f, 1},    // past the last frame: the loop starts again at the frame after the first
        {105.25f, 25},   // ... and counts from that restart
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.now);
        ASSERT_EQ(ShowFrameAt(v, st.now), 0);
        EXPECT_EQ(VideoTextures[v].ShownFrame, st.frame);
        // Red 2n, green 3n; the surface's first row is the clip's bottom row (blue 0).
        const uint32_t want = 0xFF000000u | uint32_t(st.frame * 2 % 256) << 16 | uint32_t(st.frame * 3 % 256) << 8;
        EXPECT_EQ(Pixel32(*VideoTextures[v].Surface, 5, 0), want);
        EXPECT_EQ(Pixel32(*VideoTextures[v].Surface, 5, 23), want | 0xFF);
    }
    // The renderer's notification carries the frame into the texture the mesh draws.
    VideoTextures[v].Texture->Changed(true, false);
    EXPECT_EQ(VideoTextures[v].Texture->At(0, 0) & 0xFFFFFF, uint32_t(50 << 16 | 75 << 8));
}

// A batch render (a movie) waits in each update, so one update per frame shows exactly the
// frame its clock names, forward and across a seek, whatever the decoder's pace.
TEST_F(VideoTest, BatchRenderShowsTheClockFrameAtEveryUpdate) {
    const int s = TexturedCube(NumberedClip());
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const int v = SlotOf(s);
    ASSERT_GE(v, 0);
    WaitForEachVideoFrame = true;
    const struct {
        float now;
        int frame;
    } steps[] = {{100.0f, 0}, {100.04f + 1e-3f, 1}, {100.08f + 1e-3f, 2}, {102.0f, 50}, {103.96f + 1e-3f, 99}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.now);
        FakeNow = st.now;
        EXPECT_EQ(UpdateVideoFrame(v), 0);
        EXPECT_EQ(VideoTextures[v].ShownFrame, st.frame);
        const uint32_t want = 0xFF000000u | uint32_t(st.frame * 2 % 256) << 16 | uint32_t(st.frame * 3 % 256) << 8;
        EXPECT_EQ(Pixel32(*VideoTextures[v].Surface, 5, 0), want);
    }
}

TEST_F(VideoTest, ClipsAreSharedByBaseNameWhateverTheCase) {
    const std::string clip = NumberedClip();
    std::filesystem::create_directories(dir + "a");
    std::filesystem::create_directories(dir + "b");
    std::filesystem::copy_file(clip, dir + "a/clip.avi");
    std::filesystem::copy_file(clip, dir + "b/CLIP.AVI");
    std::filesystem::copy_file(clip, dir + "movie.AVI");
    objects_test::WriteBmp(dir + "movie.avi.bmp", 4, 4, [](int, int) { return 0x00FFFFFFu; });

    const int first = TexturedCube(dir + "a/clip.avi");
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const int second = TexturedCube(dir + "b/CLIP.AVI");
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_GE(SlotOf(first), 0);
    EXPECT_EQ(SlotOf(first), SlotOf(second));
    EXPECT_EQ(UsedSlots(), 1);

    EXPECT_EQ(OpenVideoTexture(dir + "movie.avi.bmp", 0), -2);   // a picture, not a clip
    const int movie = TexturedCube(dir + "movie.AVI");
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_GE(SlotOf(movie), 0);
    EXPECT_NE(SlotOf(movie), SlotOf(first));
    EXPECT_EQ(UsedSlots(), 2);
    const int picture = TexturedCube(dir + "movie.avi.bmp");
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(SlotOf(picture), -1);
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(VideoTest, SlotIsFreedByTheTextureAssignmentAfterItsLastUser) {
    const std::string clip = NumberedClip();
    const std::string picture = dir + "plain.bmp";
    objects_test::WriteBmp(picture, 4, 4, [](int, int) { return 0x00808080u; });
    const int a = TexturedCube(clip);
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const int b = TexturedCube(clip);
    ASSERT_EQ(ApplyObjectTexture(), 1);
    const int v = SlotOf(a);
    ASSERT_GE(v, 0);

    std::strcpy(ObjectTextureName[a], picture.c_str());
    CurrentObject = a;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(VideoTextures[v].InUse, 1);   // b still shows it

    // Turning the texture off counts as not using the clip.
    ObjectParams[b].TextureOff = 1;
    CurrentObject = b;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(VideoTextures[v].InUse, 0);
    EXPECT_EQ(VideoTextures[v].Name[0], 0);
    EXPECT_FALSE(VideoTextures[v].Texture);
    EXPECT_FALSE(VideoTextures[v].Stream);

    // The freed slot is the first free one again.
    ObjectParams[b].TextureOff = 0;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    EXPECT_EQ(SlotOf(b), v);
}

TEST_F(VideoTest, EleventhClipIsRefused) {
    const std::string clip = NumberedClip();
    for (int i = 0; i < VIDEO_SLOTS; ++i) {
        const std::string copy = dir + "clip" + std::to_string(i) + ".avi";
        std::filesystem::copy_file(clip, copy);
        TexturedCube(copy);
        ASSERT_EQ(ApplyObjectTexture(), 1);
    }
    EXPECT_EQ(UsedSlots(), VIDEO_SLOTS);
    std::filesystem::copy_file(clip, dir + "one-more.avi");
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(OpenVideoTexture(dir + "one-more.avi", 0), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"10 is Max # of Avis!"});
}

// Frame n of an uncompressed AVI as the file stores it, rows turned top row first (the
// stream format's height says which way the file has them).
std::string StoredFrame(const std::string& path, int n, int row_bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t strf = bytes.find("strf");
    if (strf == std::string::npos) return {};
    int32_t height = 0;
    std::memcpy(&height, bytes.data() + strf + 16, 4);
    size_t at = bytes.find("movi");
    for (int i = 0; at != std::string::npos && i <= n; ++i) at = bytes.find("00d", at + 4);
    if (at == std::string::npos || at + 8 > bytes.size()) return {};
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    std::string frame = bytes.substr(at + 8, size);
    if (height > 0) {
        std::string flipped;
        for (size_t row = frame.size() / row_bytes; row-- > 0;) flipped += frame.substr(row * row_bytes, row_bytes);
        frame = flipped;
    }
    return frame;
}

// Frames come in the display's pixel format; a 5-5-5 clip in a 5-6-5 surface moves red and
// green up one bit and leaves the lowest green bit 0. Rows stand in the order the clip
// stores them.
TEST_F(VideoTest, FramesTakeTheDisplaysPixelFormat) {
    struct Case {
        int bits;
        bool from_555;
        dd::PixelFormat format;
    } cases[] = {
        {16, true, dd::PixelFormat::Rgb565},
        {16, false, dd::PixelFormat::Rgb565},
        {24, false, dd::PixelFormat::Bgr888},
        {24, true, dd::PixelFormat::Bgr888},
        {32, true, dd::PixelFormat::Xrgb8888},
    };
    const std::string stored = StoredFrame(Clip555(), 10, 64);
    ASSERT_EQ(stored.size(), 32u * 24 * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.from_555 ? " from 5-5-5" : " from 32-bit"));
        ASSERT_EQ(dd::SetDisplayMode(640, 480, c.bits), dd::Ok);
        dd::SurfaceRef primary, back;
        ASSERT_EQ(dd::CreatePrimary(primary, back), dd::Ok);
        const int v = OpenVideoTexture(c.from_555 ? Clip555() : NumberedClip(), 0);
        ASSERT_GE(v, 0);
        const dd::Surface& surface = *VideoTextures[v].Surface;
        ASSERT_EQ(surface.format, c.format);
        ASSERT_EQ(surface.width, 32);
        ASSERT_EQ(surface.height, 24);
        ShowFrameAt(v, 100);
        ASSERT_EQ(ShowFrameAt(v, 100.4f), 0);
        ASSERT_EQ(VideoTextures[v].ShownFrame, 10);
        int checked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t got = dd::PixelAt(surface, x, y);
                if (!c.from_555) {
                    // Red 20, green 30; blue 255 in the clip's top half, which the surface holds last.
                    ASSERT_EQ(got, dd::PackColor(c.format, 20, 30, y >= 12 ? 255 : 0)) << x << "," << y;
                    ++checked;
                    continue;
                }
                // The surface's row y is the picture's row 23 - y.
                const size_t at = size_t((23 - y) * 32 + x) * 2;
                const uint32_t p = uint8_t(stored[at]) | uint8_t(stored[at + 1]) << 8;
                if (c.format == dd::PixelFormat::Rgb565) {
                    ASSERT_EQ(got, ((p & 0x001F) | ((p & 0xFFE0) << 1)) & 0xFFFF) << x << "," << y;
                } else {
                    // Widening 5 bits to 8 may or may not copy the top bits down.
                    uint8_t r, g, b, a;
                    dd::UnpackColor(c.format, got, r, g, b, a);
                    ASSERT_NEAR(r, (p >> 10 & 31) << 3, 7);
                    ASSERT_NEAR(g, (p >> 5 & 31) << 3, 7);
                    ASSERT_NEAR(b, (p & 31) << 3, 7);
                }
                ++checked;
            }
        EXPECT_EQ(checked, 32 * 24);
        // The texture reads the frame back whatever the surface's format: the clip's top
        // half is blue and lies in the surface's last rows.
        VideoTextures[v].Texture->Changed(true, false);
        EXPECT_GT(VideoTextures[v].Texture->At(7, 23) & 0xFF, 0xE0u);
        EXPECT_EQ(VideoTextures[v].Texture->At(7, 0) & 0xFF, 0u);
        ResetScene();
        ReleaseUnusedVideoTextures();
        ASSERT_EQ(VideoTextures[v].InUse, 0);
    }
}

// Frame n of a clip as ffmpeg itself decodes it: 0xAARRGGBB words, top row first.
std::vector<uint32_t> ReferenceFrame(const std::string& clip, int n, int w, int h) {
    const std::string out = clip + ".frame" + std::to_string(n) + ".raw";
    const std::string command = "ffmpeg -nostdin -y -v error -i '" + clip + "' -vf 'select=eq(n\\," + std::to_string(n) +
                                ")' -frames:v 1 -f rawvideo -pix_fmt bgra '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out, std::ios::binary);
    std::vector<uint32_t> px(size_t(w) * h);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size() * 4));
    EXPECT_TRUE(in.good());
    return px;
}

TEST_F(VideoTest, ClipsOfOtherCodecsPlay) {
    const char* codecs[][2] = {
        {"mpeg4.avi", "-c:v mpeg4 -q:v 2"},
        {"mjpeg.avi", "-c:v mjpeg -q:v 2"},
        {"h264.avi", "-c:v libx264 -preset ultrafast -crf 10"},
        {"raw24.avi", "-c:v rawvideo -pix_fmt bgr24"},
        {"pal8.avi", "-c:v rawvideo -pix_fmt pal8"},
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c[0]);
        const std::string clip = MakeClip(c[0], "testsrc=s=64x48:r=25:d=2", c[1]);
        const int v = OpenVideoTexture(clip, 0);
        ASSERT_GE(v, 0);
        EXPECT_EQ(VideoTextures[v].Info.length, 50);
        EXPECT_EQ(VideoTextures[v].Info.rate / VideoTextures[v].Info.scale, 25u);
        ShowFrameAt(v, 100);
        ASSERT_EQ(ShowFrameAt(v, 101), 0);
        ASSERT_EQ(VideoTextures[v].ShownFrame, 25);
        const std::vector<uint32_t> want = ReferenceFrame(clip, 25, 64, 48);
        const dd::Surface& s = *VideoTextures[v].Surface;
        long diff = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t got = dd::PixelAt(s, x, 47 - y), w = want[size_t(y) * 64 + x];
                for (int shift : {0, 8, 16}) diff += std::abs(int(got >> shift & 0xFF) - int(w >> shift & 0xFF));
            }
        // Chroma upsampling may differ by a step or two; a wrong frame or a flip costs far more.
        EXPECT_LT(diff, 64L * 48 * 3 * 3);
        ReleaseUnusedVideoTextures();
        EXPECT_EQ(VideoTextures[v].InUse, 0);
    }
}

// Files that are no playable clips are refused with the open message; nothing is left open.
TEST_F(VideoTest, FilesThatAreNoClipsAreRefused) {
    const std::string good = NumberedClip();
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mp4 = MakeClip("not-avi.mp4", "testsrc=s=32x24:r=25:d=1", "-c:v mpeg4");
    std::ifstream in4(mp4, std::ios::binary);
    std::string mp4_bytes((std::istreambuf_iterator<char>(in4)), std::istreambuf_iterator<char>());
    std::string huge = bytes;
    // The stream format's width and height (BITMAPINFOHEADER after "strf" + size).
    const size_t strf = huge.find("strf");
    ASSERT_NE(strf, std::string::npos);
    for (int i = 0; i < 4; ++i) huge[strf + 12 + i] = "\xff\xff\xff\x7f"[i];
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.avi", ""},
        {"text.avi", "RIFF is only a word here"},
        {"header-only.avi", bytes.substr(0, 64)},
        {"no-frames.avi", bytes.substr(0, bytes.find("movi") + 4)},
        {"mp4-inside.avi", mp4_bytes},
        {"playlist.avi", "#EXTM3U\n#EXTINF:1,\n" + good + "\n"},
        {"huge-frame.avi", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::ClearRecords();
        std::ofstream(dir + c.name, std::ios::binary) << c.content;
        headless::QueuePress("MESSAGE", ui::IdOk);
        EXPECT_EQ(OpenVideoTexture(dir + c.name, 0), -1);
        EXPECT_EQ(Messages(), std::vector<std::string>{"Can not open avi file :" + dir + c.name});
        EXPECT_EQ(UsedSlots(), 0);
    }
    // A clip cut off in the middle opens and shows the frames it still has.
    std::ofstream(dir + "cut.avi", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    headless::ClearRecords();
    // Whether FFmpeg finds a frame in the half left depends on its version: answer the
    // refusal if it comes, forget the answer if not.
    headless::QueuePress("MESSAGE", ui::IdOk);
    const int v = OpenVideoTexture(dir + "cut.avi", 0);
    if (v >= 0) {
        EXPECT_EQ(headless::PendingActions(), 1u);
        headless::DiscardScript();
        ShowFrameAt(v, 100);
        ShowFrameAt(v, 103);
        EXPECT_GE(VideoTextures[v].ShownFrame, 0);
        EXPECT_LT(VideoTextures[v].ShownFrame, 75);
        ReleaseUnusedVideoTextures();
    } else {
        EXPECT_EQ(Messages(), std::vector<std::string>{"Can not open avi file :" + dir + "cut.avi"});
    }
}

}  // namespace
}  // namespace media_test
