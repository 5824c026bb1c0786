// The beep: a short sine tone queued on an SDL audio device, so the program goes on
// while it sounds.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/frontend/desktop/internal.h"

namespace desktop::detail {

namespace {

SDL_AudioDeviceID s_device = 0;
bool s_unavailable = false;
constexpr int kRate = 22050;

bool OpenAudio() {
    if (s_device) return true;
    if (s_unavailable) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        s_unavailable = true;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    s_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s_device) {
        s_unavailable = true;
        return false;
    }
    SDL_PauseAudioDevice(s_device, 0);
    return true;
}

}  // namespace

void Beep(unsigned frequency, unsigned duration_ms) {
    // The range a PC speaker could sound; longer beeps are cut to five seconds.
    frequency = std::clamp(frequency, 37u, 11000u);
    duration_ms = std::min(duration_ms, 5000u);
    if (duration_ms == 0 || !OpenAudio()) return;
    size_t n = size_t(kRate) * duration_ms / 1000;
    std::vector<int16_t> samples(n);
    const double step = 2 * M_PI * frequency / kRate;
    const size_t fade = std::min<size_t>(n / 2, kRate / 200);   // 5 ms against clicks
    for (size_t i = 0; i < n; ++i) {
        double gain = 0.3;
        if (i < fade) gain *= double(i) / fade;
        if (n - i <= fade) gain *= double(n - i) / fade;
        samples[i] = int16_t(std::lround(std::sin(step * double(i)) * gain * 32767));
    }
    SDL_QueueAudio(s_device, samples.data(), Uint32(samples.size() * sizeof(int16_t)));
}

void CloseAudio() {
    if (s_device) SDL_CloseAudioDevice(s_device);
    s_device = 0;
    s_unavailable = false;
}

}  // namespace desktop::detail
