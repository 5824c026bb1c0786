// Video clips drawn as textures, advanced once per rendered frame. Clips are shared by
// base name; each open clip decodes on its own worker (platform/av), so the frame renderer
// only copies the newest finished frame and never waits for the decoder.
#include "media/media.h"

#include <strings.h>
#include <cstring>
#include "app/helpers.h"
#include "platform/sys/sys.h"
#include "scene/scene.h"

VideoTextureSlot VideoTextures[VIDEO_SLOTS];

// Seconds since a moment just before the first call, so a float keeps millisecond steps
// and the first reading is never the 0 that means "not started".
float RealVideoClock() {
    static const uint32_t base = sys::Milliseconds() - 1000;
    return float(sys::Milliseconds() - base) / 1000.0f;
}
float (*VideoClock)() = RealVideoClock;
bool WaitForEachVideoFrame = false;

static bool IsAvi(const std::string& path) { return strcasecmp(sys::SplitPath(path).ext.c_str(), ".avi") == 0; }

// The surface takes the display's pixel format.
static dd::PixelFormat DisplayFormat() {
    if (dd::SurfaceRef primary = dd::PrimarySurface()) return primary->format;
    switch (dd::CurrentMode().bits) {
    case 16: return dd::PixelFormat::Rgb565;
    case 24: return dd::PixelFormat::Bgr888;
    default: return dd::PixelFormat::Xrgb8888;
    }
}

static av::Pixels ClipPixels(dd::PixelFormat f) {
    switch (f) {
    case dd::PixelFormat::Rgb565: return av::Pixels::Rgb565;
    case dd::PixelFormat::Bgr888: return av::Pixels::Bgr888;
    case dd::PixelFormat::Xrgb8888: break;
    }
    return av::Pixels::Xrgb8888;
}

static void CloseSlot(VideoTextureSlot& v) {
    av::CloseClip(v.Stream);
    v = VideoTextureSlot{};
}

int OpenVideoTexture(const std::string& path, int) {
    if (!IsAvi(path)) return -2;
    const std::string base = sys::SplitPath(path).name;
    for (int i = 0; i < VIDEO_SLOTS; ++i)
        if (VideoTextures[i].InUse && strcasecmp(VideoTextures[i].Name, base.c_str()) == 0) return i;
    int slot = -1;
    for (int i = 0; i < VIDEO_SLOTS && slot < 0; ++i)
        if (!VideoTextures[i].InUse) slot = i;
    if (slot < 0) {
        ShowMessage(0, "10 is Max # of Avis!");
        return -1;
    }
    VideoTextureSlot& v = VideoTextures[slot];
    const dd::PixelFormat format = DisplayFormat();
    std::string error;
    v.Stream = av::OpenClip(path, ClipPixels(format), v.Info, error);
    if (!v.Stream) {
        ShowMessage(0, "Can not open avi file :%s", path.c_str());
        CloseSlot(v);
        return -1;
    }
    // A half-made slot is no use to anyone: release it and fail the open.
    if (dd::CreateSurface(v.Info.width, v.Info.height, format, v.Surface) != dd::Ok) {
        ShowMessage(0, "Can not create surface for avistream #%d", slot);
        CloseSlot(v);
        return -1;
    }
    if (rm::CreateTextureFromSurface(v.Surface.get(), v.Texture, rm::TexelOrder::Argb, false) != rm::Ok) {
        ShowMessage(0, "Can not create texture from surface %d for avistream #%d", slot, slot);
        CloseSlot(v);
        return -1;
    }
    v.InUse = 1;
    std::strncpy(v.Name, base.c_str(), sizeof v.Name - 1);
    return slot;
}

int UpdateVideoFrame(int i) {
    if (i < 0 || i >= VIDEO_SLOTS || VideoTextures[i].InUse <= 0 || !VideoTextures[i].Stream) return VIDEO_NO_FRAME;
    VideoTextureSlot& v = VideoTextures[i];
    const float now = VideoClock();
    if (v.StartTime == 0) v.StartTime = now;
    const float elapsed = now - v.StartTime;
    const double rate = v.Info.scale ? double(v.Info.rate) / v.Info.scale : 0;
    int frame = int(elapsed * rate);
    if (frame < 0 || frame >= v.Info.length) {
        v.StartTime = now;
        frame = v.Info.start + 1;
        if (frame >= v.Info.length) frame = v.Info.length - 1;
    }
    av::WantFrame(v.Stream, frame);
    if (WaitForEachVideoFrame) av::WaitForWantedFrame(v.Stream);

    uint8_t* bits = nullptr;
    int pitch = 0;
    if (dd::Lock(*v.Surface, &bits, &pitch) != dd::Ok) return VIDEO_NO_FRAME;
    // Rows go in the order the clip stores them, its bottom row first, as the frames of
    // earlier versions did: saved wraps were set up for that.
    const int shown = av::CopyFrame(v.Stream, bits, pitch, true);
    dd::Unlock(*v.Surface);
    if (shown < 0) return VIDEO_NO_FRAME;
    v.ShownFrame = shown;
    return 0;
}

// True when an object shows the clip: its texture file has the clip's base name and its
// texture is on.
static bool ClipInUse(const char* name) {
    for (int j = 1; j < SLOT_ROWS; ++j) {
        if (ObjectParams[j].TextureOff != 0 || ObjectTextureName[j][0] == 0) continue;
        const std::string_view texture(ObjectTextureName[j], strnlen(ObjectTextureName[j], NAME_LENGTH));
        if (strcasecmp(sys::SplitPath(texture).name.c_str(), name) == 0) return true;
    }
    return false;
}

void ReleaseUnusedVideoTextures() {
    for (VideoTextureSlot& v : VideoTextures)
        if (v.InUse > 0 && !ClipInUse(v.Name)) CloseSlot(v);
}

void WaitForVideoFrames() {
    for (VideoTextureSlot& v : VideoTextures)
        if (v.InUse > 0) av::WaitForWantedFrame(v.Stream);
}
