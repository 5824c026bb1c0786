// The scene-wide settings dialog: colours, view values, fog, music, keys and speeds.
#include "anim/anim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/helpers.h"
#include "editor/editor.h"
#include "media/media.h"
#include "render/render.h"
#include "resources/resources.h"

// Speeds are stored in keys per rendered frame; the user types keys per second.
constexpr float SpeedScale = 30.0f;
// Maps x to 0.03 / x, which is its own inverse, so the same call converts for display and for
// storing. A larger typed value gives a smaller step per frame: 1 becomes 0.03 and 2 becomes
// 0.015.
static float ConvertSpeed(float value) { return (1 / value) * SpeedScale / 1000; }

// The colours being edited; they reach the scene only on OK.
static uint32_t SetupFogColor, SetupBackgroundColor, SetupAmbientColor;

// snprintf cuts text to the 64-byte buffer.
static void ShowValue(ui::Window dialog, int id, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    ui::SetDlgItemText(dialog, id, text);
}

// atof returns 0 for text that is not a number, which the OK checks then refuse for keys and
// speeds.
static double ReadValue(ui::Window dialog, int id) { return std::atof(ui::GetDlgItemText(dialog, id).c_str()); }

static rm::Frame* Scene() { return TheRenderContext ? TheRenderContext->scene.get() : nullptr; }

// Paints the pending colours, not the scene's current ones.
static void PaintSwatches(ui::Window dialog) {
    PaintColorSwatch(ui::GetDlgItem(dialog, IDC_SCENE_BACK_SWATCH), SetupBackgroundColor);
    PaintColorSwatch(ui::GetDlgItem(dialog, IDC_SCENE_AMBIENT_SWATCH), SetupAmbientColor);
    PaintColorSwatch(ui::GetDlgItem(dialog, IDC_SCENE_FOG_SWATCH), SetupFogColor);
}

static std::string MusicFileText() {
    return std::string(MusicFileName, strnlen(MusicFileName, sizeof MusicFileName));
}

// The array is zero-filled and then filled with at most its own size. A name that long is cut and
// has no terminator, which is why readers use strnlen.
static void TakeMusicFile(ui::Window dialog) {
    const std::string text = ui::GetDlgItemText(dialog, IDC_SCENE_MUSIC_FILE);
    std::memset(MusicFileName, 0, sizeof MusicFileName);
    std::memcpy(MusicFileName, text.data(), std::min(text.size(), sizeof MusicFileName));
}

static void OpenSceneSetup(ui::Window dialog) {
    rm::Frame* scene = Scene();
    // Speeds are shown in the typed unit by passing the stored values back through ConvertSpeed.
    ShowValue(dialog, IDC_SCENE_KEYS, "%.3f", NumberOfKeys);
    ShowValue(dialog, IDC_SCENE_SPEED, "%.3f", ConvertSpeed(Speed));
    ShowValue(dialog, IDC_SCENE_BROWSE_SPEED, "%.3f", ConvertSpeed(BrowseSpeed));
    ui::SetDlgItemText(dialog, IDC_SCENE_MUSIC_FILE, MusicFileText());
    // Any Stereo value other than 0 or 1 leaves both buttons unchecked.
    if (MusicSettings.Stereo == 0) ui::CheckDlgButton(dialog, IDC_SCENE_MONO, true);
    if (MusicSettings.Stereo == 1) ui::CheckDlgButton(dialog, IDC_SCENE_STEREO, true);
    // Zeros are shown when there is no scene.
    float begin = 0, end = 0, density = 0;
    if (scene) scene->GetSceneFogParams(begin, end, density);
    ShowValue(dialog, IDC_SCENE_FOG_BEGIN, "%.1f", begin);
    ShowValue(dialog, IDC_SCENE_FOG_END, "%.1f", end);
    ShowValue(dialog, IDC_SCENE_VIEW_BACK, "%.0f", ViewBack);
    ShowValue(dialog, IDC_SCENE_VIEW_FRONT, "%f", ViewFront);
    ShowValue(dialog, IDC_SCENE_VIEW_FIELD, "%f", ViewField);
    SetupFogColor = scene ? scene->GetSceneFogColor() : 0;
    SetupBackgroundColor = scene ? scene->GetSceneBackground() : 0;
    SetupAmbientColor = AmbientLight ? AmbientLight->GetColor() : 0;
    PaintSwatches(dialog);
    ui::CheckDlgButton(dialog, IDC_SCENE_FOG_ON, scene && scene->GetSceneFogEnable());
}

