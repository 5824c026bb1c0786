// The saver's settings dialog and the quit check of a running package.
#include "saver/saver.h"

#include <cstring>
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"

// Keeps the saver's settings dialog in step with SaverSettings and runs the password check before
// a running package quits. InitSetup copies the settings into the controls, colour-depth clicks
// write straight into SaverSettings, Browse fills a path field and its setting together, and OK
// reads the remaining controls, checks both paths and saves. QuitWithPassword opens the password
// dialog when EditorSettings asks for one, and EnterPasswordProc reports back through
// PasswordState, which QuitWithPassword reads once the modal dialog returns.
int PasswordState = 0;

// Stops at the first zero byte or at the full width, so a field without a terminator still gives
// at most SETTINGS_TEXT characters.
static std::string Text(const char (&field)[SETTINGS_TEXT]) { return std::string(field, strnlen(field, SETTINGS_TEXT)); }

static void SetText(char (&field)[SETTINGS_TEXT], const std::string& text) {
    // Zeroing the whole field first means no bytes of a longer old value trail the new one;
    // copying at most SETTINGS_TEXT - 1 keeps the last byte zero and cuts longer text.
    std::memset(field, 0, SETTINGS_TEXT);
    std::strncpy(field, text.c_str(), SETTINGS_TEXT - 1);
}

static void InitSetup(ui::Window dialog) {
    const SettingsImage& s = SaverSettings;
    // A ColorDepth other than 32, 24 or 16 (or a width other than 640, 800 or 1024 below) leaves
    // every box of that group unchecked.
    if (s.ColorDepth == 32) ui::CheckDlgButton(dialog, IDC_SETUP_32BIT, true);
    if (s.ColorDepth == 24) ui::CheckDlgButton(dialog, IDC_SETUP_24BIT, true);
    if (s.ColorDepth == 16) ui::CheckDlgButton(dialog, IDC_SETUP_16BIT, true);
    if (s.DisplayWidth == 640) ui::CheckDlgButton(dialog, IDC_SETUP_640, true);
    if (s.DisplayWidth == 800) ui::CheckDlgButton(dialog, IDC_SETUP_800, true);
    if (s.DisplayWidth == 1024) ui::CheckDlgButton(dialog, IDC_SETUP_1024, true);
    ui::CheckDlgButton(dialog, IDC_SETUP_FPS, s.ShowFrameRate != 0);
    ui::CheckDlgButton(dialog, IDC_SETUP_SOUND, s.SoundOn != 0);
    ui::CheckDlgButton(dialog, IDC_SETUP_USE_PASSWORD, s.UsePassword != 0);
    ui::CheckDlgButton(dialog, IDC_SETUP_USE_PLAYER, s.UseExternalPlayer != 0);
    if (s.PlayerPath[0]) ui::SetDlgItemText(dialog, IDC_SETUP_PLAYER, Text(s.PlayerPath));
    if (s.PlaylistPath[0]) ui::SetDlgItemText(dialog, IDC_SETUP_MUSIC, Text(s.PlaylistPath));
}

static void Browse(ui::Window dialog, int field, const char* title, const ui::FileFilter& filter,
                   char (&target)[SETTINGS_TEXT]) {
    // The field text is cut to what the setting can hold before it seeds the file chooser.
    const std::string current = ui::GetDlgItemText(dialog, field).substr(0, SETTINGS_TEXT - 1);
    const std::string chosen = ChooseFile(dialog, title, {filter}, CHOOSE_OPEN, current);
    SetText(target, chosen);
    ui::SetDlgItemText(dialog, field, chosen);
}

// A path field must be empty or name a file; false (after saying so) otherwise.
static bool TakePath(ui::Window dialog, int field, char (&target)[SETTINGS_TEXT]) {
    const std::string text = ui::GetDlgItemText(dialog, field).substr(0, SETTINGS_TEXT - 1);
    SetText(target, text);
    if (!text.empty() && !FileExists(text)) {
        ShowMessage(0, "Can`t find :'%s'", text.c_str());
        return false;
    }
    return true;
}

