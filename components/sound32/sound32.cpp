// sound32.dll: the module-music library. Tracker modules (MOD, XM, S3M, MTM, IT) are
// decoded with libopenmpt and played through an SDL2 audio device.
//
// Decoding happens only in APlayModule and AUpdateAudio, on the caller's thread: each call
// tops up a ring that holds several seconds, so a caller that updates once a second never
// lets it run dry. The device's callback only copies out of the ring: it neither allocates
// nor takes a lock, and the ring's two positions are the only state both threads touch.
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "media/sound_abi.h"

#define SOUND_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The record ALoadModuleFile hands out; callers read the voice count at its offset.
struct ModuleRecord {
    char Name[32];            // the module's title, cut to fit
    uint16_t Orders;          // song length in patterns played
    uint16_t Patterns;
    uint16_t Instruments;
    uint16_t Voices;          // channels the module plays on
    openmpt_module* Decoder;
};
static_assert(offsetof(ModuleRecord, Voices) == SOUND_MODULE_VOICES_OFFSET, "module record layout");

constexpr int kRingSeconds = 4;     // covers a caller that is late by up to three seconds
constexpr size_t kChunkFrames = 4096;
constexpr int kMaxVoices = 255;
constexpr uint64_t kMaxModuleBytes = 64u << 20;

struct Player {
    bool sdl_started = false;
    SDL_AudioDeviceID device = 0;
    int rate = 0, channels = 0;
    int voices = 0;
    ModuleRecord* module = nullptr;       // the one playing, if any
    bool decoder_done = false;            // the module has nothing more to give
    // The ring, in samples; the positions only grow. Written here, read by the callback.
    std::vector<int16_t> ring;
    std::atomic<uint64_t> written{0}, read{0};
};
Player g;

void Callback(void*, Uint8* stream, int len) {
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    const size_t want = size_t(len) / sizeof(int16_t);
    const size_t cap = g.ring.size();
    if (cap == 0) {
        std::memset(out, 0, want * sizeof(int16_t));
        return;
    }
    const uint64_t r = g.read.load(std::memory_order_relaxed);
    const uint64_t w = g.written.load(std::memory_order_acquire);
    const size_t n = size_t(std::min<uint64_t>(w - r, want));
    const size_t at = size_t(r % cap);
    const size_t first = std::min(n, cap - at);
    std::memcpy(out, g.ring.data() + at, first * sizeof(int16_t));
    std::memcpy(out + first, g.ring.data(), (n - first) * sizeof(int16_t));
    std::memset(out + n, 0, (want - n) * sizeof(int16_t));
    g.read.store(r + n, std::memory_order_release);
}

// Decodes into the free part of the ring until it is full or the module has ended.
void FillRing() {
    if (!g.module || g.decoder_done || g.ring.empty()) return;
    const size_t cap = g.ring.size();
    const size_t ch = size_t(g.channels);
    for (;;) {
        const uint64_t w = g.written.load(std::memory_order_relaxed);
        const uint64_t free_samples = cap - (w - g.read.load(std::memory_order_acquire));
        const size_t at = size_t(w % cap);
        // Whole frames up to the ring's end: the ring's size is a multiple of the frame.
        const size_t frames = std::min<size_t>({size_t(free_samples) / ch, (cap - at) / ch, kChunkFrames});
        if (frames == 0) return;
        int16_t* dst = g.ring.data() + at;
        const size_t got = ch == 2 ? openmpt_module_read_interleaved_stereo(g.module->Decoder, g.rate, frames, dst)
                                   : openmpt_module_read_mono(g.module->Decoder, g.rate, frames, dst);
        g.written.store(w + got * ch, std::memory_order_release);
        if (got < frames) {
            g.decoder_done = true;
            return;
        }
    }
}

// Stops the callback from reading before the ring is touched from here.
void HaltOutput() {
    if (!g.device) return;
    SDL_PauseAudioDevice(g.device, 1);
    SDL_LockAudioDevice(g.device);   // waits out a callback under way
    SDL_UnlockAudioDevice(g.device);
    g.read.store(0);
    g.written.store(0);
}

void CopyTitle(ModuleRecord& m) {
    const char* title = openmpt_module_get_metadata(m.Decoder, "title");
    std::snprintf(m.Name, sizeof m.Name, "%s", title ? title : "");
    openmpt_free_string(title);
}

uint16_t Count16(int32_t n) { return uint16_t(std::clamp<int32_t>(n, 0, 0xFFFF)); }

}  // namespace

// Starts the audio subsystem; calling it again while started is fine.
SOUND_EXPORT int AInitialize() {
    if (g.sdl_started) return SOUND_ERROR_NONE;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SOUND_ERROR_NO_DEVICE;
    g.sdl_started = true;
    return SOUND_ERROR_NONE;
}

