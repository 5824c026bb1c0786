// Playback: AnimationTime advances once per rendered frame in the camera's move callback;
// every animated object and light has its own callback that sets its curves to that time
// and turns it from the interpolated target and up points.
#include <cstring>
#include <string>
#include "anim/anim.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "persist/persist.h"
#include "render/render.h"

// Key time that a browse glide is heading for. 0 means no glide, and PlaybackTick then advances by
// Speed instead. Browse targets are always key numbers of at least 1, so 0 never collides with a
// real target.
float BrowseTarget = 0;
// The sign is the reverse of what it might suggest: 1 makes PlaybackTick subtract Speed and -1
// makes it add. Take 0 after a ping-pong start at time 1.0: the first tick sees 1.0 < 1.1, which
// gives -1, so time rises.
int PingPongDirection = 0;
// Set while PlaybackTick is on the camera's move callbacks, so PrepareCameraPlayback never adds it
// twice. It is cleared at each place that removes the callback.
int TickAttached = 0;

static rm::Frame* SceneRoot() { return TheRenderContext ? TheRenderContext->scene.get() : nullptr; }
static rm::Frame* CameraFrame() { return TheRenderContext ? TheRenderContext->camera.get() : nullptr; }

// Binds the curve to the frame and evaluates it, which places the frame. A null curve or frame
// does nothing, so callers can pass tracks that have no target or up curve.
static void SetCurve(rm::Animation* a, rm::Frame* frame, float time) {
    if (!a || !frame) return;
    a->SetFrame(frame);
    a->SetTime(time);
}

// LookAt supplies the facing direction. The up vector is then rebuilt from the frame's position to
// the up frame's position in scene coordinates, because the up curve animates a point and not a
// direction. The old up is discarded.
void OrientFrame(rm::Frame* frame, rm::Frame* target, rm::Frame* up) {
    rm::Frame* scene = SceneRoot();
    if (!frame || !target || !up || !scene) return;
    frame->LookAt(target, scene, rm::Constraint::Z);
    rm::Vector dir, old_up;
    frame->GetOrientation(scene, dir, old_up);
    const rm::Vector u = up->GetPosition(scene) - frame->GetPosition(scene);
    frame->SetOrientation(scene, dir.x, dir.y, dir.z, u.x, u.y, u.z);
}

// The camera rides at the origin of its pivot, which the position curve moves. Without
// camera keys there is no path, and the camera stays where the user put it.
static void PoseCamera(float time) {
    rm::Frame* camera = CameraFrame();
    if (!camera || !PivotFrame || !CameraPositionAnimation || CameraPositionAnimation->position_keys.empty()) return;
    // Pinning the camera to the pivot's origin makes it follow the pivot once the position curve
    // moves the pivot.
    camera->SetPosition(PivotFrame.get(), 0, 0, 0);
    SetCurve(CameraPositionAnimation.get(), PivotFrame.get(), time);
    // Target and up must be placed before OrientFrame reads their positions.
    SetCurve(CameraTargetAnimation.get(), CameraTargetFrame.get(), time);
    SetCurve(CameraUpAnimation.get(), CameraUpFrame.get(), time);
    OrientFrame(camera, CameraTargetFrame.get(), CameraUpFrame.get());
}

// Returns the lowest track in first..last (inclusive) whose Slot matches, or -1. When several
// tracks name one slot, only this one drives it.
static int FirstTrackOf(const TrackRecord (&tracks)[TRACK_ROWS], int slot, int first, int last) {
    for (int t = first; t <= last; ++t)
        if (tracks[t].Slot == slot) return t;
    return -1;
}

// Object s on track t at AnimationTime.
static void PoseObject(int t, int s, rm::Frame* frame) {
    rm::Frame* scene = SceneRoot();
    if (!scene) return;
    if (ObjectParams[s].PositionOnly != 0) {
        // The path only: the object keeps its own orientation and spin.
        SetCurve(ObjectPositionAnimation[t].get(), ObjectTargetFrame[t].get(), AnimationTime);
        if (!ObjectTargetFrame[t]) return;
        // The position is read and written relative to the scene, so the object's own parent does
        // not shift it.
        const rm::Vector p = ObjectTargetFrame[t]->GetPosition(scene);
        frame->SetPosition(scene, p.x, p.y, p.z);
        return;
    }
    // Here the position curve drives the object frame itself, while the target and up curves move
    // helper frames.
    SetCurve(ObjectPositionAnimation[t].get(), frame, AnimationTime);
    SetCurve(ObjectTargetAnimation[t].get(), ObjectTargetFrame[t].get(), AnimationTime);
    SetCurve(ObjectUpAnimation[t].get(), ObjectUpFrame[t].get(), AnimationTime);
    // Only exactly 1.0f selects facing the camera. Orientation then comes from LookAt alone, and
    // the up frame is not read.
    if (ObjectParams[s].LookAtCamera == 1.0f) {
        if (rm::Frame* camera = CameraFrame()) frame->LookAt(camera, scene, rm::Constraint::Z);
    } else {
        OrientFrame(frame, ObjectTargetFrame[t].get(), ObjectUpFrame[t].get());
    }
}

