// The saver settings dialog and the quit check with its password.
#include "saver_fixture.h"
#include "app/settings.h"
#include "editor/editor.h"

// Points OwnExePath at a stars.scr in root/bin and narrows PATH to that directory, so any search
// for a player sees only what the test writes there.
class SetupTest : public SaverTest {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        OwnExePath = (root / "bin" / "stars.scr").string();
        setenv("PATH", (root / "bin").c_str(), 1);
    }
    void TearDown() override {
        // Sets a fixed PATH instead of the value the process started with.
        setenv("PATH", "/usr/bin:/bin", 1);
        SaverTest::TearDown();
    }
};

// Each queued check, browse and OK is consumed by the one dialog in order. The first dialog record
// keeps the state shown when the dialog opened, and the decoded file holds the state after OK.
TEST_F(SetupTest, FirstRunShowsTheDefaultsAndOkWritesTheChoices) {
    LoadSaverSettings();
    const std::string player = Write(root / "bin" / "player", "#!/bin/sh\n");
    headless::QueueCheck("SSETUP", IDC_SETUP_1024, true);
    headless::QueueCheck("SSETUP", IDC_SETUP_32BIT, true);
    headless::QueueCheck("SSETUP", IDC_SETUP_FPS, true);
    headless::QueueCheck("SSETUP", IDC_SETUP_SOUND, false);
    headless::QueueCheck("SSETUP", IDC_SETUP_USE_PLAYER, true);
    headless::QueuePress("SSETUP", IDC_SETUP_BROWSE_PLAYER);
    headless::QueueFile(player);
    headless::QueuePress("SSETUP", ui::IdOk);
    ui::DialogBox("SSETUP", 0, SaverSetupProc);

    const headless::DialogRecord& shown = headless::Dialogs().front();
    EXPECT_TRUE(shown.checks.at(IDC_SETUP_640));
    EXPECT_TRUE(shown.checks.at(IDC_SETUP_16BIT));
    EXPECT_TRUE(shown.checks.at(IDC_SETUP_SOUND));
    EXPECT_FALSE(shown.checks.at(IDC_SETUP_FPS));
    EXPECT_FALSE(shown.checks.at(IDC_SETUP_USE_PLAYER));
    EXPECT_EQ(shown.texts.at(IDC_SETUP_PLAYER), "/winamp");   // no known player on PATH
    EXPECT_EQ(LastFileChooser().request.title, "Select Music Player");

    SettingsImage written{};
    const std::string bytes = Read(SaverSettingsPath());
    ASSERT_EQ(bytes.size(), SETTINGS_SIZE);
    // Turns the raw SETTINGS_SIZE bytes back into fields so each choice can be compared by name.
    DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), written);
    EXPECT_EQ(written.DisplayWidth, 1024);
    EXPECT_EQ(written.ColorDepth, 32);
    EXPECT_EQ(written.ShowFrameRate, 1);
    EXPECT_EQ(written.SoundOn, 0);
    EXPECT_EQ(written.UseExternalPlayer, 1);
    EXPECT_EQ(written.SavedFlag, 1);
    EXPECT_STREQ(written.PlayerPath, player.c_str());
    EXPECT_EQ(written.PlaylistPath[0], 0);   // an empty play list is accepted
}

// The depth click already changed SaverSettings in memory, yet Cancel leaves the file
// byte-for-byte as LoadSaverSettings left it.
TEST_F(SetupTest, CancelAfterADepthClickWritesNothing) {
    LoadSaverSettings();
    const std::string before = Read(SaverSettingsPath());
    headless::QueueCheck("SSETUP", IDC_SETUP_24BIT, true);
    headless::QueuePress("SSETUP", ui::IdCancel);
    ui::DialogBox("SSETUP", 0, SaverSetupProc);
    EXPECT_EQ(SaverSettings.ColorDepth, 24);   // in memory only
    EXPECT_EQ(Read(SaverSettingsPath()), before);
}

