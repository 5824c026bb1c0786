// Selection: what the last click hit, and the frames commands and dialogs act on.
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/helpers.h"
#include "render/render.h"
#include "scene/scene.h"

// Frame holding the visual the last click hit; while outlines are shown, the outline mesh is
// attached to this frame too.
rm::Ref<rm::Frame> PickedFrame;
rm::Ref<rm::Object> PickedVisual;
// First light of the picked frame, or null; Deselect leaves it as it is, so only SelectVisual and
// FlyToFound change it.
rm::Light* PickedLight = nullptr;
// The selection that commands act on, copied from the pick by RefreshSelection unless
// SelectionHeld is 1.
rm::Ref<rm::Frame> SelectedFrame;
rm::Ref<rm::Object> SelectedVisual;
int SelectionHeld = 0;
// What the transform bar works on; FocusVisual is a raw pointer and holds no reference.
rm::Ref<rm::Frame> FocusFrame;
rm::MeshBuilder* FocusVisual = nullptr;
int ShowBoxes = 0;
// Outline mesh attached to PickedFrame, or empty when no outline is shown.
static rm::Ref<rm::MeshBuilder> SelectionBox;

// The outline is taken off the frame before the references are dropped; resetting PickedFrame
// first would leave the outline attached with nothing left to remove it.
void Deselect() {
    if (PickedFrame && SelectionBox) PickedFrame->DeleteVisual(SelectionBox.get());
    PickedFrame.reset();
    PickedVisual.reset();
    SelectionBox.reset();
}

// ---- the outline ------------------------------------------------------------------------------

// The eight corners of a regular octagon of the given radius (its sides at that distance)
// in the plane at right angles to the segment a-b.
static void OctagonAround(float radius, rm::Vector a, rm::Vector b, rm::Vector out[8]) {
    // u is a unit vector at right angles to d: for d = (0, 0.6, 0.8), u = (0, -0.8, 0.6) after
    // scaling by t = 1 / sqrt(1 + 0.64 / 0.36) = 0.6. If d.y is 0, (0, 1, 0) is already
    // perpendicular, and if d.z is also 0, d lies on x and (0, 0, 1) serves.
    const rm::Vector d = rm::Normalize(b - a);
    rm::Vector u;
    if (d.y != 0) {
        const float t = 1 / std::sqrt(1 + d.z * d.z / (d.y * d.y));
        u = {0, -(d.z / d.y) * t, t};
    } else if (d.z != 0) {
        u = {0, 1, 0};
    } else {
        u = {0, 0, 1};
    }
    rm::Vector v = rm::CrossProduct(d, u);
    u = u * radius;
    v = v * radius;
    // f = sqrt2 / (sqrt2 + 2) = 1 / (1 + sqrt2) ≈ 0.414, the half side of an octagon whose sides
    // lie one unit out, so every side is 2f long and the corners are about 1.082 × radius from the
    // axis.
    const float f = std::sqrt(2.0f) / ((std::sqrt(2.0f) / 2 + 1) * 2);
    // Offsets only, going round from u toward v; callers add them to a or b.
    out[0] = u + f * v;
    out[1] = f * u + v;
    out[2] = -f * u + v;
    out[3] = -u + f * v;
    out[4] = -u - f * v;
    out[5] = -f * u - v;
    out[6] = f * u - v;
    out[7] = u - f * v;
}

// The closing cap of a prism or the base of a cone: corners 7 down to 0.
static void AddOctagonFace(std::vector<uint32_t>& faces) {
    // Each face is written as its corner count followed by vertex and normal index pairs; this cap
    // runs 7 down to 0, the opposite way to the far cap, so the two face opposite ways.
    faces.push_back(8);
    for (uint32_t k = 8; k-- > 0;) faces.insert(faces.end(), {k, k});
}

