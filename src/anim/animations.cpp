/*
 * Holds the frame and animation references for every track row and for the camera, and makes their
 * animations or resets their options. Every animation is made through Renew, so a new one always
 * carries AnimationOptions. CreateAnimations(1) replaces all of them. Any other value only applies
 * the options again to those that already exist.
 */
#include "anim/anim.h"

rm::Ref<rm::Frame> AnimatedObjectFrame[TRACK_ROWS];
rm::Ref<rm::Frame> ObjectTargetFrame[TRACK_ROWS], ObjectUpFrame[TRACK_ROWS];
rm::Ref<rm::Animation> ObjectPositionAnimation[TRACK_ROWS];
rm::Ref<rm::Animation> ObjectTargetAnimation[TRACK_ROWS];
rm::Ref<rm::Animation> ObjectUpAnimation[TRACK_ROWS];
rm::Ref<rm::Frame> AnimatedLightFrame[TRACK_ROWS];
rm::Ref<rm::Frame> LightTargetFrame[TRACK_ROWS];
rm::Ref<rm::Animation> LightPositionAnimation[TRACK_ROWS];
rm::Ref<rm::Animation> LightTargetAnimation[TRACK_ROWS];
rm::Ref<rm::Animation> CameraPositionAnimation, CameraTargetAnimation, CameraUpAnimation;

int Recording = 0;
// The menu item starts checked, and the key bar that sets this switch on is made at start.
int AnimateCamera = 1;
int Playing = 0;
int PlaybackMode = 0;
float PausedTime = 0;

// Assigning a fresh animation replaces the one the reference held, so the row starts with no keys
// on that curve.
static void Renew(rm::Ref<rm::Animation>& a) {
    a = rm::CreateAnimation();
    a->SetOptions(AnimationOptions);
}

void CreateObjectTrackAnimations(int track) {
    Renew(ObjectPositionAnimation[track]);
    Renew(ObjectTargetAnimation[track]);
    Renew(ObjectUpAnimation[track]);
}

void CreateLightTrackAnimations(int track) {
    Renew(LightPositionAnimation[track]);
    Renew(LightTargetAnimation[track]);
}

void CreateCameraAnimations() {
    Renew(CameraPositionAnimation);
    Renew(CameraTargetAnimation);
    Renew(CameraUpAnimation);
}

void CreateAnimations(int create) {
    if (create == 1) {
        for (int t = 0; t < TRACK_ROWS; ++t) {
            // Row 0 is made as well, although tracks are only handed out from row 1.
            CreateObjectTrackAnimations(t);
            CreateLightTrackAnimations(t);
        }
        CreateCameraAnimations();
        return;
    }
    // Null references are skipped, so a row that was never created stays without an animation
    // here.
    auto options = [](rm::Ref<rm::Animation>& a) { if (a) a->SetOptions(AnimationOptions); };
    for (int t = 0; t < TRACK_ROWS; ++t) {
        options(ObjectPositionAnimation[t]);
        options(ObjectTargetAnimation[t]);
        options(ObjectUpAnimation[t]);
        options(LightPositionAnimation[t]);
        options(LightTargetAnimation[t]);
    }
    options(CameraPositionAnimation);
    options(CameraTargetAnimation);
    options(CameraUpAnimation);
}
