// Run-time binding of FFmpeg and FluidSynth under the sonames the build found.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <fluidsynth.h>

#include <dlfcn.h>

#include "platform/av/libs.h"

namespace av {

#define MRVX_DEFINE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
MRVX_FFMPEG_FUNCTIONS(MRVX_DEFINE_LIBRARY_FUNCTION)
MRVX_SWSCALE_FUNCTIONS(MRVX_DEFINE_LIBRARY_FUNCTION)
MRVX_FLUIDSYNTH_FUNCTIONS(MRVX_DEFINE_LIBRARY_FUNCTION)
#undef MRVX_DEFINE_LIBRARY_FUNCTION

namespace {

// Local binding keeps the libraries' own dependencies out of everyone else's lookups; a
// library stays open for the life of the process, as a linked one would.
void* Open(const char* soname, std::string& error) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = std::string("cannot load ") + soname + " (" + (why ? why : "unknown reason") + ")";
    }
    return handle;
}

template <typename F>
bool Bind(void* handle, const char* soname, const char* name, F& slot, std::string& error) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot) error = std::string(soname) + " has no " + name;
    return slot != nullptr;
}

struct Loaded {
    bool ok = false;
    std::string error;
};

}  // namespace

#define MRVX_BIND(name) &&Bind(handle, soname, #name, name, loaded.error)

bool LoadFfmpeg(std::string& error) {
    static const Loaded result = [] {
        Loaded loaded;
        // dlsym on libavformat also finds libavcodec's and libavutil's functions: they are
        // its dependencies.
        const char* soname = MRVX_LIBAVFORMAT;
        void* handle = Open(soname, loaded.error);
        if (!handle || !(true MRVX_FFMPEG_FUNCTIONS(MRVX_BIND))) return loaded;
        soname = MRVX_LIBSWSCALE;
        handle = Open(soname, loaded.error);
        loaded.ok = handle && (true MRVX_SWSCALE_FUNCTIONS(MRVX_BIND));
        return loaded;
    }();
    if (!result.ok) error = result.error;
    return result.ok;
}

bool LoadFluidSynth(std::string& error) {
    static const Loaded result = [] {
        Loaded loaded;
        const char* soname = MRVX_LIBFLUIDSYNTH;
        void* handle = Open(soname, loaded.error);
        loaded.ok = handle && (true MRVX_FLUIDSYNTH_FUNCTIONS(MRVX_BIND));
        return loaded;
    }();
    if (!result.ok) error = result.error;
    return result.ok;
}

#undef MRVX_BIND

}  // namespace av
