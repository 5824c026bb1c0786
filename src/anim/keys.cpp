// Recording keys and editing them: a key holds three scene points of the object, light
// or camera (its origin, a point ahead and a point above), mirrored at once into the
// position curves that playback evaluates.
#include <cstring>
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "render/render.h"
#include "resources/resources.h"

static rm::Frame* SceneRoot() { return TheRenderContext ? TheRenderContext->scene.get() : nullptr; }

// Key numbers that index the key tables.
static bool KeyInTables(int key) { return key >= 0 && key < MAX_KEYS; }
// Table loops run up to LastKey, which may stand one past the last key that can be stored.
static int LastTableKey() { return LastKey < MAX_KEYS - 1 ? LastKey : MAX_KEYS - 1; }

static void PutKey(rm::Animation* a, int key, float x, float y, float z) {
    if (!a) return;
    a->DeleteKey(float(key));
    a->AddPositionKey(float(key), x, y, z);
}

static void DropKey(rm::Animation* a, int key) {
    if (a) a->DeleteKey(float(key));
}

// Position, target point and up point of two keys; Set is not compared.
static bool SamePlace(const ObjectKey& a, const ObjectKey& b) {
    return a.PosX == b.PosX && a.PosY == b.PosY && a.PosZ == b.PosZ && a.TargetX == b.TargetX &&
           a.TargetY == b.TargetY && a.TargetZ == b.TargetZ && a.UpX == b.UpX && a.UpY == b.UpY && a.UpZ == b.UpZ;
}

// The track animating slot, else the first free track (1..99); 0 when there is neither.
static int TrackFor(const TrackRecord (&tracks)[TRACK_ROWS], int slot) {
    for (int t = 1; t < TRACK_ROWS; ++t)
        if (tracks[t].Slot == slot) return t;
    for (int t = 1; t < TRACK_ROWS; ++t)
        if (tracks[t].Slot == -1) return t;
    return 0;
}

static int FindTrack(const TrackRecord (&tracks)[TRACK_ROWS], int slot) {
    for (int t = 1; t < TRACK_ROWS; ++t)
        if (tracks[t].Slot == slot) return t;
    return 0;
}

// False when no key was added.
static bool RecordObjectKey(rm::Frame* frame, int slot, rm::Frame* scene) {
    const int t = TrackFor(ObjectTrack, slot);
    // Only the key tables' rows 1..19 exist; the object that would need a 20th is refused
    // without taking a track, so it is not turned by a track that holds no keys.
    if (t == 0 || t >= MAX_TRACKS) {
        ShowMessage(0, "Maximum 20 Objects may be animated at the same time!!");
        return false;
    }
    if (ObjectTrack[t].Slot != slot) {
        ObjectTrack[t].Slot = slot;
        AnimatedObjectFrame[t] = rm::Ref<rm::Frame>(frame);
    }
    if (!ObjectTargetFrame[t] || !ObjectUpFrame[t]) return false;
    ObjectTargetFrame[t]->SetPosition(frame, 0, 0, 10);
    ObjectUpFrame[t]->SetPosition(frame, 0, 10, 0);
    const rm::Vector p = frame->GetPosition(scene), target = ObjectTargetFrame[t]->GetPosition(scene),
                     up = ObjectUpFrame[t]->GetPosition(scene);
    const ObjectKey key{p.x, p.y, p.z, target.x, target.y, target.z, up.x, up.y, up.z, 1.0f};
    int j = CurrentKey;
    while (j > 0 && ObjectKeys[t][j].Set != 1.0f) --j;
    if (SamePlace(key, ObjectKeys[t][j])) return false;
    AttachTrackCallback(t);
    PutKey(ObjectPositionAnimation[t].get(), CurrentKey, p.x, p.y, p.z);
    PutKey(ObjectTargetAnimation[t].get(), CurrentKey, target.x, target.y, target.z);
    PutKey(ObjectUpAnimation[t].get(), CurrentKey, up.x, up.y, up.z);
    ObjectKeys[t][CurrentKey] = key;
    return true;
}

