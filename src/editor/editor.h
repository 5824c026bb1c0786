// Editor state shared with the rest of the program: mouse drags, selection, views,
// tool bars.
#pragma once
#include <cstdint>
#include "platform/rm/rm.h"
#include "platform/ui/ui.h"

// Mouse drags.
extern uint32_t DragTimer;          // the 10 ms drag timer, 0 when none runs
extern ui::Cursor SavedCursor;      // taken away at the start of a drag
extern int LeftDragActive;
extern int RightDragActive;

// The main window's procedure: every menu item, key and mouse action arrives here.
intptr_t MainWindowProc(ui::Window window, uint32_t kind, uintptr_t wparam, intptr_t lparam);

// Selection: the frame under the last click, the one being worked on, and their box.
extern rm::Ref<rm::Frame> PickedFrame;
extern rm::Ref<rm::Frame> SelectedFrame;
void ClearSelection();
void ReleaseSelectionBox();
