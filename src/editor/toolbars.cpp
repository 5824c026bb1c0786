#include "editor/editor.h"

#include "anim/anim.h"
#include "app/process.h"

int TransformBarShown = 0;

// The key bar shows nothing until it exists.
void UpdateKeyBar(int) {
    if (!KeyBarWindow) return;
}

void UpdateKeyBarChecks() {
    if (!KeyBarWindow) return;
    ui::CheckDlgButton(KeyBarWindow, 1156, Recording == 1);
    ui::CheckDlgButton(KeyBarWindow, 1157, AnimateCamera == 1);
}

void UpdatePlayButton(int playing) {
    if (KeyBarWindow) ui::SetDlgItemText(KeyBarWindow, 40016, playing ? "Stop" : "Play");
}

void TransformBarTick(uint32_t, uint32_t) {
    if (!TransformBarShown) return;
}
