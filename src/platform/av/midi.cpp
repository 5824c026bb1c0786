// The MIDI sequencer behind the multimedia command strings: FluidSynth with a General MIDI
// SoundFont from Debian's packages. One sequence at a time, opened under an alias.
#include <fluidsynth.h>

#include <strings.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/av/av.h"
#include "platform/av/libs.h"
#include "platform/sys/sys.h"

namespace av {

namespace {

// timgm6mb-soundfont installs TimGM6mb.sf2 and points Debian's default-GM.sf2 at it;
// another General MIDI font made the default through update-alternatives is taken first.
std::vector<std::string> s_font_candidates = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

MidiOutput s_output = MidiOutput::Silent;
std::string s_output_file;

struct Sequencer {
    std::string alias;                 // empty: nothing open
    std::string font;                  // the SoundFont the synth holds
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    fluid_audio_driver_t* driver = nullptr;
};
Sequencer s_seq;

void QuietLogs() {
    static bool done = false;
    if (done) return;
    done = true;
    // A missing font or a bad file is reported through the command's result instead.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG, FLUID_ERR}) fluid_set_log_function(level, nullptr, nullptr);
}

void StopSound() {
    if (s_seq.driver) delete_fluid_audio_driver(s_seq.driver);
    s_seq.driver = nullptr;
    if (s_seq.player) {
        fluid_player_stop(s_seq.player);
        fluid_player_join(s_seq.player);
        delete_fluid_player(s_seq.player);
    }
    s_seq.player = nullptr;
}

void CloseSequencer() {
    StopSound();
    if (s_seq.synth) delete_fluid_synth(s_seq.synth);
    if (s_seq.settings) delete_fluid_settings(s_seq.settings);
    s_seq = Sequencer{};
}

bool IsMidiFile(const std::string& path) {
    std::vector<uint8_t> head;
    std::string error;
    if (!sys::ReadFileBytes(path, head, 14, error, sys::Oversize::ReadPrefix) || head.size() < 14) return false;
    return std::memcmp(head.data(), "MThd", 4) == 0;
}

int Open(const std::string& path, const std::string& alias) {
    if (!s_seq.alias.empty()) return MCI_ERROR_BUSY;
    if (!IsMidiFile(path)) return sys::IsRegularFile(path) ? MCI_ERROR_NOT_MIDI : MCI_ERROR_FILE_NOT_FOUND;
    const std::string font = FindSoundFont();
    if (font.empty()) return MCI_ERROR_NO_SOUNDFONT;
    std::string unloadable;
    if (!LoadFluidSynth(unloadable)) return MCI_ERROR_DEVICE;
    QuietLogs();
    Sequencer seq;
    seq.settings = new_fluid_settings();
    if (!seq.settings) return MCI_ERROR_DEVICE;
    fluid_settings_setnum(seq.settings, "synth.sample-rate", MIDI_SAMPLE_RATE);
    // The player follows the samples actually made, so a file and a device hear the same.
    fluid_settings_setstr(seq.settings, "player.timing-source", "sample");
    if (s_output == MidiOutput::File) {
        fluid_settings_setstr(seq.settings, "audio.driver", "file");
        fluid_settings_setstr(seq.settings, "audio.file.name", s_output_file.c_str());
        fluid_settings_setstr(seq.settings, "audio.file.type", "raw");
        fluid_settings_setstr(seq.settings, "audio.file.format", "s16");
    } else if (s_output == MidiOutput::Sdl) {
        fluid_settings_setstr(seq.settings, "audio.driver", "sdl2");
    }
    seq.synth = new_fluid_synth(seq.settings);
    if (!seq.synth || fluid_synth_sfload(seq.synth, font.c_str(), 1) == FLUID_FAILED) {
        s_seq = seq;
        CloseSequencer();
        return MCI_ERROR_NO_SOUNDFONT;
    }
    seq.font = font;
    seq.alias = alias;
    s_seq = seq;
    s_seq.player = new_fluid_player(s_seq.synth);
    if (!s_seq.player || fluid_player_add(s_seq.player, path.c_str()) != FLUID_OK) {
        CloseSequencer();
        return MCI_ERROR_NOT_MIDI;
    }
    return 0;
}

int Play(const std::string& alias) {
    if (s_seq.alias.empty() || strcasecmp(alias.c_str(), s_seq.alias.c_str()) != 0) return MCI_ERROR_UNKNOWN_ALIAS;
    // "from 0": a sequence played before starts over.
    if (fluid_player_get_status(s_seq.player) != FLUID_PLAYER_READY) {
        fluid_player_stop(s_seq.player);
        fluid_player_seek(s_seq.player, 0);
    }
    if (fluid_player_play(s_seq.player) != FLUID_OK) return MCI_ERROR_DEVICE;
    // Without an output the sequence is started but nothing renders it (headless runs).
    if (!s_seq.driver && s_output != MidiOutput::Silent) s_seq.driver = new_fluid_audio_driver(s_seq.settings, s_seq.synth);
    return 0;
}

int Stop(const std::string& alias) {
    if (s_seq.alias.empty() || strcasecmp(alias.c_str(), s_seq.alias.c_str()) != 0) return MCI_ERROR_UNKNOWN_ALIAS;
    fluid_player_stop(s_seq.player);
    fluid_synth_all_notes_off(s_seq.synth, -1);
    return 0;
}

// Splits off the first word; rest keeps everything after the single space.
std::string FirstWord(const std::string& text, std::string& rest) {
    size_t sp = text.find(' ');
    rest = sp == std::string::npos ? "" : text.substr(sp + 1);
    return text.substr(0, sp);
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && strcasecmp(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

std::string FindSoundFont() {
    for (const std::string& path : s_font_candidates)
        if (sys::IsRegularFile(path)) return path;
    return "";
}

std::vector<std::string> SoundFontCandidates() { return s_font_candidates; }
void SetSoundFontCandidates(const std::vector<std::string>& paths) { s_font_candidates = paths; }

void SetMidiOutput(MidiOutput output, const std::string& file) {
    s_output = output;
    s_output_file = file;
}

// The commands the program sends: "close all", "open <path> type sequencer alias <name>",
// "play <name> from 0" (with "notify" allowed), "stop <name>", "close <name>".
int SendMusicCommand(const std::string& command) {
    std::string rest;
    const std::string verb = FirstWord(command, rest);
    if (strcasecmp(verb.c_str(), "close") == 0) {
        if (strcasecmp(rest.c_str(), "all") != 0 &&
            (s_seq.alias.empty() || strcasecmp(rest.c_str(), s_seq.alias.c_str()) != 0))
            return MCI_ERROR_UNKNOWN_ALIAS;
        CloseSequencer();
        return 0;
    }
    if (strcasecmp(verb.c_str(), "open") == 0) {
        // The path may hold spaces: it is everything before " type sequencer alias ".
        static const std::string kType = " type sequencer alias ";
        size_t at = std::string::npos;
        for (size_t i = rest.size() >= kType.size() ? rest.size() - kType.size() + 1 : 0; i-- > 0;)
            if (strncasecmp(rest.c_str() + i, kType.c_str(), kType.size()) == 0) {
                at = i;
                break;
            }
        if (at == std::string::npos || at == 0) return MCI_ERROR_SYNTAX;
        const std::string alias = rest.substr(at + kType.size());
        if (alias.empty() || alias.find(' ') != std::string::npos) return MCI_ERROR_SYNTAX;
        return Open(rest.substr(0, at), alias);
    }
    if (strcasecmp(verb.c_str(), "play") == 0) {
        const std::string args = rest;
        const std::string alias = FirstWord(args, rest);
        if (EndsWithNoCase(rest, "notify")) rest.resize(rest.size() - 6);
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
        if (!rest.empty() && strcasecmp(rest.c_str(), "from 0") != 0) return MCI_ERROR_SYNTAX;
        return Play(alias);
    }
    if (strcasecmp(verb.c_str(), "stop") == 0) return Stop(rest);
    return MCI_ERROR_SYNTAX;
}

std::string MusicCommandErrorText(int code) {
    switch (code) {
    case 0: return "";
    case MCI_ERROR_SYNTAX: return "the command is not understood";
    case MCI_ERROR_FILE_NOT_FOUND: return "the file does not exist";
    case MCI_ERROR_NOT_MIDI: return "the file is no MIDI file";
    case MCI_ERROR_NO_SOUNDFONT: return "no General MIDI SoundFont is installed";
    case MCI_ERROR_UNKNOWN_ALIAS: return "nothing is open under that name";
    case MCI_ERROR_BUSY: return "a sequence is already open";
    default: return "the sequencer cannot play";
    }
}

bool MusicSequencePlaying() {
    return s_seq.player && fluid_player_get_status(s_seq.player) == FLUID_PLAYER_PLAYING;
}

}  // namespace av
