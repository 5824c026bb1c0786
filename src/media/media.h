// Music, video textures, plug-ins and the outside converters.
#pragma once
#include <string>
#include <vector>
#include "media/sound_abi.h"
#include "platform/av/av.h"
#include "platform/display/display.h"
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"

// ---- music ------------------------------------------------------------------------------
extern void* SoundLibrary;            // "sound32.dll", null when not loaded
extern int SoundLibraryLoaded;
extern int MusicPlaying;              // 0 none, 1 a module plays, 2 a MIDI file was started
extern void* CurrentModule;           // the library's module record, null when none is loaded
extern uint32_t MusicTimer;           // the one-second timer of a playing module
extern AudioRequestRecord AudioRequest;
// Loads the module-music library from beside the program or the package, when present.
void LoadSoundLibrary();
// Stops the music and lets the library go, as before the first load (tests load another).
void UnloadSoundLibrary();
// Starts a scene's music file: ".mid" through the sequencer, anything else as a module.
void PlayMusic(const std::string& path);
void StopMusic();
int PlayMidi(const std::string& path);
int StopMidi();
void MusicTimerStep(uint32_t timer_id, uint32_t time_ms);
// The current scene's MusicFileName, unless a package's saver settings turn the sound off
// or hand the music to an external player.
void PlaySceneMusic();
// The music file chooser: the chosen path, or current when cancelled.
std::string ChooseMusicFile(ui::Window owner, const std::string& current);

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
// The clock clips and plug-ins play by, in seconds. The real clock unless a caller whose time is not
// the wall clock's (batch renders, tests) puts its own in.
extern float (*VideoClock)();
float RealVideoClock();
// Set by batch renders: each clip update waits until its frame is decoded, so every frame
// shows the clip frame its clock time names however fast the machine renders.
extern bool WaitForEachVideoFrame;
// Video slot (0..9) showing the clip, -2 when the file is no AVI clip, -1 on failure.
int OpenVideoTexture(const std::string& path, int object_slot);
// Copies the clip's current frame into its surface: 0, or VIDEO_NO_FRAME.
int UpdateVideoFrame(int slot);
// Lets go of every video clip no object's texture names any more.
void ReleaseUnusedVideoTextures();
// Blocks until every open clip has decoded the frame last asked of it.
void WaitForVideoFrames();

// ---- plug-ins ------------------------------------------------------------------------------------
// The running side of each PluginTable slot (the table itself holds names, records and sizes).
struct PluginRuntime {
    void* Library = nullptr;
    std::string LoadedName;          // the file the library came from
    void* RenderEntry = nullptr;
    bool HasData = false;
    std::vector<uint8_t> Data;       // the settings block (PluginData)
    dd::SurfaceRef BackSurface;      // the owner's picture, when the plug-in wants it
    rm::Ref<rm::Texture> Texture;    // made from the plug-in's surface
};
extern PluginRuntime PluginSlots[];
extern int Loading;                  // set by scene loading while a scene is read

int LoadPlugin(const std::string& name, int slot);
// Sets up (mode 1 preview, 2 configuration, -1 again after a split, 0 from a scene load)
// the plug-in of an object; the slot to use or -1.
int RunPlugin(int slot, const std::string& name, int mode, int object_slot);
void CreatePluginSurfaces(int slot);
void UnloadPlugin(int slot);
void UnloadUnusedPlugins();
// An object goes away: its plug-in slot is unloaded when no other object uses it.
void ReleaseObjectPlugin(int object_slot);
int IsPluginShared(int object_slot);
int MergeDuplicatePlugin(int slot);
// Runs the ".plo" loader that lists the path's extension; its result, 0 when none does.
int LoadTextureWithPlugin(const std::string& path, void* argument);
// A picture through a ".plo" loader; false when none reads it.
bool LoadPictureWithPlugin(const std::string& path, dd::Picture& picture);
// Extensions (".tga") the ".plo" loaders in the program's directory list, upper case.
std::vector<std::string> PluginLoaderExtensions();
// The texture of an object's plug-in slot; a slot a loaded scene names is set up first.
rm::Ref<rm::Texture> ObjectPluginTexture(int object_slot);
// Draws every plug-in texture an object shows; once per rendered frame.
void RenderPlugins();

// ---- outside converters ----------------------------------------------------------------------
// Import 3DS (command 40043); 1 when handled.
int ConverterCommand(ui::Window window, uint32_t command);
intptr_t ConvertProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
// How long the program waits for a converter before it stops it with a message.
constexpr uint32_t CONVERTER_WAIT_LIMIT_MS = 120000;
extern uint32_t ConverterWaitLimitMs;
// Converts one JPEG file into "tmp.bmp" in the private temporary directory; 1 with its
// path in out, 0 after a message.
int ConvertJpegToBmp(const std::string& jpeg, std::string& out);
// Converts every "*.jpg" file of the private temporary directory into a BMP beside it.
// The converter is the one installed beside the program, never one found in that
// directory, which may hold what a package brought.
void ConvertAllJpegs();
// The model formats the object chooser and the converter dialog offer, as a chooser
// pattern, and whether a path names one of them (case ignored).
extern const char MODEL_PATTERNS[];
bool IsModelPath(const std::string& path);
// Converts a model into an X file of its name in the private temporary directory (a
// fresh name when one is taken); its path, or empty after a message.
std::string ConvertModelToTemp(const std::string& model);
// Before a scene is saved: every object loaded from a model converted into the temporary
// directory gets its X file and that file's textures copied beside the scene, and the
// scene names that copy. A file of the same name already there is never replaced.
void KeepConvertedObjects(const std::string& scene_path);
