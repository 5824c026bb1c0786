// Projects: a list of scene files played one after another.
#include <cstring>
#include "anim/anim.h"
#include "app/helpers.h"
#include "persist/persist.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"

char SceneList[SCENE_LIST_ENTRIES][SCENE_LIST_PATH];
int EndChoice = 0;
int FadeLast = 0, FadeFirst = 0;

bool ReadProjectFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!sys::ReadFileBytes(path, bytes, sizeof SceneList + 12, error, sys::Oversize::ReadPrefix) ||
        bytes.size() < sizeof SceneList)
        return false;
    std::memcpy(SceneList, bytes.data(), sizeof SceneList);
    for (auto& entry : SceneList) entry[SCENE_LIST_PATH - 1] = 0;
    int32_t tail[3] = {};
    std::memcpy(tail, bytes.data() + sizeof SceneList, bytes.size() - sizeof SceneList);
    EndChoice = tail[0];
    FadeLast = tail[1];
    FadeFirst = tail[2];
    return true;
}

static bool EntryExists(int i) {
    return i >= 0 && i < SCENE_LIST_ENTRIES && SceneList[i][0] && sys::IsRegularFile(SceneList[i]);
}

void PlayNextScene() {
    if (SequencePosition < 0) SequencePosition = 0;
    if (SequencePosition >= SCENE_LIST_ENTRIES) return EndOfSequence(1);
    if (EntryExists(SequencePosition)) {
        Playing = 0;
        LoadScene(TheRenderContext, SceneList[SequencePosition]);
        SetLightMarkerAlpha(TheRenderContext, -1);
        if (!EntryExists(SequencePosition + 1)) return EndOfSequence(0);
        PlaybackMode = 0;
        CurrentKey = 1;
        AnimationTime = PausedTime = 1.0f;
        Playing = 1;
    } else if (!SceneList[SequencePosition][0]) {
        // A sequence with nothing in it has nothing to restart: it ends instead of
        // starting itself again and again.
        if (SequencePosition == 0) {
            SequencePosition = -1;
            return;
        }
        return EndOfSequence(1);
    }
    ++SequencePosition;
}

void EndOfSequence(int restart) {
    switch (EndChoice) {
    case 0:
        PlaybackMode = 0;
        SequencePosition = 0;
        if (restart == 1) PlayNextScene();
        break;
    case 1:
        SequencePosition = -1;
        PlaybackMode = 1;
        break;
    case 2:
        SequencePosition = -1;
        PlaybackMode = 2;
        break;
    }
}

// The scene manager's list and buttons come with project editing; it closes on OK or Cancel.
intptr_t SceneManagerProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind == ui::MsgCommand && (ui::LowWord(wparam) == ui::IdOk || ui::LowWord(wparam) == ui::IdCancel)) {
        ui::EndDialog(dialog, ui::LowWord(wparam));
        return 1;
    }
    return 0;
}

// The scene manager's dialog comes with projects; until then the command says so.
int ProjectCommand(ui::Window, uint32_t command) {
    if (command != 40128) return 0;
    ShowNotAvailable();
    return 1;
}