// Lights have no up curve. A light without a target frame keeps its current orientation.
static void PoseLight(int t, rm::Frame* frame) {
    rm::Frame* scene = SceneRoot();
    if (!scene) return;
    SetCurve(LightPositionAnimation[t].get(), frame, AnimationTime);
    SetCurve(LightTargetAnimation[t].get(), LightTargetFrame[t].get(), AnimationTime);
    if (LightTargetFrame[t]) frame->LookAt(LightTargetFrame[t].get(), scene, rm::Constraint::Z);
}

// Move callback on each animated object's frame. Object tracks are searched from row 1 and lights
// from row 0. The callback removes itself when the frame's slot has no driving track or when
// playback is not running, so it does not keep posing after a stop.
void ObjectTrackTick(rm::Frame* frame, void*, float) {
    const int s = ObjectSlotOfFrame(frame);
    const int t = s >= 0 ? FirstTrackOf(ObjectTrack, s, 1, TRACK_ROWS - 2) : -1;
    if (t < 0 || Playing <= 0) {
        frame->DeleteMoveCallback(ObjectTrackTick, nullptr);
        return;
    }
    PoseObject(t, s, frame);
}

void LightTrackTick(rm::Frame* frame, void*, float) {
    const int s = LightSlotOfFrame(frame);
    const int t = s >= 0 ? FirstTrackOf(LightTrack, s, 0, TRACK_ROWS - 2) : -1;
    if (t < 0 || Playing <= 0) {
        frame->DeleteMoveCallback(LightTrackTick, nullptr);
        return;
    }
    PoseLight(t, frame);
}

// Where playback comes to rest, everything stands at the final time, whatever order the
// move callbacks of this frame ran in.
static void PoseTracksAtRest() {
    // The checks match what ObjectTrackTick and LightTrackTick would find: slot in range, frame
    // present, frame's slot matching, and this track being the first for the slot. Each object and
    // light is posed once, by the same track its tick uses.
    for (int t = 1; t < TRACK_ROWS - 1; ++t) {
        const int s = ObjectTrack[t].Slot;
        rm::Frame* frame = AnimatedObjectFrame[t].get();
        if (s >= 1 && s < SLOT_ROWS && frame && ObjectSlotOfFrame(frame) == s &&
            FirstTrackOf(ObjectTrack, s, 1, TRACK_ROWS - 2) == t)
            PoseObject(t, s, frame);
    }
    for (int t = 0; t < TRACK_ROWS - 1; ++t) {
        const int s = LightTrack[t].Slot;
        rm::Frame* frame = AnimatedLightFrame[t].get();
        if (s >= 0 && s < SLOT_ROWS && frame && LightSlotOfFrame(frame) == s &&
            FirstTrackOf(LightTrack, s, 0, TRACK_ROWS - 2) == t)
            PoseLight(t, frame);
    }
}