// Vertices 0–7 ring a and 8–15 ring b; each pair shares the radial normal k, so the sides shade
// round rather than flat.
void AddRod(rm::MeshBuilder* mb, float radius, rm::Vector a, rm::Vector b) {
    rm::Vector o[8];
    OctagonAround(radius, a, b, o);
    std::vector<rm::Vector> verts, norms;
    for (int k = 0; k < 8; ++k) norms.push_back(rm::Normalize(o[k]));
    for (int k = 0; k < 8; ++k) verts.push_back(a + o[k]);
    for (int k = 0; k < 8; ++k) verts.push_back(b + o[k]);
    std::vector<uint32_t> faces;
    AddOctagonFace(faces);
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t n = (k + 1) % 8;
        // Side quad k, k+1, 8+k+1, 8+k, with n wrapping 7 back to 0 to close the tube.
        faces.insert(faces.end(), {4, k, k, n, n, 8 + n, n, 8 + k, k});
    }
    faces.push_back(8);
    for (uint32_t k = 0; k < 8; ++k) faces.insert(faces.end(), {8 + k, k});
    // The 0 ends the face list.
    faces.push_back(0);
    mb->AddFaces(verts, norms, faces);
}

// Vertex 8 is the tip b; eight triangles join each base edge to it.
void AddCone(rm::MeshBuilder* mb, float radius, rm::Vector a, rm::Vector b) {
    rm::Vector o[8];
    OctagonAround(radius, a, b, o);
    std::vector<rm::Vector> verts, norms;
    for (int k = 0; k < 8; ++k) norms.push_back(rm::Normalize(o[k]));
    for (int k = 0; k < 8; ++k) verts.push_back(a + o[k]);
    verts.push_back(b);
    std::vector<uint32_t> faces;
    AddOctagonFace(faces);
    for (uint32_t k = 0; k < 8; ++k) faces.insert(faces.end(), {3, k, k, (k + 1) % 8, (k + 1) % 8, 8, 1});
    faces.push_back(0);
    mb->AddFaces(verts, norms, faces);
}

// Twelve rods of radius 0.05 trace the edges of box, and a rod plus cone mark +z: for hi.z = 2 the
// rod runs from the origin to z 3 and the cone tip reaches 3.6.
rm::Ref<rm::MeshBuilder> MakeSelectionBox(const rm::Box& box) {
    rm::Ref<rm::MeshBuilder> mb = rm::CreateMeshBuilder();
    const rm::Vector lo = box.min, hi = box.max;
    const float r = 0.05f;
    // The arrow: the frame's +z, the way the object faces, one unit past the box's front.
    AddRod(mb.get(), r, {0, 0, 0}, {0, 0, hi.z + 1});
    AddCone(mb.get(), 0.2f, {0, 0, hi.z + 1}, {0, 0, hi.z + 1.6f});
    const rm::Vector edges[][2] = {
        // near face
        {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}},
        {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}},
        {{hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}},
        {{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}},
        // over to the far face and around it
        {{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}},
        {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}},
        {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}},
        {{hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}},
        {{lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}},
        // the other three edges between the faces
        {{lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}},
        {{hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}},
        {{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}},
    };
    for (const auto& e : edges) AddRod(mb.get(), r, e[0], e[1]);
    mb->SetColor(rm::CreateColorRGB(1, 1, 1));
    return mb;
}

// Storing frame and visual comes before the null check, so a null visual still records the frame,
// with no outline and PickedLight left as it was.
void SelectVisual(rm::Object* visual, rm::Frame* frame) {
    // The pair may be the present pick itself, which Deselect lets go of.
    const rm::Ref<rm::Object> keep_visual(visual);
    const rm::Ref<rm::Frame> keep_frame(frame);
    Deselect();
    PickedVisual = keep_visual;
    PickedFrame = keep_frame;
    if (!visual) return;
    PickedLight = frame && !frame->GetLights().empty() ? frame->GetLights().front().get() : nullptr;
    // An outline is drawn only when outlines are on, a frame exists and the visual is a mesh
    // builder; its box is that mesh's own, so the outline moves with the frame.
    if (ShowBoxes == 0 || !frame) return;
    rm::MeshBuilder* mb = rm::AsMeshBuilder(visual);
    if (!mb) return;
    SelectionBox = MakeSelectionBox(mb->GetBox())->CreateMesh();
    frame->AddVisual(SelectionBox.get());
}