SOUND_EXPORT int AOpenAudio(const AudioRequestRecord* request) {
    if (!request) return SOUND_ERROR_ARGUMENT;
    if (!g.sdl_started || g.device) return SOUND_ERROR_NOT_READY;
    // Only 16-bit output, mono or stereo, at a rate a device can take.
    const uint16_t known = SOUND_FORMAT_16BITS | SOUND_FORMAT_STEREO;
    if (!(request->Format & SOUND_FORMAT_16BITS) || (request->Format & ~known) || request->SampleRate < 8000)
        return SOUND_ERROR_ARGUMENT;
    SDL_AudioSpec want{}, have{};
    want.freq = request->SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = (request->Format & SOUND_FORMAT_STEREO) ? 2 : 1;
    want.samples = 1024;
    want.callback = Callback;
    // No changes allowed: SDL converts to whatever the device really takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) return SOUND_ERROR_NO_DEVICE;
    try {
        g.ring.assign(size_t(want.freq) * want.channels * kRingSeconds, 0);
    } catch (const std::bad_alloc&) {
        SDL_CloseAudioDevice(device);
        return SOUND_ERROR_NO_DEVICE;
    }
    g.device = device;
    g.rate = want.freq;
    g.channels = want.channels;
    g.read.store(0);
    g.written.store(0);
    return SOUND_ERROR_NONE;
}

// Reads the file (from offset on) and makes a decoder for it; *module stays null on failure.
SOUND_EXPORT int ALoadModuleFile(const char* path, void** module, uint32_t offset) {
    if (!path || !module) return SOUND_ERROR_ARGUMENT;
    *module = nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return SOUND_ERROR_FILE;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && uint64_t(size) <= kMaxModuleBytes && uint64_t(size) >= offset &&
         std::fseek(f, long(offset), SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size) - offset);
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) return SOUND_ERROR_FILE;

    openmpt_module* decoder = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                 nullptr, openmpt_error_func_ignore, nullptr,
                                                                 nullptr, nullptr, nullptr);
    if (!decoder) return SOUND_ERROR_FORMAT;
    auto* m = new (std::nothrow) ModuleRecord{};
    if (!m) {
        openmpt_module_destroy(decoder);
        return SOUND_ERROR_FORMAT;
    }
    m->Decoder = decoder;
    m->Orders = Count16(openmpt_module_get_num_orders(decoder));
    m->Patterns = Count16(openmpt_module_get_num_patterns(decoder));
    m->Instruments = Count16(std::max(openmpt_module_get_num_instruments(decoder), openmpt_module_get_num_samples(decoder)));
    m->Voices = Count16(openmpt_module_get_num_channels(decoder));
    CopyTitle(*m);
    // Play the song once: its end is what AGetModuleStatus reports.
    openmpt_module_set_repeat_count(decoder, 0);
    *module = m;
    return SOUND_ERROR_NONE;
}

SOUND_EXPORT int AOpenVoices(int voices) {
    if (voices < 1 || voices > kMaxVoices) return SOUND_ERROR_ARGUMENT;
    g.voices = voices;
    return SOUND_ERROR_NONE;
}

// Plays the module from its start; a module already playing is stopped first.
SOUND_EXPORT int APlayModule(void* module) {
    auto* m = static_cast<ModuleRecord*>(module);
    if (!m) return SOUND_ERROR_ARGUMENT;
    if (!g.device || g.voices < 1 || g.voices < m->Voices) return SOUND_ERROR_NOT_READY;
    HaltOutput();
    g.module = m;
    g.decoder_done = false;
    openmpt_module_set_position_seconds(m->Decoder, 0.0);
    FillRing();
    SDL_PauseAudioDevice(g.device, 0);
    return SOUND_ERROR_NONE;
}

// *stopped: 0 while the module plays, 1 once all of it has been heard or nothing plays.
SOUND_EXPORT int AGetModuleStatus(int* stopped) {
    if (!stopped) return SOUND_ERROR_ARGUMENT;
    const bool drained = g.read.load(std::memory_order_acquire) == g.written.load(std::memory_order_relaxed);
    *stopped = !g.module || (g.decoder_done && drained) ? 1 : 0;
    return SOUND_ERROR_NONE;
}

// Keeps the output going: decodes what the device will need next.
SOUND_EXPORT int AUpdateAudio() {
    if (!g.device) return SOUND_ERROR_NOT_READY;
    FillRing();
    return SOUND_ERROR_NONE;
}

SOUND_EXPORT int AStopModule() {
    HaltOutput();
    g.module = nullptr;
    g.decoder_done = false;
    return SOUND_ERROR_NONE;
}

SOUND_EXPORT int ACloseVoices() {
    g.voices = 0;
    return SOUND_ERROR_NONE;
}

SOUND_EXPORT int AFreeModuleFile(void* module) {
    auto* m = static_cast<ModuleRecord*>(module);
    if (!m) return SOUND_ERROR_ARGUMENT;
    if (g.module == m) AStopModule();
    openmpt_module_destroy(m->Decoder);
    delete m;
    return SOUND_ERROR_NONE;
}

// Closes the device and lets go of the audio subsystem; AInitialize starts it again.
SOUND_EXPORT int ACloseAudio() {
    if (g.device) {
        HaltOutput();
        SDL_CloseAudioDevice(g.device);
        g.device = 0;
    }
    g.module = nullptr;
    g.ring = {};
    if (g.sdl_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g.sdl_started = false;
    return SOUND_ERROR_NONE;
}