// OK with a missing play list brings up one message naming that path. The dialog stays open for
// the queued Cancel, so nothing is written.
TEST_F(SetupTest, AMissingPlayerOrPlayListKeepsTheDialogOpenAndWritesNothing) {
    LoadSaverSettings();
    const std::string before = Read(SaverSettingsPath());
    const std::string missing = (root / "no-list.m3u").string();
    headless::QueueSetText("SSETUP", IDC_SETUP_PLAYER, "");
    headless::QueueSetText("SSETUP", IDC_SETUP_MUSIC, missing);
    headless::QueuePress("SSETUP", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("SSETUP", ui::IdCancel);
    ui::DialogBox("SSETUP", 0, SaverSetupProc);
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Can`t find :'" + missing + "'\r\n"}));
    EXPECT_EQ(Read(SaverSettingsPath()), before);
}

// A null typed text queues no ENTERPASS actions and expects no such dialog. The "sesame" case
// shows the comparison respects letter case, and an empty entry is refused too.
TEST_F(SetupTest, QuitCheckAsksForThePasswordOnlyWhenOneIsSet) {
    struct Case {
        const char* label;
        int use_password;
        const char* typed;          // null: no dialog expected
        bool quits;
        const char* message;        // null: none
    };
    const Case cases[] = {
        {"no password: any key ends", 0, nullptr, true, nullptr},
        {"right password", 1, "Sesame", true, nullptr},
        {"wrong letter case", 1, "sesame", false, "Password is incorect ! Please type them again.\r\n"},
        {"empty", 1, "", false, "Password is incorect ! Please type them again.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reinstalls the headless front end per case so dialogs, messages and queued posts from
        // one case cannot count in the next.
        ui::ResetAll();
        headless::Install();
        QuitRequested = 0;
        std::memset(&EditorSettings, 0, sizeof EditorSettings);
        std::strcpy(EditorSettings.PasswordText, "Sesame");
        EditorSettings.UsePassword = c.use_password;
        if (c.typed) {
            headless::QueueSetText("ENTERPASS", IDC_PASSWORD_TEXT, c.typed);
            headless::QueuePress("ENTERPASS", ui::IdOk);
        }
        if (c.message) headless::QueuePress("MESSAGE", ui::IdOk);
        QuitWithPassword();
        EXPECT_EQ(QuitRequested, c.quits ? 1 : 0);
        EXPECT_EQ(PasswordState, 0);
        EXPECT_EQ(headless::MessageTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        bool asked = false;
        for (const auto& d : headless::Dialogs()) asked = asked || d.name == "ENTERPASS";
        EXPECT_EQ(asked, c.typed != nullptr);
        ui::Message m;
        bool quit_posted = false;
        while (ui::PeekMessage(m, true)) quit_posted = quit_posted || m.kind == ui::MsgQuit;
        EXPECT_EQ(quit_posted, c.quits);
        ExpectScriptFollowed();
    }
}

// In package mode, a key, a left button or a right button sent to MainWindowProc sets
// QuitRequested, except while HostedSaver is 1.
TEST_F(SetupTest, AKeyOrButtonEndsAPlayingPackageButNotOneInASaverHostsWindow) {
    MainWindow = 0;
    PackageMode = 1;
    ui::RegisterWindowClass("ViewerClass", MainWindowProc);
    ui::Window w = ui::CreateWindow("ViewerClass", "t", {0, 0, 64, 48});
    for (uint32_t kind : {uint32_t(ui::MsgKeyDown), uint32_t(ui::MsgLButtonDown), uint32_t(ui::MsgRButtonDown)}) {
        QuitRequested = 0;
        HostedSaver = 0;
        // Key down carries 'A' as its parameter, and the button messages carry 0.
        ui::SendMessage(w, kind, kind == ui::MsgKeyDown ? 'A' : 0, 0);
        EXPECT_EQ(QuitRequested, 1) << kind;
        QuitRequested = 0;
        HostedSaver = 1;
        ui::SendMessage(w, kind, kind == ui::MsgKeyDown ? 'A' : 0, 0);
        EXPECT_EQ(QuitRequested, 0) << kind;
    }
    // HostedSaver is a global, so it is put back to 0 for later tests.
    HostedSaver = 0;
}
