// Selection: what the last click hit, and the frames commands and dialogs act on.
#include "editor/editor.h"

#include "app/helpers.h"
#include "render/render.h"
#include "scene/scene.h"

rm::Ref<rm::Frame> PickedFrame;
rm::Ref<rm::Object> PickedVisual;
rm::Light* PickedLight = nullptr;
rm::Ref<rm::Frame> SelectedFrame;
rm::Ref<rm::Object> SelectedVisual;
int SelectionHeld = 0;
rm::Ref<rm::Frame> FocusFrame;
rm::MeshBuilder* FocusVisual = nullptr;
int ShowBoxes = 0;
static rm::Ref<rm::MeshBuilder> SelectionBox;

void Deselect() {
    if (PickedFrame && SelectionBox) PickedFrame->DeleteVisual(SelectionBox.get());
    PickedFrame.reset();
    PickedVisual.reset();
    SelectionBox.reset();
}

// The outline box comes with the bounding-box command; until then picks carry none.
void SelectVisual(rm::Object* visual, rm::Frame* frame) {
    Deselect();
    PickedVisual = rm::Ref<rm::Object>(visual);
    PickedFrame = rm::Ref<rm::Frame>(frame);
    if (!visual) return;
    PickedLight = frame && !frame->GetLights().empty() ? frame->GetLights().front().get() : nullptr;
}

void PickAt(rm::Viewport* viewport, int x, int y) {
    Deselect();
    if (!viewport) return;
    std::vector<rm::PickHit> hits = viewport->Pick(x, y);
    if (hits.empty() || hits.front().path.empty()) return;
    SelectVisual(hits.front().visual.get(), hits.front().path.back().get());
}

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

void ReleaseSelectionBox() { SelectionBox.reset(); }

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

UndoEntry UndoRing[UNDO_ENTRIES];
rm::Ref<rm::Frame> UndoFrames[UNDO_ENTRIES];
int UndoHead = 0, UndoTail = 0;
UndoEntry PendingUndo;

void ClearUndoRing() {
    for (int i = 0; i < UNDO_ENTRIES; ++i) {
        UndoRing[i] = UndoEntry{};
        UndoFrames[i].reset();
    }
    PendingUndo = UndoEntry{};
}

static int NextRingIndex(int i) { return i == UNDO_ENTRIES - 1 ? 0 : i + 1; }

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

int SelectionCommand(ui::Window, uint32_t command) {
    switch (command) {
    case 40080:
        UndoStep();
        return 1;
    // Find next and the bounding boxes come with the selection box; until then they say so.
    case 40106:
    case 40107:
    case 105:
        ShowNotAvailable();
        return 1;
    default:
        return 0;
    }
}
