#include "editor/editor.h"

rm::Ref<rm::Frame> PickedFrame;
rm::Ref<rm::Frame> SelectedFrame;
static rm::Ref<rm::MeshBuilder> SelectionBox;

void ClearSelection() {
    PickedFrame.reset();
    SelectedFrame.reset();
}

void ReleaseSelectionBox() { SelectionBox.reset(); }
