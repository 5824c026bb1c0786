// Music, video textures, plug-ins and the outside converters.
#pragma once
#include <string>
#include "platform/rm/rm.h"

// ---- music ------------------------------------------------------------------------------
extern int SoundLibraryLoaded;
// Loads the module-music library from beside the program or the package, when present.
void LoadSoundLibrary();
void PlayMusic(const std::string& path);
void StopMusic();

// ---- video textures ------------------------------------------------------------------------
// Video clips playing as textures; the frame renderer advances the slots in use.
constexpr int VIDEO_SLOTS = 10;
struct VideoTextureSlot {
    int InUse = 0;
    rm::Ref<rm::Texture> Texture;
};
extern VideoTextureSlot VideoTextures[VIDEO_SLOTS];
// Video slot (0..9) showing the clip, -2 when the file is no AVI clip, -1 on failure.
int OpenVideoTexture(const std::string& path, int object_slot);
void UpdateVideoFrame(int slot);
// Lets go of every video clip no object's texture names any more.
void ReleaseUnusedVideoTextures();

// ---- plug-ins ------------------------------------------------------------------------------------
// Sets up (mode 1 preview, 2 configuration) the plug-in of an object; the slot to use or -1.
int RunPlugin(int slot, const std::string& name, int mode, int object_slot);