// Fog, colours, ambient light and music are applied before the keys and speeds are checked. A
// refused number therefore leaves those applied, with the dialog still open.
static void SceneSetupOk(ui::Window dialog) {
    if (rm::Frame* scene = Scene()) {
        // Fog density is always written as 1.0.
        scene->SetSceneFogParams(float(ReadValue(dialog, IDC_SCENE_FOG_BEGIN)), float(ReadValue(dialog, IDC_SCENE_FOG_END)),
                                 1.0f);
        scene->SetSceneFogColor(SetupFogColor);
        scene->SetSceneBackground(SetupBackgroundColor);
        scene->SetSceneFogEnable(ui::IsDlgButtonChecked(dialog, IDC_SCENE_FOG_ON));
    }
    if (AmbientLight) AmbientLight->SetColor(SetupAmbientColor);
    MusicSettings.Stereo = ui::IsDlgButtonChecked(dialog, IDC_SCENE_STEREO) ? 1 : 0;
    TakeMusicFile(dialog);

    // The number is truncated; anything outside 1..1000 (or no number at all) is refused.
    const double keys = ReadValue(dialog, IDC_SCENE_KEYS);
    const float speed = float(ReadValue(dialog, IDC_SCENE_SPEED));
    const float browse = float(ReadValue(dialog, IDC_SCENE_BROWSE_SPEED));
    // The negated form also refuses NaN. Example: 0.5 is refused and 2.7 is stored as 2.
    if (!(keys >= 1 && keys < MAX_KEYS + 1)) {
        ShowMessage(0, "# of keys must be in range from 1 to 1000");
        return;
    }
    // The negation also refuses NaN. Speeds below 0.001 are rejected, which keeps ConvertSpeed
    // away from dividing by zero.
    if (!(speed >= 0.001f) || !(browse >= 0.001f)) {
        ShowMessage(0, "Minimum Anim speed value are 0.001");
        return;
    }
    NumberOfKeys = int(keys);
    Speed = ConvertSpeed(speed);
    BrowseSpeed = ConvertSpeed(browse);
    UpdateKeyBar(CurrentKey - 1);
    ui::EndDialog(dialog, ui::IdOk);

    // A negative ViewBack tells the opening command to re-create the display.
    const float back = float(ReadValue(dialog, IDC_SCENE_VIEW_BACK));
    const float front = float(ReadValue(dialog, IDC_SCENE_VIEW_FRONT));
    const float field = float(ReadValue(dialog, IDC_SCENE_VIEW_FIELD));
    // ViewBack turns negative only when one of the three values changed. For example, typing 5000
    // over 4000 stores -5000.
    if (back != ViewBack || front != ViewFront || field != ViewField) {
        ViewBack = -back;
        ViewFront = front;
        ViewField = field;
    }
}

// The swatches are repainted only when the chooser returns true.
static void EditColor(ui::Window dialog, uint32_t* color) {
    if (ChooseColorWithAlpha(dialog, color)) PaintSwatches(dialog);
}

intptr_t SceneSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    // Returns 1 for messages it handles and 0 for the rest.
    if (kind == ui::MsgInitDialog) {
        OpenSceneSetup(dialog);
        return 1;
    }
    if (kind == ui::MsgPaint) {
        PaintSwatches(dialog);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    case IDC_SCENE_BACK_COLOR: EditColor(dialog, &SetupBackgroundColor); return 1;
    case IDC_SCENE_AMBIENT_COLOR: EditColor(dialog, &SetupAmbientColor); return 1;
    case IDC_SCENE_FOG_COLOR: EditColor(dialog, &SetupFogColor); return 1;
    case IDC_SCENE_MUSIC_SELECT: {
        const std::string current = ui::GetDlgItemText(dialog, IDC_SCENE_MUSIC_FILE);
        ui::SetDlgItemText(dialog, IDC_SCENE_MUSIC_FILE, ChooseMusicFile(dialog, current));
        return 1;
    }
    // The name in the edit field is stored before playing, so the typed file plays and is kept
    // even if the dialog is cancelled.
    case IDC_SCENE_MUSIC_PLAY:
        TakeMusicFile(dialog);
        PlaySceneMusic();
        return 1;
    case IDC_SCENE_MUSIC_STOP:
        if (MusicPlaying) StopMusic();
        return 1;
    // The radio buttons change MusicSettings at once, so Cancel does not undo them.
    case IDC_SCENE_MONO: MusicSettings.Stereo = 0; return 1;
    case IDC_SCENE_STEREO: MusicSettings.Stereo = 1; return 1;
    case ui::IdOk: SceneSetupOk(dialog); return 1;
    // Cancel leaves the pending colours and view values unapplied.
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdCancel); return 1;
    default: return 0;
    }
}

void RunSceneSetup(ui::Window owner) { ui::DialogBox("SCENESETUP", owner, SceneSetupProc); }
