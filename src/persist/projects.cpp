// Projects: a list of scene files played one after another, and the scene manager that
// edits, saves and loads that list.
#include <cstring>
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "saver/saver.h"
#include "scene/lights.h"

// The play list: SCENE_LIST_ENTRIES fixed-width paths, each SCENE_LIST_PATH bytes. An entry whose
// first byte is 0 is empty. The dialog's edits fill the first free entry and close gaps on delete,
// but a loaded project file can hold gaps.
char SceneList[SCENE_LIST_ENTRIES][SCENE_LIST_PATH];
// How a sequence ends, as EndOfSequence reads it: 0 goes back to the first entry, 1 and 2 stop the
// sequence with PlaybackMode 1 or 2. The radio buttons FIRST, LOOP and PINGPONG store 0, 1 and 2.
int EndChoice = 0;
// Each is 0 or 1 as StoreStates sets them from the two check boxes, and both travel in the project
// file.
int FadeLast = 0, FadeFirst = 0;

// These pin the on-disk layout: the record is exactly PROJECT_FILE_SIZE bytes, with the integers
// at fixed offsets, so a file written by WriteProjectFile reads back field for field.
static_assert(sizeof(ProjectFileRecord) == PROJECT_FILE_SIZE);
static_assert(offsetof(ProjectFileRecord, EndChoice) == 5200);
static_assert(offsetof(ProjectFileRecord, FadeFirst) == 5208);

// The record is value-initialised first, so any padding goes to disk as zero bytes.
ProjectFileRecord CurrentProject() {
    ProjectFileRecord r{};
    std::memcpy(r.SceneList, SceneList, sizeof SceneList);
    r.EndChoice = EndChoice;
    r.FadeLast = FadeLast;
    r.FadeFirst = FadeFirst;
    return r;
}

void UseProject(const ProjectFileRecord& r) {
    std::memcpy(SceneList, r.SceneList, sizeof SceneList);
    // Every entry stays a terminated path, whatever the file held.
    for (auto& entry : SceneList) entry[SCENE_LIST_PATH - 1] = 0;
    EndChoice = r.EndChoice;
    FadeLast = r.FadeLast;
    FadeFirst = r.FadeFirst;
}

// The read takes at most PROJECT_FILE_SIZE bytes and keeps the prefix of a longer file. It fails
// if the read fails or if the file is shorter than the whole scene list. The memcpy below never
// copies more than sizeof r, because bytes holds at most PROJECT_FILE_SIZE bytes. A file of
// exactly sizeof SceneList bytes therefore loads with EndChoice 0 (back to the first entry) and
// both fades off.
bool ReadProjectFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!sys::ReadFileBytes(path, bytes, PROJECT_FILE_SIZE, error, sys::Oversize::ReadPrefix) ||
        bytes.size() < sizeof SceneList)
        return false;
    // A short file fills what it has; the integers it lacks are 0.
    ProjectFileRecord r{};
    std::memcpy(&r, bytes.data(), bytes.size());
    UseProject(r);
    return true;
}

// The record is always written at full size, sizeof r bytes. The result is false when the write
// fails.
bool WriteProjectFile(const std::string& path) {
    const ProjectFileRecord r = CurrentProject();
    return sys::WriteFileAtomic(path, &r, sizeof r);
}

// An entry counts only if its index is in range, its path is non-empty and the path names a
// regular file now. A listed scene whose file was removed is treated as absent.
static bool EntryExists(int i) {
    return i >= 0 && i < SCENE_LIST_ENTRIES && SceneList[i][0] && sys::IsRegularFile(SceneList[i]);
}