static void AcceptSetup(ui::Window dialog) {
    SettingsImage& s = SaverSettings;
    if (ui::IsDlgButtonChecked(dialog, IDC_SETUP_640)) s.DisplayWidth = 640;
    if (ui::IsDlgButtonChecked(dialog, IDC_SETUP_800)) s.DisplayWidth = 800;
    if (ui::IsDlgButtonChecked(dialog, IDC_SETUP_1024)) s.DisplayWidth = 1024;
    s.ShowFrameRate = ui::IsDlgButtonChecked(dialog, IDC_SETUP_FPS) ? 1 : 0;
    s.SoundOn = ui::IsDlgButtonChecked(dialog, IDC_SETUP_SOUND) ? 1 : 0;
    s.UseExternalPlayer = ui::IsDlgButtonChecked(dialog, IDC_SETUP_USE_PLAYER) ? 1 : 0;
    // A refused path returns with the dialog still open and nothing saved, yet the width, the
    // flags and any path already taken (even the refused one, stored by TakePath before its check)
    // stay changed in SaverSettings.
    if (!TakePath(dialog, IDC_SETUP_PLAYER, s.PlayerPath)) return;
    if (!TakePath(dialog, IDC_SETUP_MUSIC, s.PlaylistPath)) return;
    s.SavedFlag = 1;
    // Written beside and renamed over: a failed write keeps the old settings.
    WriteSettingsFile(SaverSettingsPath(), s);
    ui::EndDialog(dialog, ui::IdOk);
}

intptr_t SaverSetupProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) {
        InitSetup(dialog);
        return 1;
    }
    if (kind != ui::MsgCommand) return 0;
    switch (ui::LowWord(wparam)) {
    // Depths are stored on the click itself, so Cancel does not undo them.
    case IDC_SETUP_32BIT: SaverSettings.ColorDepth = 32; return 1;
    case IDC_SETUP_16BIT: SaverSettings.ColorDepth = 16; return 1;
    case IDC_SETUP_24BIT: SaverSettings.ColorDepth = 24; return 1;
    case IDC_SETUP_BROWSE_PLAYER:
        Browse(dialog, IDC_SETUP_PLAYER, "Select Music Player", {" (*.exe)", "*.exe"}, SaverSettings.PlayerPath);
        return 1;
    case IDC_SETUP_BROWSE_MUSIC:
        Browse(dialog, IDC_SETUP_MUSIC, "Select Music", {" (*.*)", "*.*"}, SaverSettings.PlaylistPath);
        return 1;
    case IDC_SETUP_ABOUT_AUTHOR:
        if (!FirstExtractedFile.empty()) sys::OpenDocument(FirstExtractedFile);
        return 1;
    case IDC_SETUP_WEB: {
        // The program's own pages stand in for the maker's web site.
        const std::string page = JoinPath(HomeDir, "help/index.htm");
        if (FileExists(page)) sys::OpenDocument(page);
        return 1;
    }
    case ui::IdOk: AcceptSetup(dialog); return 1;
    case ui::IdCancel: ui::EndDialog(dialog, ui::IdCancel); return 1;
    }
    return 0;
}

intptr_t EnterPasswordProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    if (kind == ui::MsgInitDialog) return 1;
    if (kind != ui::MsgCommand) return 0;
    const int id = ui::LowWord(wparam);
    if (id == ui::IdOk) {
        const std::string typed = ui::GetDlgItemText(dialog, IDC_PASSWORD_TEXT);
        // The whole typed text must equal the stored password field exactly.
        if (typed != Text(EditorSettings.PasswordText)) {
            ShowMessage(0, "Password is incorect ! Please type them again.");
            // The dialog still closes on a wrong password; state 0 makes QuitWithPassword skip the
            // quit, so the saver keeps running.
            PasswordState = 0;
        } else {
            PasswordState = 3;
        }
        ui::EndDialog(dialog, ui::IdOk);
        return 1;
    }
    if (id == ui::IdCancel) {
        ui::EndDialog(dialog, ui::IdCancel);
        return 1;
    }
    return 0;
}

static void QuitNow() {
    StopMusic();
    ui::PostQuitMessage(0);
    // The flag is set along with the posted quit message.
    QuitRequested = 1;
}

void QuitWithPassword() {
    if (EditorSettings.UsePassword == 1) {
        // The GDI surface is brought to the front before the modal password dialog is shown.
        dd::FlipToGdiSurface();
        PasswordState = 1;
        ui::DialogBox("ENTERPASS", MainWindow, EnterPasswordProc);
        // DialogBox returns only after EnterPasswordProc ends the dialog, so PasswordState holds
        // its verdict here.
        if (PasswordState == 3) QuitNow();
    } else {
        QuitNow();
    }
    // Reset on every path, so a later quit check starts from 0.
    PasswordState = 0;
}
