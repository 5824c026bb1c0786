#include "editor/editor.h"

rm::Ref<rm::Frame> PickedFrame;
rm::Ref<rm::Frame> SelectedFrame;
rm::Ref<rm::Frame> FocusFrame;
static rm::Ref<rm::MeshBuilder> SelectionBox;

void ClearSelection() {
    PickedFrame.reset();
    SelectedFrame.reset();
    FocusFrame.reset();
}

void ReleaseSelectionBox() { SelectionBox.reset(); }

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