static bool RecordLightKey(rm::Frame* frame, int slot, rm::Frame* scene) {
    const int t = TrackFor(LightTrack, slot);
    if (t == 0 || t >= MAX_TRACKS) {
        ShowMessage(0, "Maximum 20 Light Objects may be animated at the same time!!");
        return false;
    }
    if (LightTrack[t].Slot != slot) {
        LightTrack[t].Slot = slot;
        AnimatedLightFrame[t] = rm::Ref<rm::Frame>(frame);
    }
    if (!LightTargetFrame[t]) return false;
    LightTargetFrame[t]->SetPosition(frame, 0, 0, 10);
    AttachTrackCallback(100 + t);
    const rm::Vector p = frame->GetPosition(scene), target = LightTargetFrame[t]->GetPosition(scene);
    // A light is keyed even where it has not moved.
    PutKey(LightPositionAnimation[t].get(), CurrentKey, p.x, p.y, p.z);
    PutKey(LightTargetAnimation[t].get(), CurrentKey, target.x, target.y, target.z);
    LightKeys[t][CurrentKey] = LightKey{p.x, p.y, p.z, target.x, target.y, target.z, 1.0f};
    return true;
}

void AddKeyForFrame(rm::Frame* frame) {
    CameraMoved();
    rm::Frame* scene = SceneRoot();
    if (!frame || !scene || CurrentKey < 1 || !KeyInTables(CurrentKey)) return;
    const int object = ObjectSlotOfFrame(frame);
    const int light = object < 0 ? LightSlotOfFrame(frame) : -1;
    if (object >= 0 && !RecordObjectKey(frame, object, scene)) return;
    if (object < 0 && light >= 0 && (light >= SLOT_ROWS || !RecordLightKey(frame, light, scene))) return;
    if (CurrentKey > LastKey) LastKey = CurrentKey;
}

void AddCameraKey() {
    rm::Frame* scene = SceneRoot();
    if (AnimateCamera != 1 || !scene || !CameraTargetFrame || !CameraUpFrame) return;
    if (CurrentKey < 1 || !KeyInTables(CurrentKey)) return;
    const CameraViewRecord& view = CameraViews[1];
    const rm::Vector target = CameraTargetFrame->GetPosition(scene), up = CameraUpFrame->GetPosition(scene);
    const CameraKey key{view.PosX, view.PosY, view.PosZ, target.x, target.y, target.z, up.x, up.y, up.z, 1.0f};
    int j = CurrentKey;
    while (j > 0 && CameraKeys[j].Set != 1.0f) --j;
    if (SamePlace(key, CameraKeys[j])) return;
    PutKey(CameraPositionAnimation.get(), CurrentKey, key.PosX, key.PosY, key.PosZ);
    PutKey(CameraTargetAnimation.get(), CurrentKey, target.x, target.y, target.z);
    PutKey(CameraUpAnimation.get(), CurrentKey, up.x, up.y, up.z);
    CameraKeys[CurrentKey] = key;
}

void AddNewKey() {
    if (Recording != 1) return;
    if (SelectedFrame) AddKeyForFrame(SelectedFrame.get());
    CameraMoved();
    // Key 999 is the last row of the key tables.
    if (CurrentKey + 1 >= MAX_KEYS) {
        ShowMessage(0, "Maximum number of keys is 1000 !1");
        return;
    }
    CurrentKey += 1;
    AnimationTime = float(CurrentKey);
    PausedTime = AnimationTime;
    if (CurrentKey > LastKey - 1) LastKey = CurrentKey + 1;
    UpdateKeyBar(CurrentKey - 1);
}

void DeleteCurrentKey() {
    PrepareCameraPlayback();
    if (Playing) {
        EditorWarning(2);
        return;
    }
    if (CurrentKey <= 1) {
        ui::Beep(100, 100);
        return;
    }
    const int k = CurrentKey;
    DropKey(CameraPositionAnimation.get(), k);
    DropKey(CameraTargetAnimation.get(), k);
    DropKey(CameraUpAnimation.get(), k);
    for (int t = 0; t < MAX_TRACKS; ++t) {
        DropKey(ObjectPositionAnimation[t].get(), k);
        DropKey(ObjectTargetAnimation[t].get(), k);
        DropKey(ObjectUpAnimation[t].get(), k);
        DropKey(LightPositionAnimation[t].get(), k);
        DropKey(LightTargetAnimation[t].get(), k);
    }
    if (KeyInTables(k)) {
        CameraKeys[k] = CameraKey{};
        for (int t = 0; t < MAX_TRACKS; ++t) {
            ObjectKeys[t][k] = ObjectKey{};
            LightKeys[t][k] = LightKey{};
        }
    }
    if (CurrentKey == LastKey - 1) LastKey -= 1;
    CurrentKey -= 1;
    AnimationTime = PausedTime = float(CurrentKey);
    PrepareCameraPlayback();
    ShowTime(AnimationTime);
}