// Picking the present pair again removes or adds the outline to match the new flag.
void SetShowBoxes(int flag) {
    ShowBoxes = flag;
    SelectVisual(PickedVisual.get(), PickedFrame.get());
}

// Returns the new state, which the menu check follows.
int ToggleBoxes() {
    SetShowBoxes(1 - ShowBoxes);
    return ShowBoxes;
}

// Deselect comes first, so a click that hits nothing leaves no pick.
void PickAt(rm::Viewport* viewport, int x, int y) {
    Deselect();
    if (!viewport) return;
    std::vector<rm::PickHit> hits = viewport->Pick(x, y);
    if (hits.empty() || hits.front().path.empty()) return;
    // The first hit is used, with the last frame of its path as the frame that holds the visual.
    SelectVisual(hits.front().visual.get(), hits.front().path.back().get());
}

// While the selection is held, new picks stay in Picked* only.
void RefreshSelection() {
    if (SelectionHeld == 1) return;
    SelectedFrame = PickedFrame;
    SelectedVisual = PickedVisual;
    FocusFrame = SelectedFrame;
    if (FocusFrame) FocusVisual = GetMeshBuilder(FocusFrame.get());
}

void ClearSelection() {
    Deselect();
    SelectedFrame.reset();
    SelectedVisual.reset();
    FocusFrame.reset();
    FocusVisual = nullptr;
}

// Drops only this file's reference; the frame is not asked to remove the mesh.
void ReleaseSelectionBox() { SelectionBox.reset(); }

// The reference is copied because Deselect resets PickedFrame, and the outline comes off before
// the frame is unlinked; a frame with no parent stays.
void RemovePickedFrame() {
    if (!PickedFrame) return;
    rm::Ref<rm::Frame> picked = PickedFrame;
    Deselect();
    if (rm::Frame* parent = picked->GetParent()) parent->DeleteChild(picked.get());
}

rm::Object* FirstVisual(rm::Frame* frame) {
    if (!frame || frame->GetVisuals().empty()) return nullptr;
    return frame->GetVisuals().front().get();
}

// Ring of steps: UndoHead is the newest entry and the ring is empty when it equals UndoTail, so at
// most UNDO_ENTRIES - 1 steps are kept.
UndoEntry UndoRing[UNDO_ENTRIES];
rm::Ref<rm::Frame> UndoFrames[UNDO_ENTRIES];
int UndoHead = 0, UndoTail = 0;
// Callers fill this with the state to restore before calling PushUndoStep, which copies it into
// the new entry.
UndoEntry PendingUndo;

void ClearUndoRing() {
    for (int i = 0; i < UNDO_ENTRIES; ++i) {
        UndoRing[i] = UndoEntry{};
        UndoFrames[i].reset();
    }
    PendingUndo = UndoEntry{};
}

static int NextRingIndex(int i) { return i == UNDO_ENTRIES - 1 ? 0 : i + 1; }

// Object slots are stored as they are and light slots with 100 added, light 3 giving 103; light
// slot 0 is not taken. The frame is kept by reference in UndoFrames.
void PushUndoStep(int kind, rm::Frame* frame) {
    UndoHead = NextRingIndex(UndoHead);
    if (UndoHead == UndoTail) UndoTail = NextRingIndex(UndoTail);   // the oldest step goes
    UndoEntry& e = UndoRing[UndoHead];
    e = PendingUndo;
    e.Kind = float(kind);
    const int object = ObjectSlotOfFrame(frame);
    if (object >= 0) {
        e.Slot = float(object);
        UndoFrames[UndoHead] = ObjectFrame[object];
        return;
    }
    const int light = LightSlotOfFrame(frame);
    if (light > 0) {
        e.Slot = float(light + 100);
        UndoFrames[UndoHead] = LightFrame[light];
        return;
    }
    // Neither object nor light: a step that does nothing.
    e = UndoEntry{};
    UndoFrames[UndoHead].reset();
}

