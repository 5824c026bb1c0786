// Key animation: the per-track frames and animations that mirror the key tables, key
// recording and editing, playback, and the fog keys.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"
#include "scene/scene.h"

// Open spline position curves; every animation of the program uses these options.
constexpr uint32_t AnimationOptions = 0x39;

// One set per track row; only rows 1..19 are ever handed out.
extern rm::Ref<rm::Frame> AnimatedObjectFrame[TRACK_ROWS];
extern rm::Ref<rm::Frame> ObjectTargetFrame[TRACK_ROWS], ObjectUpFrame[TRACK_ROWS];
extern rm::Ref<rm::Animation> ObjectPositionAnimation[TRACK_ROWS];
extern rm::Ref<rm::Animation> ObjectTargetAnimation[TRACK_ROWS];
extern rm::Ref<rm::Animation> ObjectUpAnimation[TRACK_ROWS];
extern rm::Ref<rm::Frame> AnimatedLightFrame[TRACK_ROWS];
extern rm::Ref<rm::Frame> LightTargetFrame[TRACK_ROWS];
extern rm::Ref<rm::Animation> LightPositionAnimation[TRACK_ROWS];
extern rm::Ref<rm::Animation> LightTargetAnimation[TRACK_ROWS];
extern rm::Ref<rm::Animation> CameraPositionAnimation, CameraTargetAnimation, CameraUpAnimation;

extern int Recording;
extern int AnimateCamera;
extern int Playing;
extern int PlaybackMode;   // 0 once, 1 looping, 2 ping-pong, 10 one step
extern float PausedTime;
extern float BrowseTarget;      // key approached by Next or Previous; 0 when not browsing
extern int PingPongDirection;   // 1 while a ping-pong runs backwards
extern int TickAttached;        // PlaybackTick sits on the camera frame

// With create = 1 makes every animation anew; then gives all of them AnimationOptions.
void CreateAnimations(int create);
// Re-creates the animations of one object track row (three) or light track row (two).
void CreateObjectTrackAnimations(int track);
void CreateLightTrackAnimations(int track);
void CreateCameraAnimations();

// ---- recording and editing keys ------------------------------------------------------------
// Records a key at CurrentKey for the object or light whose frame this is.
void AddKeyForFrame(rm::Frame* frame);
// Records a camera key at CurrentKey while AnimateCamera is 1.
void AddCameraKey();
void AddNewKey();
void DeleteCurrentKey();
void DeleteAllKeys();
void DeleteObjectAnimation();
void DeleteCameraAnimation();
void ToggleRecording();
void ToggleAnimateCamera();
void ToggleAlignToPath();
void RecordCameraKey();
// Empty a slot together with the track that animates it; the caller takes the old frame
// out of the scene.
void RemoveObject(int slot);
void RemoveLight(int slot);
// The "COPYTOKEY" dialog and what its OK does.
void CopyKeyTo(ui::Window owner);
intptr_t CopyKeyProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);

// ---- playback -------------------------------------------------------------------------------------
void PrepareCameraPlayback();
// Arms one playback step from key 1 (mode 10): the next frame puts everything on key 1
// and stops. A loaded scene arrives this way.
void ArmOneStepFromKeyOne();
// Track 0..99 an object track, 100 + t light track t.
void AttachTrackCallback(int track);
void AttachTrackCallbacks();
void ShowTracks();
void ShowTime(float time);
// Turns frame towards target, its up vector towards up.
void OrientFrame(rm::Frame* frame, rm::Frame* target, rm::Frame* up);
void PlaybackTick(rm::Frame* camera, void* arg, float delta);
void ObjectTrackTick(rm::Frame* frame, void* arg, float delta);
void LightTrackTick(rm::Frame* frame, void* arg, float delta);
void PlayOnce();
void PlayLooping();
void PlayPingPong();
void PauseContinue();
void NextKey();
void PreviousKey();
void FirstKey();
void GoToLastKey();
// Shows the scene standing at a key (numbered from 1) and stops there.
void GoToKey(int key);

// ---- fog keys ------------------------------------------------------------------------------------
extern rm::Ref<rm::FrameInterpolator> FogInterpolator;
extern int SelectedFogKey;   // record shown in the edit fields, -1 none
extern int FogListBusy;      // the dialog itself is changing the list
void BuildFogInterpolator();
intptr_t FogDialogProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);

// ---- scene settings ----------------------------------------------------------------------------
// The "SCENESETUP" dialog, run modally over owner.
void RunSceneSetup(ui::Window owner);
intptr_t SceneSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t lparam);