void DeleteAllKeys() {
    if (Playing) {
        ui::Beep(100, 100);
        return;
    }
    CreateAnimations(1);
    if (LastKey >= 2) {
        for (int k = 1; k <= LastTableKey(); ++k) {
            CameraKeys[k] = CameraKey{};
            for (int t = 0; t < MAX_TRACKS; ++t) {
                LightKeys[t][k] = LightKey{};
                ObjectKeys[t][k] = ObjectKey{};
            }
        }
        for (int t = 0; t < MAX_TRACKS; ++t) ObjectTrack[t].Slot = LightTrack[t].Slot = -1;
    }
    CurrentKey = 1;
    AnimationTime = 1.0f;
    LastKey = 1;
    PrepareCameraPlayback();
    ShowTime(1.0f);
    UpdateKeyBar(0);
}

// A track given back: its keys, its record and its curves go; nothing stays for the
// next object or light that is handed the same track.
static void FreeObjectTrack(int t) {
    if (t < MAX_TRACKS) std::memset(ObjectKeys[t], 0, sizeof ObjectKeys[t]);
    ObjectTrack[t] = TrackRecord{-1, 0};
    CreateObjectTrackAnimations(t);
    AnimatedObjectFrame[t].reset();
}

static void FreeLightTrack(int t) {
    if (t < MAX_TRACKS) std::memset(LightKeys[t], 0, sizeof LightKeys[t]);
    LightTrack[t] = TrackRecord{-1, 0};
    CreateLightTrackAnimations(t);
    AnimatedLightFrame[t].reset();
}

void DeleteObjectAnimation() {
    // The warning means it: nothing is deleted while a scene plays.
    if (Playing) {
        EditorWarning(2);
        return;
    }
    if (!SelectedFrame) {
        EditorWarning(1);
        return;
    }
    const int object = ObjectSlotOfFrame(SelectedFrame.get());
    if (object >= 0) {
        if (int t = FindTrack(ObjectTrack, object); t > 0 && t < TRACK_ROWS - 1) FreeObjectTrack(t);
        return;
    }
    const int light = LightSlotOfFrame(SelectedFrame.get());
    if (light >= 0)
        if (int t = FindTrack(LightTrack, light); t > 0 && t < TRACK_ROWS - 1) FreeLightTrack(t);
}

void DeleteCameraAnimation() {
    if (Playing) {
        EditorWarning(2);
        return;
    }
    std::memset(CameraKeys, 0, sizeof CameraKeys);
    CreateCameraAnimations();
    const int key = CurrentKey;
    CurrentKey = 1;
    CameraMoved();
    CurrentKey = key;
}

void ToggleRecording() {
    Recording = Recording == 1 ? 0 : 1;
    UpdateKeyBarChecks();
}

void ToggleAnimateCamera() {
    AnimateCamera = AnimateCamera == 1 ? 0 : 1;
    if (ui::Menu menu = ui::GetMenu(MainWindow)) ui::CheckMenuItem(menu, 40109, AnimateCamera == 1);
    UpdateKeyBarChecks();
}

// The menu item reads "Align Object To His Path": checked while the object turns with
// its path, that is while PositionOnly is off.
void ToggleAlignToPath() {
    const int slot = ObjectSlotOfFrame(SelectedFrame.get());
    if (slot < 1) return;
    float& position_only = ObjectParams[slot].PositionOnly;
    const bool align = position_only == 1.0f;
    position_only = align ? 0.0f : 1.0f;
    if (ui::Menu menu = ui::GetMenu(MainWindow)) ui::CheckMenuItem(menu, 40125, align);
}

void RecordCameraKey() {
    CameraMoved();
    AddCameraKey();
    // LastKey stays at or above every recorded key, also outside record mode.
    if (KeyInTables(CurrentKey) && CameraKeys[CurrentKey].Set == 1.0f && CurrentKey > LastKey) LastKey = CurrentKey;
}