// Kind 1 restores direction Vec1 and up Vec2 against the scene, kind 2 the position Vec1; an empty
// entry restores nothing but still uses up its step.
void UndoStep() {
    if (UndoHead == UndoTail) return;
    SceneModified = 1;
    const UndoEntry& e = UndoRing[UndoHead];
    rm::Frame* f = UndoFrames[UndoHead].get();
    rm::Frame* scene = TheRenderContext ? TheRenderContext->scene.get() : nullptr;
    if (f && scene) {
        if (e.Kind == 1) f->SetOrientation(scene, e.Vec1[0], e.Vec1[1], e.Vec1[2], e.Vec2[0], e.Vec2[1], e.Vec2[2]);
        else if (e.Kind == 2) f->SetPosition(scene, e.Vec1[0], e.Vec1[1], e.Vec1[2]);
    }
    UndoHead = UndoHead == 0 ? UNDO_ENTRIES - 1 : UndoHead - 1;
}

// ---- find next -----------------------------------------------------------------------------------

// Selects the frame as a found object or light (without an outline) and flies to it.
static void FlyToFound(rm::Frame* frame) {
    // The fly target goes to the frame's origin; Deselect removes the outline of the earlier pick,
    // and this path draws no new one.
    FlyToTarget->SetPosition(frame, 0, 0, 0);
    FlyToActive = 1;
    Deselect();
    SelectedFrame = rm::Ref<rm::Frame>(frame);
    PickedFrame = SelectedFrame;
    SelectedVisual = rm::Ref<rm::Object>(FirstVisual(frame));
    PickedVisual = SelectedVisual;
    // Properties of a found light must act on that light, not on the one clicked before.
    PickedLight = frame->GetLights().empty() ? nullptr : frame->GetLights().front().get();
    ShowSelectionStatus();
}

void FindNextObject() {
    if (!FlyToTarget) return;
    // A frame that is not an object gives -1, which is clamped to 0 so the search starts after
    // slot 0.
    const int c = std::max(ObjectSlotOfFrame(SelectedFrame.get()), 0);
    // Slots after c, 98 wrapping to 0; slot 99 is never a candidate. Bounded, since c
    // may be 99 itself and then never comes round again.
    int i = c;
    for (int n = 0; n < MAX_OBJECTS; ++n) {
        i = i >= MAX_OBJECTS - 1 ? 0 : i + 1;
        if (i == c) return;
        // Only slots with a file name and a frame count.
        if (ObjectFileName[i][0] != 0 && ObjectFrame[i]) {
            FlyToFound(ObjectFrame[i].get());
            return;
        }
    }
}

void FindNextLight() {
    if (!FlyToTarget) return;
    const int c = std::max(LightSlotOfFrame(SelectedFrame.get()), 0);
    int i = c;
    for (int n = 0; n < MAX_OBJECTS; ++n) {
        // The wrap goes to 1, so light slot 0 is never reached; when c is 0 the search ends only
        // when the loop bound runs out, after every slot has been tried.
        i = i >= MAX_OBJECTS - 1 ? 1 : i + 1;
        if (i == c) return;
        if (LightLabel[i][0] != 0 && LightFrame[i]) {
            FlyToFound(LightFrame[i].get());
            return;
        }
    }
}

// Returns 1 for a command it handles and 0 so the caller can pass the command on.
int SelectionCommand(ui::Window window, uint32_t command) {
    switch (command) {
    case 40080:
        UndoStep();
        return 1;
    case 40106:
        FindNextLight();
        return 1;
    case 40107:
        FindNextObject();
        return 1;
    case 105:
        if (ui::Menu menu = ui::GetMenu(window)) ui::CheckMenuItem(menu, 105, ToggleBoxes() == 1);
        else ToggleBoxes();
        return 1;
    default:
        return 0;
    }
}