// Syncs AnimationTime to CurrentKey. When stopped, it also makes sure key 1 exists and hooks
// PlaybackTick onto the camera.
void PrepareCameraPlayback() {
    AnimationTime = float(CurrentKey);
    // While playing, the key-1 fill and the attach are skipped, so callers that need them must
    // call this before setting Playing.
    if (Playing) return;
    // The camera starts where its first recorded key puts it.
    if (CameraKeys[1].Set != 1.0f) {
        // Caps the scan at MAX_KEYS - 1 even when LastKey is larger.
        const int last = LastKey < MAX_KEYS - 1 ? LastKey : MAX_KEYS - 1;
        // Example: key 1 unset and key 3 set. Key 3 is copied into slot 1, and each curve gets a
        // key at time 1.0 with key 3's position, target and up.
        for (int j = 2; j <= last; ++j) {
            if (CameraKeys[j].Set != 1.0f) continue;
            CameraKey& k = CameraKeys[1];
            k = CameraKeys[j];
            rm::Animation* curves[3] = {CameraPositionAnimation.get(), CameraTargetAnimation.get(),
                                        CameraUpAnimation.get()};
            const rm::Vector points[3] = {{k.PosX, k.PosY, k.PosZ}, {k.TargetX, k.TargetY, k.TargetZ},
                                          {k.UpX, k.UpY, k.UpZ}};
            for (int i = 0; i < 3; ++i) {
                if (!curves[i]) continue;
                // Deleting first leaves the curve with a single key at 1.0 rather than two.
                curves[i]->DeleteKey(1.0f);
                curves[i]->AddPositionKey(1.0f, points[i].x, points[i].y, points[i].z);
            }
            k.Set = 1.0f;
            break;
        }
    }
    rm::Frame* camera = CameraFrame();
    if (camera && !TickAttached) {
        camera->AddMoveCallback(PlaybackTick, nullptr);
        TickAttached = 1;
    }
}

// Object tracks are numbered 0..TRACK_ROWS-1 and light tracks 100..100+TRACK_ROWS-1. Removing
// before adding keeps repeated calls from stacking copies of the callback.
void AttachTrackCallback(int track) {
    if (track >= 0 && track < TRACK_ROWS) {
        if (rm::Frame* f = AnimatedObjectFrame[track].get()) {
            f->DeleteMoveCallback(ObjectTrackTick, nullptr);
            f->AddMoveCallback(ObjectTrackTick, nullptr);
        }
    } else if (track >= 100 && track < 100 + TRACK_ROWS) {
        if (rm::Frame* f = AnimatedLightFrame[track - 100].get()) {
            f->DeleteMoveCallback(LightTrackTick, nullptr);
            f->AddMoveCallback(LightTrackTick, nullptr);
        }
    }
}

static bool ObjectTrackInUse(int t) { return ObjectTrack[t].Slot >= 1 && ObjectTrack[t].Slot < SLOT_ROWS; }
static bool LightTrackInUse(int t) { return LightTrack[t].Slot >= 0 && LightTrack[t].Slot < SLOT_ROWS; }

// Rows start at 0 for objects too. An object whose slot has no track in rows 1..TRACK_ROWS-2 has
// its callback removed by ObjectTrackTick on its first tick.
void AttachTrackCallbacks() {
    for (int t = 0; t < TRACK_ROWS; ++t) {
        if (ObjectTrackInUse(t)) AttachTrackCallback(t);
        if (LightTrackInUse(t)) AttachTrackCallback(100 + t);
    }
}

// Poses every in-use track at AnimationTime right away, without waiting for a move callback.
// Unlike PoseObject, it poses every track rather than only the first for its slot, always orients
// from target and up, and ignores PositionOnly and LookAtCamera.
void ShowTracks() {
    rm::Frame* scene = SceneRoot();
    if (!scene) return;
    for (int t = 0; t < TRACK_ROWS; ++t) {
        rm::Frame* frame = AnimatedObjectFrame[t].get();
        if (!ObjectTrackInUse(t) || !frame) continue;
        AttachTrackCallback(t);
        SetCurve(ObjectPositionAnimation[t].get(), frame, AnimationTime);
        SetCurve(ObjectTargetAnimation[t].get(), ObjectTargetFrame[t].get(), AnimationTime);
        SetCurve(ObjectUpAnimation[t].get(), ObjectUpFrame[t].get(), AnimationTime);
        OrientFrame(frame, ObjectTargetFrame[t].get(), ObjectUpFrame[t].get());
    }
    for (int t = 0; t < TRACK_ROWS; ++t) {
        rm::Frame* frame = AnimatedLightFrame[t].get();
        if (!LightTrackInUse(t) || !frame) continue;
        AttachTrackCallback(100 + t);
        SetCurve(LightPositionAnimation[t].get(), frame, AnimationTime);
        SetCurve(LightTargetAnimation[t].get(), LightTargetFrame[t].get(), AnimationTime);
        if (LightTargetFrame[t]) frame->LookAt(LightTargetFrame[t].get(), scene, rm::Constraint::Z);
    }
}

void ShowTime(float time) {
    // The camera is posed only in camera view with camera animation on. PrepareCameraPlayback
    // comes first so key 1 is filled before the curves are read.
    if (CurrentView == 1 && AnimateCamera == 1) {
        PrepareCameraPlayback();
        PoseCamera(time);
    }
    ShowTracks();
}

