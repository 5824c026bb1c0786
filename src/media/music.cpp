// Scene music: MIDI files and tracker modules through the module-music library.
#include "media/media.h"

#include "app/helpers.h"
#include "app/process.h"
#include "platform/sys/sys.h"
#include "scene/scene.h"

int SoundLibraryLoaded = 0;
int MusicPlaying = 0;
static void* SoundLibrary = nullptr;

void LoadSoundLibrary() {
    std::string path;
    for (const std::string& candidate : {ProgramPath("sound32.dll"), TempPath("sound32.dll")})
        if (path.empty() && FileExists(candidate)) path = candidate;
    if (path.empty()) return;
    SoundLibrary = sys::LoadModule(path);
    if (!SoundLibrary) {
        ShowMessage(0, "Can`t load 'Sound32.dll'");
        return;
    }
    SoundLibraryLoaded = 1;
}

// Finding the file is all there is until the players exist.
void PlayMusic(const std::string& name) {
    if (name.size() < 2) return;
    std::string path = name;
    // Beside the scene, in any letter case, when the stored path is not there.
    if (!FileExists(path) && !ResolveReferencedFile(path)) {
        if (!PackageMode) ShowMessage(0, "Sound file '%s' does not exist!", name.c_str());
        return;
    }
}

// Nothing plays yet, so there is nothing to stop.
void StopMusic() {}