// Undo steps of a removed object or light do nothing any more.
static void ForgetUndoSteps(float slot, bool clear_slot) {
    for (int i = 0; i < UNDO_ENTRIES; ++i) {
        if (UndoRing[i].Slot != slot) continue;
        UndoRing[i].Kind = 0;
        if (clear_slot) UndoRing[i].Slot = 0;
        UndoFrames[i].reset();
    }
}

void RemoveObject(int slot) {
    if (slot < 0 || slot >= SLOT_ROWS) return;
    ForgetUndoSteps(float(slot), true);
    ObjectParamsRecord& p = ObjectParams[slot];
    p = ObjectParamsRecord{};
    std::memset(ObjectFileName[slot], 0, NAME_LENGTH);
    std::memset(ObjectTextureName[slot], 0, NAME_LENGTH);
    std::memset(ObjectAlphaTextureName[slot], 0, NAME_LENGTH);
    ObjectRotation[slot] = SpinRecord{};
    // Not the reset defaults: the next X object loaded here starts with a sphere wrap.
    p.WrapDirY = 1;
    p.WrapUpZ = -1;
    p.TileU = 1;
    p.TileV = 1;
    p.WrapMethod = WRAP_SPHERE;
    p.TransparentColor = -1;
    p.AlphaSource = ALPHA_FROM_TEXTURE;
    for (int t = 1; t < TRACK_ROWS; ++t)
        if (ObjectTrack[t].Slot == slot) FreeObjectTrack(t);
    ReleaseUnusedVideoTextures();
    if (rm::Frame* scene = SceneRoot()) {
        ObjectFrame[slot] = rm::CreateFrame(scene);
        ObjectFrame[slot]->SetPosition(scene, 0, 0, 0);
    }
}

void RemoveLight(int slot) {
    if (slot < 0 || slot >= SLOT_ROWS) return;
    ForgetUndoSteps(float(slot + 100), false);
    std::memset(LightLabel[slot], 0, sizeof LightLabel[slot]);
    LightRotation[slot] = SpinRecord{};
    for (int t = 1; t < TRACK_ROWS; ++t)
        if (LightTrack[t].Slot == slot) FreeLightTrack(t);
    LightFrame[slot].reset();
}

// ---- "COPYTOKEY" -------------------------------------------------------------------------

// Everything animated stands where the current key put it, so keying all of it at d
// copies the current key there.
static void CopyCurrentKey(int d) {
    const int key = CurrentKey, recording = Recording, camera = AnimateCamera;
    CurrentKey = d;
    Recording = 1;
    AnimateCamera = 1;
    CameraMoved();
    for (int t = 1; t < MAX_TRACKS; ++t) {
        const int object = ObjectTrack[t].Slot, light = LightTrack[t].Slot;
        if (object > 0 && object < SLOT_ROWS && ObjectFrame[object]) AddKeyForFrame(ObjectFrame[object].get());
        if (light > 0 && light < SLOT_ROWS && LightFrame[light]) AddKeyForFrame(LightFrame[light].get());
    }
    CurrentKey = key;
    Recording = recording;
    AnimateCamera = camera;
}

intptr_t CopyKeyProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind != ui::MsgCommand) return 0;
    const int id = ui::LowWord(wparam);
    if (id == ui::IdCancel) {
        ui::EndDialog(dialog, ui::IdCancel);
        return 1;
    }
    if (id != ui::IdOk) return 0;
    // Typed 0-based. The key tables end at key 999 even when the key bar is 1000 long.
    const int d = ui::GetDlgItemInt(dialog, IDC_COPY_KEY_TO) + 1;
    if (d < 1 || d > NumberOfKeys || d >= MAX_KEYS) {
        ShowMessage(0, "Destination key must be in range from 0 to %d !", NumberOfKeys);
        return 1;
    }
    CopyCurrentKey(d);
    ui::EndDialog(dialog, ui::IdOk);
    return 1;
}

void CopyKeyTo(ui::Window owner) {
    EndDrag();
    if (LastKey <= 1 || Playing) {
        ui::Beep(100, 100);
        return;
    }
    ui::DialogBox("COPYTOKEY", owner, CopyKeyProc);
}