// The camera's move callback, run once per rendered frame. It advances AnimationTime, poses the
// camera, and removes itself when playback ends.
void PlaybackTick(rm::Frame* camera, void*, float) {
    // Refreshed before time advances, so the bar shows the key reached on the previous frame.
    UpdateKeyBar(CurrentKey - 1);
    bool at_rest = false;   // arrived or stopped in this frame
    if (Playing == 1) {
        // Kept current each frame so PauseContinue resumes from here.
        PausedTime = AnimationTime;
        if (AnimateFog == 1 && FogInterpolator)
            FogInterpolator->Interpolate(AnimationTime, nullptr, FogClosed == 1 ? 10 : 9);
        // StartPlaying sets SequencePosition to -1, so runs it starts never chain into the next
        // scene here.
        if (PlaybackMode == 0 && LastKey - AnimationTime < 1.1 && SequencePosition > -1) PlayNextScene();
        if (BrowseTarget == 0) {
            if (PlaybackMode == 2) {
                // Example with LastKey 5: time rises until it passes 3.9, then falls until it
                // drops below 1.1. It turns about 0.1 before the final key (4) and before key 1.
                if (AnimationTime > LastKey - 1.1) PingPongDirection = 1;
                if (AnimationTime < 1.1) PingPongDirection = -1;
                AnimationTime += PingPongDirection == 1 ? -Speed : Speed;
            } else {
                AnimationTime += Speed;
            }
        } else {
            bool arrive;
            // A step that would reach or pass the target counts as arrival, and time snaps to the
            // target. Example: from 3.0 toward 4.0 at BrowseSpeed 0.3, time goes 3.3, 3.6, 3.9;
            // then 3.9 + 0.3 is not below 4.0, so time becomes 4.0.
            if (BrowseTarget < AnimationTime) {
                arrive = !(AnimationTime - BrowseSpeed > BrowseTarget);
                if (!arrive) AnimationTime -= BrowseSpeed;
            } else {
                arrive = AnimationTime == BrowseTarget || !(AnimationTime + BrowseSpeed < BrowseTarget);
                if (!arrive) AnimationTime += BrowseSpeed;
            }
            if (arrive) {
                // Arrival ends playback. at_rest makes sure the camera and tracks are still posed
                // at the target on this frame, even though Playing is now 0.
                Playing = 0;
                AnimationTime = BrowseTarget;
                BrowseTarget = 0;
                CurrentKey = int(AnimationTime);
                PlaybackMode = 0;
                UpdateKeyBar(CurrentKey - 1);
                at_rest = true;
            }
        }
        // Looping wraps to key 1 once time passes the final key, LastKey - 1.
        if (PlaybackMode == 1 && AnimationTime > LastKey - 1) AnimationTime = 1.0f;
    }

    // Computed before the camera block. Mode 10 stops after one tick. Mode 0 stops past the final
    // key or once Playing is 0. Looping and ping-pong runs never stop here on time alone.
    const bool stop = PlaybackMode == 10 || (PlaybackMode == 0 && (AnimationTime > LastKey - 1 || Playing == 0));
    // The camera is posed only when keys beyond key 2 exist, in camera view, with camera animation
    // or package mode.
    if (LastKey - 1 > 1 && CurrentView == 1 && (AnimateCamera == 1 || PackageMode == 1)) {
        if (Playing > 0 || at_rest) {
            CurrentKey = int(AnimationTime);
            PoseCamera(AnimationTime);
        }
        // A pause leaves Playing at 0, so the callback drops off here.
        if (Playing <= 0) {
            TickAttached = 0;
            camera->DeleteMoveCallback(PlaybackTick, nullptr);
        }
    } else {
        CurrentKey = int(AnimationTime);
    }

    if (stop) {
        // Track callbacks that run after this one see Playing 0 and go without posing.
        if (Playing > 0 || at_rest) PoseTracksAtRest();
        Playing = 0;
        BrowseTarget = 0;
        UpdatePlayButton(0);
        CurrentKey = int(AnimationTime);
        UpdateKeyBar(CurrentKey - 1);
        TickAttached = 0;
        camera->DeleteMoveCallback(PlaybackTick, nullptr);
    } else if (at_rest) {
        PoseTracksAtRest();
    }
}

