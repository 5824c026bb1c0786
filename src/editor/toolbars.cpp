#include "editor/editor.h"

#include "app/process.h"

int TransformBarShown = 0;

// The key bar shows nothing until it exists.
void UpdateKeyBar(int) {
    if (!KeyBarWindow) return;
}

void TransformBarTick(uint32_t, uint32_t) {
    if (!TransformBarShown) return;
}
