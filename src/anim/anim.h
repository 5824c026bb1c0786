// Key animation: the per-track frames and animations that mirror the key tables, and
// the playback state.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"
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

// With create = 1 makes every animation anew; then gives all of them AnimationOptions.
void CreateAnimations(int create);
// Re-creates the animations of one object track row (three) or light track row (two).
void CreateObjectTrackAnimations(int track);
void CreateLightTrackAnimations(int track);
