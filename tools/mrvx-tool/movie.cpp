// mrvx-tool movie: a scene played from its first key and encoded as a movie file. Time is
// the movie's own: frame n stands at n / fps seconds for the animation and for video clips,
// so the file is the same however fast the machine renders.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include "anim/anim.h"
#include "app/app.h"
#include "app/display.h"
#include "media/media.h"
#include "persist/persist.h"
#include "platform/av/av.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tool.h"

namespace {

constexpr double kMaxSeconds = 3600;
constexpr int kMaxFps = 120;

struct MovieOptions {
    std::string scene, out;
    int width = 0, height = 0, bits = 0;
    double seconds = 0;
    int fps = 30;
};

int Refuse(const char* format, const std::string& what) {
    std::fprintf(stderr, "movie: ");
    std::fprintf(stderr, format, what.c_str());
    std::fprintf(stderr, "\nusage: mrvx-tool movie SCENE.scn --mode WIDTHxHEIGHTxDEPTH --seconds N [--fps F] -o OUT.mp4\n");
    return 1;
}

// 0 when the arguments are usable, else the exit code after a message.
int Parse(int argc, char** argv, MovieOptions& o) {
    bool mode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if ((arg == "--mode" || arg == "--seconds" || arg == "--fps" || arg == "-o") && !has_value)
            return Refuse("%s needs a value", arg);
        if (arg == "--mode") {
            char tail = 0;
            const char* text = argv[++i];
            if (std::sscanf(text, "%dx%dx%d%c", &o.width, &o.height, &o.bits, &tail) != 3 ||
                !dd::IsSupportedMode(o.width, o.height, o.bits))
                return Refuse("%s is no display mode (640x480, 800x600 or 1024x768 at 16, 24 or 32)", text);
            mode = true;
        } else if (arg == "--seconds") {
            char* end = nullptr;
            const std::string text = argv[++i];
            o.seconds = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || !std::isfinite(o.seconds) || o.seconds <= 0 || o.seconds > kMaxSeconds)
                return Refuse("--seconds %s is no length (more than 0, at most 3600)", text);
        } else if (arg == "--fps") {
            char* end = nullptr;
            const std::string text = argv[++i];
            const long fps = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || fps < 1 || fps > kMaxFps)
                return Refuse("--fps %s is no frame rate (a whole number from 1 to 120)", text);
            o.fps = int(fps);
        } else if (arg == "-o") {
            o.out = argv[++i];
            if (o.out.empty()) return Refuse("%s-o needs a file name", "");
        } else if (!arg.empty() && arg[0] != '-' && o.scene.empty()) {
            o.scene = arg;
        } else {
            return Refuse("unexpected argument '%s'", arg);
        }
    }
    if (o.scene.empty()) return Refuse("%sno scene file given", "");
    if (strcasecmp(sys::SplitPath(o.scene).ext.c_str(), ".scn"))
        return Refuse("%s: only scene files (.scn) can be made into movies", o.scene);
    if (!mode) return Refuse("%s--mode is missing", "");
    if (o.seconds <= 0) return Refuse("%s--seconds is missing", "");
    if (o.out.empty()) return Refuse("%s-o is missing", "");
    if (std::llround(o.seconds * o.fps) < 1) return Refuse("%s: shorter than one frame", std::to_string(o.seconds));
    return 0;
}

// The movie's clock for clips and plug-ins: the time of the frame being made. It starts at
// one second, as the real clock does, because 0 means "not started" to a clip. The hundredth
// of a frame keeps float rounding from putting a clip frame boundary a frame late.
int MovieFrame = 0, MovieFps = 1;
float MovieClock() { return float(1.0 + (MovieFrame + 0.01) / MovieFps); }

av::Pixels SurfacePixels(dd::PixelFormat f) {
    switch (f) {
    case dd::PixelFormat::Rgb565: return av::Pixels::Rgb565;
    case dd::PixelFormat::Bgr888: return av::Pixels::Bgr888;
    case dd::PixelFormat::Xrgb8888: break;
    }
    return av::Pixels::Xrgb8888;
}

