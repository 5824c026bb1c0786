// The entry points of the module-music library "sound32.dll", as the program looks them
// up. Every entry returns 0 on success and one of the SOUND_ERROR codes otherwise.
#pragma once
#include <cstdint>

// What AOpenAudio is asked for: 8 bytes, little-endian.
#pragma pack(push, 1)
struct AudioRequestRecord {
    uint32_t Device;       // 0xFFFF: the default output
    uint16_t Format;       // bit 0: 16-bit samples, bit 8: stereo
    uint16_t SampleRate;   // samples per second
};
#pragma pack(pop)
static_assert(sizeof(AudioRequestRecord) == 8, "audio request layout");

constexpr uint32_t SOUND_DEFAULT_DEVICE = 0xFFFF;
constexpr uint16_t SOUND_FORMAT_16BITS = 0x0001;
constexpr uint16_t SOUND_FORMAT_STEREO = 0x0100;
// The module record the library hands out carries the voices it needs here (16 bits).
constexpr int SOUND_MODULE_VOICES_OFFSET = 38;

enum : int {
    SOUND_ERROR_NONE = 0,
    SOUND_ERROR_ARGUMENT = 1,    // a null pointer, a count or format out of range
    SOUND_ERROR_NO_DEVICE = 2,   // the audio output could not be started or opened
    SOUND_ERROR_NOT_READY = 3,   // called out of order (no device, no voices, no module)
    SOUND_ERROR_FILE = 4,        // the file cannot be read
    SOUND_ERROR_FORMAT = 5,      // the file is no module the decoder knows
};

extern "C" {
using AInitializeFn = int (*)();
using AOpenAudioFn = int (*)(const AudioRequestRecord* request);
using ALoadModuleFileFn = int (*)(const char* path, void** module, uint32_t offset);
using AOpenVoicesFn = int (*)(int voices);
using APlayModuleFn = int (*)(void* module);
using AGetModuleStatusFn = int (*)(int* stopped);
using AUpdateAudioFn = int (*)();
using AStopModuleFn = int (*)();
using ACloseVoicesFn = int (*)();
using AFreeModuleFileFn = int (*)(void* module);
using ACloseAudioFn = int (*)();
}
