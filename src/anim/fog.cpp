// Fog keys: fog distances and colour at chosen keys, edited in the "FOG" dialog and
// replayed by a frame interpolator on the scene at AnimationTime.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "anim/anim.h"
#include "app/helpers.h"
#include "render/render.h"
#include "resources/resources.h"

rm::Ref<rm::FrameInterpolator> FogInterpolator;
int SelectedFogKey = -1;
int FogListBusy = 0;

// Key numbers the list shows and the interpolator plays.
constexpr int LAST_FOG_KEY = 999;

// The record count is the smaller of FogKeyCount and the vector's size, so every loop over
// FogRecords stays inside FogKeys even if the two disagree.
static int FogRecords() { return std::min(FogKeyCount, int(FogKeys.size())); }

// Null when nothing is selected or the index points past the records; each caller checks for this
// before writing through the result.
static FogKey* SelectedRecord() {
    return SelectedFogKey >= 0 && SelectedFogKey < FogRecords() ? &FogKeys[size_t(SelectedFogKey)] : nullptr;
}

// Builds a new interpolator each time from the records, visited in key order 0..999. Each record
// sets its index, leaves the colour out while HasColor is 0 and leaves the distances out while
// Begin + End is 0. Records that share a key number all write at the same index.
void BuildFogInterpolator() {
    rm::Frame* scene = TheRenderContext ? TheRenderContext->scene.get() : nullptr;
    // Without a render context or scene nothing is built, and FogInterpolator keeps what it held.
    if (!scene) return;
    rm::Ref<rm::FrameInterpolator> fog = rm::CreateFrameInterpolator();
    fog->SetIndex(0);
    // The highest key number that had a record; 0 when none did.
    int last = 0;
    for (int k = 0; k <= LAST_FOG_KEY; ++k)
        for (int i = 0; i < FogRecords(); ++i) {
            const FogKey& key = FogKeys[size_t(i)];
            if (key.Key != k) continue;
            fog->SetIndex(float(k));
            if (key.HasColor != 0) fog->SetSceneFogColor(key.Color);
            if (key.Begin + key.End != 0) fog->SetSceneFogParams(float(key.Begin), float(key.End), 1.0f);
            last = k;
        }
    // A closed cycle runs on from the last key for one key and back into the first.
    fog->SetIndex(float(last + 1));
    fog->AttachObject(scene);
    FogInterpolator = fog;
    // Sets the scene's fog for the current AnimationTime at once, in the mode that FogClosed
    // chooses.
    FogInterpolator->Interpolate(AnimationTime, nullptr, FogClosed == 1 ? 10 : 9);
}

// ---- "FOG" -----------------------------------------------------------------------------------

static std::string RowText(const FogKey& key) {
    char text[96];
    // Keys are stored one higher than shown, so a record with Key 5 reads "4 Key - from: ...".
    // RecordOfRow relies on the text starting with that number.
    std::snprintf(text, sizeof text, "%d Key - from: %d to: %d %s", key.Key - 1, key.Begin, key.End,
                  key.HasColor == 1 ? " & Color" : "");
    return text;
}

// Rows sorted by key number, each with the record it shows.
template <class Fn>
static void ForEachRow(Fn fn) {
    int row = 0;
    // Starting at key 1 skips free records (Key 0), so rows count only the keys in use, and a
    // duplicated key number gives two rows.
    for (int k = 1; k <= LAST_FOG_KEY; ++k)
        for (int i = 0; i < FogRecords(); ++i)
            if (FogKeys[size_t(i)].Key == k) fn(row++, i);
}

static void FillFogList(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, IDC_FOG_LIST);
    // The list is emptied and refilled in key order, so row numbers need not match record indices.
    ui::ListReset(list);
    ForEachRow([&](int, int i) { ui::ListAddString(list, RowText(FogKeys[size_t(i)])); });
}

// Values changed: every row is written again where it stands, the selection kept.
static void RewriteFogRows(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, IDC_FOG_LIST);
    const int selected = ui::ListCurrent(list);
    // While FogListBusy is set, notifications from the list's own changes do not run
    // FogRowSelected as the rows are swapped.
    FogListBusy = 1;
    ForEachRow([&](int row, int i) {
        ui::ListDeleteString(list, row);
        ui::ListInsertString(list, row, RowText(FogKeys[size_t(i)]));
    });
    ui::ListSetCurrent(list, selected);
    FogListBusy = 0;
}