// A new file beside the target, so the rename that finishes the movie stays on one file
// system and a failed run never touches an existing file of that name.
std::string CreateTempBeside(const std::string& target, std::string& error) {
    const std::filesystem::path p(target);
    std::string pattern = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return pattern;
}

bool Fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "movie: %s: %s\n", file.c_str(), why.c_str());
    return false;
}

// The scene played from its first key, looping, one encoded frame per rendered frame.
bool RenderMovie(const MovieOptions& o, av::Movie* movie, dd::PixelFormat format, int frames) {
    if (!LoadSceneQuietly(o.scene, "movie")) return false;
    SetDisplayMode(TheRenderContext->window, TheRenderContext, o.width, o.height, 2, o.bits);
    // The encoder reads rows of exactly this size and layout.
    const dd::SurfaceRef& primary = TheRenderContext->primary;
    if (!primary || primary->width != o.width || primary->height != o.height || primary->format != format)
        return Fail(o.scene, "the display mode could not be set");
    // The frame-rate factor comes from the movie's rate, never from a measured one.
    const float frame_rate = float(o.fps) / 100.0f;   // frames per 10 milliseconds
    MovieFrame = 0;
    FrameRate = frame_rate;
    // The step the load armed, then play; a movie has no sound track, so no music starts.
    if (!RenderFrame()) return Fail(o.scene, "rendering failed");
    std::memset(MusicFileName, 0, sizeof MusicFileName);
    PlayLooping();
    for (int n = 0; n < frames; ++n) {
        MovieFrame = n;
        FrameRate = frame_rate;
        if (!RenderFrame()) return Fail(o.scene, "rendering failed at frame " + std::to_string(n));
        const dd::Surface& picture = *TheRenderContext->primary;
        std::string error;
        if (!av::AddMovieFrame(movie, picture.Row(0), picture.pitch, error)) return Fail(o.out, error);
        std::fprintf(stderr, "\rmovie: frame %d of %d", n + 1, frames);
        std::fflush(stderr);
    }
    std::fprintf(stderr, "\n");
    return true;
}

}  // namespace

int ToolMovie(int argc, char** argv) {
    MovieOptions o;
    if (const int rc = Parse(argc, argv, o)) return rc;
    {
        // Read once here for a reason to give; the program's own load only says that it failed.
        auto image = std::make_unique<SceneImage>();
        std::string error;
        if (!ReadSceneImage(o.scene, *image, error)) return Fail(o.scene, error), 1;
    }
    const int frames = int(std::llround(o.seconds * o.fps));

    std::string error;
    const std::string temp = CreateTempBeside(o.out, error);
    if (temp.empty()) return Fail(o.out, "cannot create a file beside it (" + error + ")"), 1;
    const dd::PixelFormat format = o.bits == 16 ? dd::PixelFormat::Rgb565
                                   : o.bits == 24 ? dd::PixelFormat::Bgr888
                                                  : dd::PixelFormat::Xrgb8888;
    av::Movie* movie = av::OpenMovie(temp, o.out, o.width, o.height, o.fps, SurfacePixels(format), error);
    if (!movie) {
        unlink(temp.c_str());
        return Fail(o.out, error), 1;
    }
    if (!StartProgram(std::string(), o.width, o.height, o.bits)) {
        av::AbandonMovie(movie);
        unlink(temp.c_str());
        return Fail(o.scene, "cannot start the renderer"), 1;
    }
    MovieFps = o.fps;
    VideoClock = MovieClock;
    WaitForEachVideoFrame = true;
    bool ok = RenderMovie(o, movie, format, frames);
    ShutDown();
    VideoClock = RealVideoClock;
    WaitForEachVideoFrame = false;

    if (ok && !av::FinishMovie(movie, error)) ok = Fail(o.out, error);
    else if (!ok) av::AbandonMovie(movie);
    if (ok && std::rename(temp.c_str(), o.out.c_str()) != 0) ok = Fail(o.out, std::strerror(errno));
    if (!ok) {
        unlink(temp.c_str());
        return 1;
    }
    std::fprintf(stderr, "movie: %s: %d frames of %dx%d at %d fps, %s\n", o.out.c_str(), frames, o.width, o.height,
                 o.fps, av::MovieCodecName() == "h264" ? "H.264" : "MPEG-4 part 2");
    return 0;
}
