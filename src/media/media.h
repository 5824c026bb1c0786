// Music, video textures, plug-ins and the outside converters.
#pragma once
#include <string>
#include "platform/av/av.h"
#include "platform/display/display.h"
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
constexpr int VIDEO_NO_FRAME = int(0x80004005);   // E_FAIL: no frame to show this time
struct VideoTextureSlot {
    int InUse = 0;
    char Name[256] = {};             // base name of the clip file (no directory, no extension)
    av::Clip* Stream = nullptr;      // the decoder, which also reads the frames
    av::ClipInfo Info;
    dd::SurfaceRef Surface;          // frame buffer in the display's format
    rm::Ref<rm::Texture> Texture;
    float StartTime = 0;             // seconds; 0 = not started
    int ShownFrame = -1;             // clip frame last copied into the surface
};
extern VideoTextureSlot VideoTextures[VIDEO_SLOTS];
// The clock clips play by, in seconds. The real clock unless a caller whose time is not
// the wall clock's (the movie writer, tests) puts its own in.
extern float (*VideoClock)();
float RealVideoClock();
// Video slot (0..9) showing the clip, -2 when the file is no AVI clip, -1 on failure.
int OpenVideoTexture(const std::string& path, int object_slot);
// Copies the clip's current frame into its surface: 0, or VIDEO_NO_FRAME.
int UpdateVideoFrame(int slot);
// Lets go of every video clip no object's texture names any more.
void ReleaseUnusedVideoTextures();
// Blocks until every open clip has decoded the frame last asked of it.
void WaitForVideoFrames();

// ---- plug-ins ------------------------------------------------------------------------------------
// Sets up (mode 1 preview, 2 configuration) the plug-in of an object; the slot to use or -1.
int RunPlugin(int slot, const std::string& name, int mode, int object_slot);