// Trace for a list [a, b] with both files present. At position 0 it loads a, sees that b exists,
// starts play from key 1 and moves to 1. At position 1 it loads b, finds entry 2 absent and hands
// over to EndOfSequence(0) without advancing. A non-empty entry whose file is missing takes
// neither branch and is stepped over.
void PlayNextScene() {
    // -1 marks a stopped sequence, so a new start begins at the first entry.
    if (SequencePosition < 0) SequencePosition = 0;
    // Running off the end of the table is handled like an empty entry: the sequence ends with
    // restart 1.
    if (SequencePosition >= SCENE_LIST_ENTRIES) return EndOfSequence(1);
    if (EntryExists(SequencePosition)) {
        Playing = 0;
        LoadScene(TheRenderContext, SceneList[SequencePosition]);
        SetLightMarkerAlpha(TheRenderContext, -1);
        // The last playable entry ends the sequence right after loading. This happens before the
        // playback fields below are set and without advancing the position.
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

// restart matters only for choice 0: with 1 it calls PlayNextScene again from position 0. That
// recursion stops when entry 0 is empty, because PlayNextScene then sets the position to -1.
// Choices 1 and 2 stop the sequence at -1. Any other EndChoice changes nothing.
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

// ---- list editing ----------------------------------------------------------------------------

int UsedSceneEntries() {
    // The count stops at the first empty entry. For ["a", "", "c"] it is 1, although entry 2 is
    // used.
    int n = 0;
    while (n < SCENE_LIST_ENTRIES && SceneList[n][0]) ++n;
    return n;
}

// Takes the first empty entry, which may be a gap in the middle of the list. The path is cut to
// SCENE_LIST_PATH - 1 characters, and the memset first leaves the rest of the entry zeroed. The
// result is the index used, or -1 when all entries are taken.
int AddSceneEntry(const std::string& path) {
    for (int i = 0; i < SCENE_LIST_ENTRIES; ++i) {
        if (SceneList[i][0]) continue;
        std::memset(SceneList[i], 0, SCENE_LIST_PATH);
        std::strncpy(SceneList[i], path.c_str(), SCENE_LIST_PATH - 1);
        return i;
    }
    return -1;
}

// Later entries move up by one and the last entry is cleared. Deleting an empty entry still closes
// it up. An out-of-range index is ignored.
void DeleteSceneEntry(int index) {
    if (index < 0 || index >= SCENE_LIST_ENTRIES) return;
    for (int i = index; i + 1 < SCENE_LIST_ENTRIES; ++i) std::memcpy(SceneList[i], SceneList[i + 1], SCENE_LIST_PATH);
    std::memset(SceneList[SCENE_LIST_ENTRIES - 1], 0, SCENE_LIST_PATH);
}

// No bounds check here; both callers check a and b first.
static void SwapEntries(int a, int b) {
    char held[SCENE_LIST_PATH];
    std::memcpy(held, SceneList[a], SCENE_LIST_PATH);
    std::memcpy(SceneList[a], SceneList[b], SCENE_LIST_PATH);
    std::memcpy(SceneList[b], held, SCENE_LIST_PATH);
}

// Returns the entry's new index. An index of 0, -1 (no selection) or one past the table comes back
// unchanged. For example, 3 swaps with 2 and returns 2.
int MoveSceneEntryUp(int index) {
    if (index <= 0 || index >= SCENE_LIST_ENTRIES) return index;
    SwapEntries(index, index - 1);
    return index - 1;
}

int MoveSceneEntryDown(int index) {
    // An entry never moves below an empty one, so it cannot be pushed past the last used entry.
    // The last entry and out-of-range indexes come back unchanged.
    if (index < 0 || index >= SCENE_LIST_ENTRIES - 1 || !SceneList[index + 1][0]) return index;
    SwapEntries(index, index + 1);
    return index + 1;
}

// ---- the scene manager dialog --------------------------------------------------------------

static const int EndChoiceButtons[3] = {IDC_SCMNG_FIRST, IDC_SCMNG_LOOP, IDC_SCMNG_PINGPONG};

// Only non-empty entries are listed. List rows match SceneList indexes only while the table has no
// gaps.
static void FillSceneList(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, IDC_SCMNG_LIST);
    ui::ListReset(list);
    for (int i = 0; i < SCENE_LIST_ENTRIES; ++i)
        if (SceneList[i][0]) ui::ListAddString(list, SceneList[i]);
}

// A value outside 0..2 leaves the radio buttons as they were.
static void ShowEndChoice(ui::Window dialog) {
    if (EndChoice >= 0 && EndChoice <= 2)
        ui::CheckRadioButton(dialog, IDC_SCMNG_PINGPONG, IDC_SCMNG_LOOP, EndChoiceButtons[EndChoice]);
}

// If no end button is checked, EndChoice keeps its old value. Because the checks run in order,
// PINGPONG wins if more than one is checked.
static void StoreStates(ui::Window dialog) {
    if (ui::IsDlgButtonChecked(dialog, IDC_SCMNG_FIRST)) EndChoice = 0;
    if (ui::IsDlgButtonChecked(dialog, IDC_SCMNG_LOOP)) EndChoice = 1;
    if (ui::IsDlgButtonChecked(dialog, IDC_SCMNG_PINGPONG)) EndChoice = 2;
    FadeLast = ui::IsDlgButtonChecked(dialog, IDC_SCMNG_FADE_LAST) ? 1 : 0;
    FadeFirst = ui::IsDlgButtonChecked(dialog, IDC_SCMNG_FADE_FIRST) ? 1 : 0;
}

// The code treats a negative row as no selection.
static int SelectedRow(ui::Window dialog) { return ui::ListCurrent(ui::GetDlgItem(dialog, IDC_SCMNG_LIST)); }

// The list is rebuilt first, since every caller has just changed the table, and then the selection
// goes back to row.
static void SelectRow(ui::Window dialog, int row) {
    FillSceneList(dialog);
    ui::ListSetCurrent(ui::GetDlgItem(dialog, IDC_SCMNG_LIST), row);
}

static const std::vector<ui::FileFilter> SceneFilter = {{"Scene Files (*.SCN)", "*.SCN"}};
static const std::vector<ui::FileFilter> ProjectFilter = {{"Project (*.MVPRJ)", "*.MVPRJ"}};

// Run and "from Selected": the sequence starts from a row and plays full screen.
static void RunSequence(ui::Window dialog, bool from_selected) {
    // A full run needs entry 0 to exist. Otherwise nothing happens and the dialog stays open.
    if (!from_selected && !EntryExists(0)) return;
    int row = from_selected ? SelectedRow(dialog) : -1;
    // From Selected with no selection starts at the first row.
    if (from_selected && row < 0) row = 0;
    // A result of 1 from the question leads to a save of the current scene before the list takes
    // over.
    if (ShowMessage(1, "Do you want to save changes on current scene?") == 1) {
        std::string path = ChooseFile(dialog, "Save Scene file", SceneFilter, CHOOSE_SAVE, "");
        if (!path.empty()) SaveScene(TheRenderContext, path);
    }
    // For a full run row is -1, which PlayNextScene turns into 0.
    SequencePosition = row;
    StoreStates(dialog);
    // The dialog's states are stored and the dialog is closed before the first scene is loaded.
    ui::EndDialog(dialog, ui::IdOk);
    if (EntryExists(from_selected ? row : 0)) LoadScene(TheRenderContext, SceneList[from_selected ? row : 0]);
    PlayNextScene();
    // Music starts only for a full run.
    if (!from_selected) PlayMusic(MusicFileName);
    PlayMode = 1;
    ui::ShowCursor(false);
    SetLightMarkerAlpha(TheRenderContext, -1);
    if (from_selected) SetLightMarkerAlpha(TheRenderContext, -1);
    ui::SetCursor(SavedCursor);
    if (MainWindow) ui::SetActiveWindow(MainWindow);
}

// Dialog procedure: it returns 1 for messages it handles and 0 for the rest. Every edit acts on
// SceneList at once, so Cancel discards only the end choice and fade settings.
intptr_t SceneManagerProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        FillSceneList(dialog);
        ShowEndChoice(dialog);
        ui::CheckDlgButton(dialog, IDC_SCMNG_FADE_LAST, FadeLast == 1);
        ui::CheckDlgButton(dialog, IDC_SCMNG_FADE_FIRST, FadeFirst == 1);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    const int id = ui::LowWord(wparam);
    switch (id) {
    case IDC_SCMNG_LIST: {
        const int row = SelectedRow(dialog);
        // The row is used directly as a SceneList index, and the path box shows that entry.
        ui::SetDlgItemText(dialog, IDC_SCMNG_PATH, row >= 0 ? SceneList[row] : "");
        SelectRow(dialog, row);
        return 1;
    }
    // The path box shows the chosen file even when the table is full and AddSceneEntry returns -1.
    case IDC_SCMNG_ADD: {
        std::string path = ChooseFile(dialog, "Select Scene", SceneFilter, CHOOSE_OPEN, "");
        if (!path.empty()) {
            ui::SetDlgItemText(dialog, IDC_SCMNG_PATH, path);
            AddSceneEntry(path);
        }
        FillSceneList(dialog);
        return 1;
    }
    case IDC_SCMNG_DELETE: {
        const int row = SelectedRow(dialog);
        // After a delete the same row stays selected and now holds the entry that followed.
        if (row >= 0) DeleteSceneEntry(row);
        SelectRow(dialog, row);
        return 1;
    }
    // The moved entry stays selected, so repeated clicks keep moving it.
    case IDC_SCMNG_UP: SelectRow(dialog, MoveSceneEntryUp(SelectedRow(dialog))); return 1;
    case IDC_SCMNG_DOWN: SelectRow(dialog, MoveSceneEntryDown(SelectedRow(dialog))); return 1;
    case IDC_SCMNG_LOAD_SCENE: {
        // Loads whatever the path box holds: a row picked from the list, an added file or typed
        // text.
        const std::string path = ui::GetDlgItemText(dialog, IDC_SCMNG_PATH);
        if (path.empty()) return 1;
        StoreStates(dialog);
        ui::EndDialog(dialog, ui::IdOk);
        LoadScene(TheRenderContext, path);
        return 1;
    }
    case IDC_SCMNG_RUN: RunSequence(dialog, false); return 1;
    case IDC_SCMNG_FROM_SELECTED: RunSequence(dialog, true); return 1;
    case IDC_SCMNG_MAKE:
        // The states are stored before the package dialog opens, so it sees the current choices.
        StoreStates(dialog);
        EndDrag();
        dd::FlipToGdiSurface();
        ui::DialogBox("MAKEIT", dialog, MakePackageProc);
        return 1;
    case IDC_PROJ_NEW:
        // Only the list is cleared; the end choice and fades keep the dialog's settings.
        std::memset(SceneList, 0, sizeof SceneList);
        FillSceneList(dialog);
        ui::SetDlgItemText(dialog, IDC_SCMNG_PATH, "");
        StoreStates(dialog);
        return 1;
    case IDC_PROJ_SAVE: {
        // The states are stored before the file is chosen, so the saved record carries the current
        // radio and check-box settings.
        StoreStates(dialog);
        std::string path = ChooseFile(dialog, "Save project", ProjectFilter, CHOOSE_SAVE, "");
        // Write errors are not reported; a failed write leaves an old project whole.
        if (!path.empty()) WriteProjectFile(path);
        FillSceneList(dialog);
        ui::SetDlgItemText(dialog, IDC_SCMNG_PATH, "");
        return 1;
    }
    case IDC_PROJ_LOAD: {
        std::string path = ChooseFile(dialog, "Open project", ProjectFilter, CHOOSE_OPEN, "");
        // On failure the list and controls stay as they were. On success the list, the path box
        // and the end buttons are refreshed.
        if (!path.empty() && FileExists(path) && ReadProjectFile(path)) {
            FillSceneList(dialog);
            ui::SetDlgItemText(dialog, IDC_SCMNG_PATH, "");
            ShowEndChoice(dialog);
        }
        return 1;
    }
    case ui::IdOk:
        StoreStates(dialog);
        ui::EndDialog(dialog, ui::IdOk);
        return 1;
    case ui::IdCancel:
        ui::EndDialog(dialog, ui::IdCancel);
        return 1;
    }
    return 0;
}