// The record a row shows: its text starts with the 0-based key number.
static int RecordOfRow(ui::Window dialog, int row) {
    // atoi reads the leading 0-based number, and adding 1 gives the stored key: a row reading "4
    // Key..." finds the record with Key 5.
    const int n = std::atoi(ui::ListText(ui::GetDlgItem(dialog, IDC_FOG_LIST), row).c_str());
    for (int i = 0; i < FogRecords(); ++i)
        if (FogKeys[size_t(i)].Key == n + 1) return i;
    // With no matching record the first record is returned.
    return 0;
}

static void AddFogKey(ui::Window dialog) {
    // The count is taken before a record may be appended, so the scan for the highest key only
    // looks at records that existed already.
    const int count = FogRecords();
    // An empty table gets one blank record, which the free-record search below then reuses.
    if (FogKeyCount == 0) {
        FogKeys.assign(1, FogKey{});
        FogKeyCount = 1;
    }
    int chosen = -1;
    // A record with Key 0 is free and is reused before the vector grows.
    for (int i = 0; i < FogRecords() && chosen < 0; ++i)
        if (FogKeys[size_t(i)].Key == 0) chosen = i;
    if (chosen < 0) {
        FogKeys.resize(size_t(FogKeyCount) + 1);
        chosen = FogKeyCount++;
    }
    FogKeys[size_t(chosen)] = FogKey{};
    int highest = 0;
    for (int i = 0; i < count; ++i) highest = std::max(highest, FogKeys[size_t(i)].Key);
    // The new key goes after the highest one: with keys 1, 4 and 2 the new record gets Key 5,
    // shown as 4.
    FogKeys[size_t(chosen)].Key = highest + 1;
    FillFogList(dialog);
    ui::ListSetCurrent(ui::GetDlgItem(dialog, IDC_FOG_LIST), chosen);
    FogListBusy = 0;
}

static void DeleteFogKey(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, IDC_FOG_LIST);
    const int row = ui::ListCurrent(list);
    if (row < 0) return;
    // Resetting to FogKey{} frees the record for reuse. The vector does not shrink, and
    // FogKeyCount stays the same.
    FogKeys[size_t(RecordOfRow(dialog, row))] = FogKey{};
    ui::SetDlgItemText(dialog, IDC_FOG_KEY, "");
    FogListBusy = 1;
    FillFogList(dialog);
    // The same row number is selected again and then read back, since there may now be fewer rows.
    // SelectedFogKey follows whatever record that row shows.
    ui::ListSetCurrent(list, row);
    const int now = ui::ListCurrent(list);
    SelectedFogKey = now >= 0 ? RecordOfRow(dialog, now) : -1;
    FogListBusy = 0;
}

static void ShowFogRecord(ui::Window dialog, const FogKey& key) {
    PaintColorSwatch(ui::GetDlgItem(dialog, IDC_FOG_SWATCH), key.Color);
    ui::SetDlgItemInt(dialog, IDC_FOG_KEY, key.Key - 1);
    ui::SetDlgItemInt(dialog, IDC_FOG_BEGIN, key.Begin);
    ui::SetDlgItemInt(dialog, IDC_FOG_END, key.End);
    ui::CheckDlgButton(dialog, IDC_FOG_HAS_COLOR, key.HasColor == 1);
}

// A row was picked. The key number typed for the record shown so far moves that record
// first, unless the number is out of range or taken.
static void FogRowSelected(ui::Window dialog) {
    ui::Window list = ui::GetDlgItem(dialog, IDC_FOG_LIST);
    const int row = ui::ListCurrent(list);
    FogListBusy = 1;
    const std::string typed = ui::GetDlgItemText(dialog, IDC_FOG_KEY);
    if (FogKey* key = SelectedRecord(); key && !typed.empty()) {
        // Typed 0-based and stored as t + 1, so typing 7 moves the record to Key 8.
        const int t = std::atoi(typed.c_str());
        bool taken = false;
        for (int i = 0; i < FogRecords(); ++i)
            if (i != SelectedFogKey && FogKeys[size_t(i)].Key == t + 1) taken = true;
        if (t + 1 > LAST_FOG_KEY) ShowMessage(0, "Maximum number of keys is 1000 !1");
        else if (taken)
            ShowMessage(0, "Cant move fog data from key %d to key %d. Destination key alredy exist!", key->Key - 1, t);
        // The highest number accepted is 998 typed, which is stored as 999.
        if (t + 1 > LAST_FOG_KEY || taken || t < 0) {
            // Below key 0 a record would read as free; the number is put back silently.
            ui::SetDlgItemInt(dialog, IDC_FOG_KEY, key->Key - 1);
            FogListBusy = 0;
            return;
        }
        // The list is refilled only when the number really changes.
        if (key->Key != t + 1) {
            key->Key = t + 1;
            FillFogList(dialog);
        }
    }
    ui::ListSetCurrent(list, row);
    SelectedFogKey = row >= 0 ? RecordOfRow(dialog, row) : -1;
    if (const FogKey* key = SelectedRecord()) ShowFogRecord(dialog, *key);
    FogListBusy = 0;
}