// Any run needs LastKey of at least 2. SequencePosition is cleared even when the run is refused.
static void StartPlaying(int mode) {
    SequencePosition = -1;
    if (LastKey < 2) return;
    PlaybackMode = mode;
    CreateAnimations(0);
    CurrentKey = 1;
    AnimationTime = 1.0f;
    // A glide still under way would turn the run into one more step of browsing.
    BrowseTarget = 0;
    if (mode == 2) PingPongDirection = 0;
    // strnlen keeps the read inside MusicFileName when the name fills it with no terminator.
    PlayMusic(std::string(MusicFileName, strnlen(MusicFileName, sizeof MusicFileName)));
    // Must precede Playing = 1, since PrepareCameraPlayback skips the key-1 fill and the tick
    // attach while playing.
    PrepareCameraPlayback();
    Playing = 1;
    AttachTrackCallbacks();
    UpdatePlayButton(1);
}

// Mode 10 makes the next PlaybackTick advance once by Speed from key 1, pose the camera and tracks
// there, and stop.
void ArmOneStepFromKeyOne() {
    PlaybackMode = 10;
    CurrentKey = 1;
    AnimationTime = 1.0f;
    PrepareCameraPlayback();
    Playing = 1;
    AttachTrackCallbacks();
}

// Modes: 0 plays once, 1 loops, 2 ping-pongs.
void PlayOnce() { StartPlaying(0); }
void PlayLooping() { StartPlaying(1); }
void PlayPingPong() { StartPlaying(2); }

// Continuing rebuilds the curves and reattaches the callbacks that the ticks removed when they saw
// Playing at 0.
void PauseContinue() {
    if (Playing) {
        PausedTime = AnimationTime;
        Playing = 0;
    } else {
        // A paused loop continues as a single run.
        PlaybackMode = 0;
        CreateAnimations(0);
        PrepareCameraPlayback();
        Playing = 1;
        AttachTrackCallbacks();
        // Must follow PrepareCameraPlayback, which overwrote AnimationTime with CurrentKey.
        AnimationTime = PausedTime;
    }
    UpdatePlayButton(Playing);
}

// Browsing: one step to the next or previous key, glided at BrowseSpeed.
static void StartBrowsing() {
    // Mode 0 makes PlaybackTick stop on arrival. Playing is left to the caller.
    PlaybackMode = 0;
    CreateAnimations(0);
    PrepareCameraPlayback();
    AttachTrackCallbacks();
}

void NextKey() {
    // Refuses once CurrentKey reaches LastKey.
    if (CurrentKey >= LastKey) {
        ui::Beep(100, 100);
        return;
    }
    StartBrowsing();
    // Playing here means a glide or run is under way.
    if (Playing) {
        // Still gliding: jump to the key it was heading for and glide on.
        CurrentKey += 1;
        AnimationTime = PausedTime = float(CurrentKey);
        BrowseTarget = float(CurrentKey + 1);
        ShowTime(AnimationTime);
    } else {
        // From rest, the glide starts at PausedTime and PlaybackTick carries it to the next key.
        AnimationTime = PausedTime;
        Playing = 1;
        BrowseTarget = float(CurrentKey + 1);
    }
    UpdatePlayButton(Playing);
}

void PreviousKey() {
    if (CurrentKey <= 1) {
        ui::Beep(100, 100);
        return;
    }
    StartBrowsing();
    if (Playing) {
        // Gliding down from 4 at 3.5 gives CurrentKey 3, so time snaps to 3.0 and the new target
        // is 2.
        AnimationTime = PausedTime = float(CurrentKey);
        BrowseTarget = float(CurrentKey - 1);
        ShowTime(AnimationTime);
    } else {
        AnimationTime = PausedTime;
        Playing = 1;
        BrowseTarget = float(CurrentKey - 1);
    }
    UpdatePlayButton(Playing);
}

// The key is not range-checked.
void GoToKey(int key) {
    CreateAnimations(0);
    CurrentKey = key;
    AnimationTime = PausedTime = float(CurrentKey);
    PrepareCameraPlayback();
    ShowTracks();
    ShowTime(AnimationTime);
    UpdateKeyBar(CurrentKey - 1);
    // The button is updated from Playing before Playing is cleared.
    UpdatePlayButton(Playing);
    Playing = 0;
}

void FirstKey() { GoToKey(1); }
// Key 0 does not exist: with nothing recorded the last key is key 1.
void GoToLastKey() { GoToKey(LastKey - 1 >= 1 ? LastKey - 1 : 1); }
