// Scene music: MIDI files through the sequencer, tracker modules through the module-music
// library "sound32.dll", which a one-second timer keeps fed.
#include "media/media.h"

#include <strings.h>
#include <cstring>

#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "media/sound_abi.h"
#include "platform/av/av.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"
#include "scene/scene.h"

void* SoundLibrary = nullptr;
int SoundLibraryLoaded = 0;
int MusicPlaying = 0;
void* CurrentModule = nullptr;
uint32_t MusicTimer = 0;
AudioRequestRecord AudioRequest = {};

namespace {

struct SoundEntries {
    AInitializeFn Initialize;
    AOpenAudioFn OpenAudio;
    ALoadModuleFileFn LoadModuleFile;
    AOpenVoicesFn OpenVoices;
    APlayModuleFn PlayModule;
    AGetModuleStatusFn GetModuleStatus;
    AUpdateAudioFn UpdateAudio;
    AStopModuleFn StopModule;
    ACloseVoicesFn CloseVoices;
    AFreeModuleFileFn FreeModuleFile;
    ACloseAudioFn CloseAudio;
};
SoundEntries Sound = {};

// Said once per run: a scene played again and again would say it every time.
bool LibraryMissingReported = false;
bool SoundFontMissingReported = false;

template <typename Fn>
bool Lookup(Fn& entry, const char* name) {
    entry = reinterpret_cast<Fn>(sys::ModuleSymbol(SoundLibrary, name));
    return entry != nullptr;
}

uint16_t ModuleVoices(const void* module) {
    const uint8_t* p = static_cast<const uint8_t*>(module) + SOUND_MODULE_VOICES_OFFSET;
    return uint16_t(p[0] | p[1] << 8);
}

// Lets go of the module, the voices, the audio device and the timer.
void ReleaseModule() {
    if (MusicTimer) ui::KillTimer(MusicTimer);
    MusicTimer = 0;
    Sound.StopModule();
    Sound.CloseVoices();
    Sound.FreeModuleFile(CurrentModule);
    Sound.CloseAudio();
    CurrentModule = nullptr;
}

std::string FindMusicFile(const std::string& name) {
    std::string found = sys::FindCaseInsensitive(name);
    return !found.empty() && sys::IsRegularFile(found) ? found : std::string();
}

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void LoadSoundLibrary() {
    if (SoundLibraryLoaded) return;
    std::string path;
    for (const std::string& candidate : {ProgramPath("sound32.dll"), TempPath("sound32.dll")})
        if (path.empty() && FileExists(candidate)) path = candidate;
    if (path.empty()) return;
    // Without a directory dlopen would search the system's libraries, not this directory.
    if (path.find('/') == std::string::npos) path = "./" + path;
    SoundLibrary = sys::LoadModule(path);
    // A library without all eleven entries would be called through a null pointer later.
    bool complete = SoundLibrary && Lookup(Sound.Initialize, "AInitialize") && Lookup(Sound.OpenAudio, "AOpenAudio") &&
                    Lookup(Sound.LoadModuleFile, "ALoadModuleFile") && Lookup(Sound.OpenVoices, "AOpenVoices") &&
                    Lookup(Sound.PlayModule, "APlayModule") && Lookup(Sound.GetModuleStatus, "AGetModuleStatus") &&
                    Lookup(Sound.UpdateAudio, "AUpdateAudio") && Lookup(Sound.StopModule, "AStopModule") &&
                    Lookup(Sound.CloseVoices, "ACloseVoices") && Lookup(Sound.FreeModuleFile, "AFreeModuleFile") &&
                    Lookup(Sound.CloseAudio, "ACloseAudio");
    if (!complete) {
        sys::FreeModule(SoundLibrary);
        SoundLibrary = nullptr;
        Sound = {};
        ShowMessage(0, "Can`t load 'Sound32.dll'");
        return;
    }
    SoundLibraryLoaded = 1;
}

void UnloadSoundLibrary() {
    StopMusic();
    sys::FreeModule(SoundLibrary);
    SoundLibrary = nullptr;
    SoundLibraryLoaded = 0;
    Sound = {};
    LibraryMissingReported = SoundFontMissingReported = false;
}

int PlayMidi(const std::string& path) {
    if (av::SendMusicCommand("close all") != 0) return 0;
    const int opened = av::SendMusicCommand("open " + path + " type sequencer alias MUSIC");
    if (opened == av::MCI_ERROR_NO_SOUNDFONT && !PackageMode && !SoundFontMissingReported) {
        SoundFontMissingReported = true;
        ShowMessage(0, "MIDI music needs a General MIDI SoundFont: install the package timgm6mb-soundfont "
                       "(/usr/share/sounds/sf2/default-GM.sf2).");
    }
    if (opened != 0) return 0;
    // The Part's notification window: nothing here waits for the sequence's end.
    if (av::SendMusicCommand("play MUSIC from 0 notify") != 0) return 0;
    return 1;
}

int StopMidi() { return av::SendMusicCommand("close all") == 0 ? 1 : 0; }

void PlayMusic(const std::string& name) {
    if (name.size() < 2) return;
    // Beside the scene, in any letter case, whatever separators the name was stored with.
    std::string path = FindMusicFile(name);
    if (path.empty()) {
        std::string resolved = name;
        if (ResolveReferencedFile(resolved)) path = FindMusicFile(resolved);
        if (path.empty()) {
            if (!PackageMode) ShowMessage(0, "Sound file '%s' does not exist!", name.c_str());
            return;
        }
    }
    if (strcasecmp(sys::SplitPath(path).ext.c_str(), ".mid") == 0) {
        // A module still playing would go on under the MIDI and could not be stopped.
        StopMusic();
        PlayMidi(path);
        MusicPlaying = 2;
        return;
    }
    StopMidi();
    if (!SoundLibraryLoaded) {
        if (!PackageMode && !LibraryMissingReported) ShowMessage(0, "Sound Dll Not loaded !");
        LibraryMissingReported = true;
        return;
    }
    if (EditorSettings.SoundOn == 0) return;

    StopMusic();
    if (Sound.Initialize() != 0) return;
    AudioRequest.Device = SOUND_DEFAULT_DEVICE;
    AudioRequest.Format = MusicSettings.Stereo == 1 ? (SOUND_FORMAT_STEREO | SOUND_FORMAT_16BITS) : SOUND_FORMAT_16BITS;
    AudioRequest.SampleRate = 44100;
    Sound.OpenAudio(&AudioRequest);
    Sound.LoadModuleFile(path.c_str(), &CurrentModule, 0);
    if (!CurrentModule) {
        // Nothing to open voices for: the audio goes again and nothing plays.
        Sound.CloseAudio();
        if (!PackageMode) ShowMessage(0, "Can`t load module '%s'", path.c_str());
        return;
    }
    Sound.OpenVoices(ModuleVoices(CurrentModule));
    Sound.PlayModule(CurrentModule);
    MusicPlaying = 1;
    MusicTimer = ui::SetTimer(1000, MusicTimerStep);
}

// Once a second: feed the library, or let everything go once the module has ended.
void MusicTimerStep(uint32_t, uint32_t) {
    if (!CurrentModule) return;
    int stopped = 1;
    Sound.GetModuleStatus(&stopped);
    MusicPlaying = 1;
    if (stopped == 0) {
        Sound.UpdateAudio();
        return;
    }
    MusicPlaying = 0;
    ReleaseModule();
}

void StopMusic() {
    StopMidi();
    if (MusicPlaying == 1 && CurrentModule) ReleaseModule();
    MusicPlaying = 0;
}

void PlaySceneMusic() {
    if (PackageMode && (SaverSettings.SoundOn != 1 || SaverSettings.UseExternalPlayer != 0)) return;
    PlayMusic(Text(MusicFileName, sizeof MusicFileName));
}

std::string ChooseMusicFile(ui::Window owner, const std::string& current) {
    return ChooseFile(owner, "Select Music File", {{"Music (*.Mod;*.Xm;*.S3m;*.Mtm;*.Mid)", "*.Mod;*.Xm;*.S3m;*.Mtm;*.Mid"}},
                      CHOOSE_OPEN, current);
}