static void FogOk(ui::Window dialog) {
    // FogClosed is set first because BuildFogInterpolator reads it.
    FogClosed = ui::IsDlgButtonChecked(dialog, IDC_FOG_CLOSED) ? 1.0f : 0.0f;
    rm::Frame* scene = TheRenderContext ? TheRenderContext->scene.get() : nullptr;
    if (ui::IsDlgButtonChecked(dialog, IDC_FOG_ANIMATE)) {
        // When checked, fog is switched on and the interpolator is rebuilt from the edited
        // records. When unchecked, fog is switched off and FogInterpolator is left as it is.
        AnimateFog = 1;
        if (scene) scene->SetSceneFogEnable(true);
        BuildFogInterpolator();
    } else {
        if (scene) scene->SetSceneFogEnable(false);
        AnimateFog = 0;
    }
    SelectedFogKey = -1;
    ui::EndDialog(dialog, ui::IdOk);
}

intptr_t FogDialogProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        // Each opening starts with no record selected, so the edit controls change nothing until a
        // row is picked.
        SelectedFogKey = -1;
        FillFogList(dialog);
        ui::CheckDlgButton(dialog, IDC_FOG_ANIMATE, AnimateFog == 1);
        // A FogClosed value other than 0 or 1 leaves both radio buttons unset.
        if (FogClosed == 0) ui::CheckRadioButton(dialog, IDC_FOG_OPEN, IDC_FOG_CLOSED, IDC_FOG_OPEN);
        if (FogClosed == 1) ui::CheckRadioButton(dialog, IDC_FOG_OPEN, IDC_FOG_CLOSED, IDC_FOG_CLOSED);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    const int id = ui::LowWord(wparam);
    // The selected record is looked up once per command, and the editing cases do nothing while it
    // is null.
    FogKey* key = SelectedRecord();
    switch (id) {
    case IDC_FOG_ADD: AddFogKey(dialog); return 1;
    case IDC_FOG_DELETE: DeleteFogKey(dialog); return 1;
    case IDC_FOG_LIST:
        if (!FogListBusy) FogRowSelected(dialog);
        return 1;
    case IDC_FOG_HAS_COLOR:
        if (key) {
            key->HasColor = ui::IsDlgButtonChecked(dialog, IDC_FOG_HAS_COLOR) ? 1 : 0;
            RewriteFogRows(dialog);
        }
        return 1;
    case IDC_FOG_BEGIN:
    case IDC_FOG_END:
        // Begin and End are taken on every edit change, so the row text follows each keystroke.
        // Text that is not a number gives 0 through atoi.
        if (key && uint32_t(ui::HighWord(wparam)) == ui::NotifyEditChange) {
            const int value = std::atoi(ui::GetDlgItemText(dialog, id).c_str());
            (id == IDC_FOG_BEGIN ? key->Begin : key->End) = value;
            RewriteFogRows(dialog);
        }
        return 1;
    case IDC_FOG_CHOOSE_COLOR:
        // The colour changes only when the chooser reports a choice.
        if (key && ChooseColorWithAlpha(dialog, &key->Color)) {
            PaintColorSwatch(ui::GetDlgItem(dialog, IDC_FOG_SWATCH), key->Color);
            RewriteFogRows(dialog);
        }
        return 1;
    case ui::IdOk: FogOk(dialog); return 1;
    // Cancel keeps record edits already written into FogKeys. Only FogClosed and AnimateFog stay
    // as they were, and the interpolator is not rebuilt.
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdCancel); return 1;
    }
    return 0;
}
