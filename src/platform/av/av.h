// Video clips through FFmpeg, behind plain functions: the program never
// sees an FFmpeg type. A clip decodes on a worker thread of its own, ahead of the frame
// renderer, which only ever copies the newest finished frame and never waits for one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace av {

// Pixel layouts a clip can deliver, matching the display's surface formats.
enum class Pixels : uint8_t {
    Xrgb8888,  // 32-bit words 0xFFRRGGBB
    Bgr888,    // bytes blue, green, red
    Rgb565,    // 16-bit words; 5-5-5 sources move red and green up one bit, as a blit would
};

// What the clip's video stream says about itself (the AVI stream header's values).
struct ClipInfo {
    int width = 0, height = 0;
    uint32_t rate = 0, scale = 0;   // rate / scale frames per second
    int32_t start = 0, length = 0;  // first frame and number of frames
};

struct Clip;
// Opens the first video stream of an AVI file and starts its decoder; null with a reason
// in error for anything that is not an AVI file with a video stream FFmpeg can decode.
Clip* OpenClip(const std::string& path, Pixels format, ClipInfo& info, std::string& error);
// Stops the decoder and frees everything the clip holds.
void CloseClip(Clip* clip);

// Asks for frame n (0-based); the worker decodes toward it. Never waits.
void WantFrame(Clip* clip, int n);
// Copies the newest decoded frame into rows of pitch bytes, top row first, or bottom row
// first when bottom_up (the order of a DIB). The frame index, or -1 when none is ready yet
// (nothing is written then). Never waits for the decoder.
int CopyFrame(Clip* clip, uint8_t* dst, int pitch, bool bottom_up);
// Blocks until the worker has done what was last asked (the wanted frame, or the clip's
// end or an error). For callers whose time is not the wall clock's (tests, batch renders).
void WaitForWantedFrame(Clip* clip);

// ---- movies ------------------------------------------------------------------------------------
// Frames encoded into a movie file: H.264 (libx264) when this FFmpeg has that encoder,
// else MPEG-4 part 2; both in 4:2:0, which every player takes.
struct Movie;
// The codec a movie would be written with, as a short name ("h264" or "mpeg4").
std::string MovieCodecName();
// Starts a movie of width x height (both even) at fps frames per second, written to path.
// The container follows container_name's extension (path may be a temporary name).
// Null with a reason in error.
Movie* OpenMovie(const std::string& path, const std::string& container_name, int width, int height, int fps,
                 Pixels format, std::string& error);
// Encodes the next frame from rows of pitch bytes, top row first, in the opened format.
bool AddMovieFrame(Movie* movie, const uint8_t* bits, int pitch, std::string& error);
// Drains the encoder, closes the file and frees the movie; false when any of it failed.
bool FinishMovie(Movie* movie, std::string& error);
// Frees the movie without finishing the file (which the caller then removes).
void AbandonMovie(Movie* movie);

// ---- the MIDI sequencer ----------------------------------------------------------------------
// Standard MIDI files through FluidSynth, driven by the multimedia command strings the
// music code sends: "close all", "open <path> type sequencer alias <name>",
// "play <name> from 0" (optionally "notify"), "stop <name>", "close <name>".
enum : int {
    MCI_ERROR_SYNTAX = 1,
    MCI_ERROR_FILE_NOT_FOUND,
    MCI_ERROR_NOT_MIDI,
    MCI_ERROR_NO_SOUNDFONT,
    MCI_ERROR_UNKNOWN_ALIAS,
    MCI_ERROR_BUSY,
    MCI_ERROR_DEVICE,
};
constexpr int MIDI_SAMPLE_RATE = 44100;
// 0 when the command succeeded, an MCI_ERROR code otherwise.
int SendMusicCommand(const std::string& command);
std::string MusicCommandErrorText(int code);
// True while an opened sequence is playing.
bool MusicSequencePlaying();

// Where the sequence sounds: nowhere (the default, for headless runs), through FluidSynth's
// SDL2 driver (the desktop front end starts SDL's audio first), or into a raw file of 16-bit
// stereo samples at MIDI_SAMPLE_RATE, written as the music plays. Taken at the next "open".
enum class MidiOutput { Silent, Sdl, File };
void SetMidiOutput(MidiOutput output, const std::string& file = "");

// The General MIDI SoundFont the sequencer loads: the first candidate that exists, empty
// when none does. Debian's default-GM.sf2 (timgm6mb-soundfont's TimGM6mb.sf2) first.
std::string FindSoundFont();
std::vector<std::string> SoundFontCandidates();
void SetSoundFontCandidates(const std::vector<std::string>& paths);

}  // namespace av
