#include "editor/editor.h"

uint32_t DragTimer = 0;
ui::Cursor SavedCursor = ui::Cursor::Arrow;
int LeftDragActive = 0;
int RightDragActive = 0;
