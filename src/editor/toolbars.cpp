#include "editor/editor.h"

#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"

#include <cstdio>

int TransformBarShown = 0;
char KeyBarStatus[128] = "";

void SetKeyBarStatus(const char* text) {
    std::snprintf(KeyBarStatus, sizeof KeyBarStatus, "%s", text);
    if (KeyBarWindow) ui::SetDlgItemText(KeyBarWindow, 1204, KeyBarStatus);
}

// The transform bar comes with its own work; until then its button says so.
int ToolBarCommand(ui::Window, uint32_t command) {
    if (command != 40060) return 0;
    ShowNotAvailable();
    return 1;
}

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
