// The scene settings dialog, opened from the menu as the user opens it.
#include "anim_fixture.h"
#include "app/process.h"
#include "media/media.h"

namespace anim_test {
namespace {

// Name the headless front end matches queued texts, checks and presses against; every action these
// tests queue for the dialog is addressed by it.
const char* const kDialog = "SCENESETUP";

class SceneSetupTest : public AnimTest {
protected:
    // Fixed starting view and music values. The opening test expects them shown as 5000, 1.000000
    // and 0.500000, and the display test compares ViewBack with 5000 after a change that must
    // leave it alone.
    void SetUp() override {
        AnimTest::SetUp();
        ViewBack = 5000;
        ViewFront = 1;
        ViewField = 0.5f;
        // Clearing the whole buffer means the music edit opens empty unless a test fills it.
        std::memset(MusicFileName, 0, sizeof MusicFileName);
        MusicSettings.Stereo = 0;
    }
    // The dialog from Scene Setup with texts typed into it, closed with OK.
    void Setup(std::initializer_list<std::pair<int, const char*>> typed, uint32_t command = 40019) {
        // Queued actions play in order once the dialog opens, so the texts are set before OK reads
        // them.
        for (const auto& [id, text] : typed) headless::QueueSetText(kDialog, id, text);
        headless::QueuePress(kDialog, ui::IdOk);
        // Post drains the message loop, so on return the dialog has opened, taken every queued
        // action and closed. The default command is the one the command table lists as Scene
        // Setup.
        Post(command);
    }
    const headless::DialogRecord& Opened() {
        // Dialogs() keeps every dialog since the records were last cleared; front() is the first
        // one opened.
        EXPECT_FALSE(headless::Dialogs().empty());
        return headless::Dialogs().front();
    }
};

TEST_F(SceneSetupTest, OpensWithTheLiveValues) {
    scene->SetSceneFogParams(12.5f, 80, 1);
    scene->SetSceneFogEnable(true);
    std::strcpy(MusicFileName, "song.mid");
    MusicSettings.Stereo = 1;
    // Cancel leaves every value as it is, so the test sees only what the dialog showed on opening.
    headless::QueuePress(kDialog, ui::IdCancel);
    Post(40063);   // Movie Properties opens the same dialog
    const headless::DialogRecord& d = Opened();
    EXPECT_EQ(d.name, kDialog);
    // The key count shows the default of 100, which the refusal test also expects, with three
    // decimals.
    EXPECT_EQ(d.texts.at(1107), "100.000");
    // Speeds appear in typed units rather than as stored. Each pair in the next test keeps typed
    // times stored at 0.03, so 0.02 shows as 1.5 and 0.06 as 0.5.
    EXPECT_EQ(d.texts.at(1098), "1.500");   // Speed 0.02
    EXPECT_EQ(d.texts.at(1099), "0.500");   // BrowseSpeed 0.06
    // Fog begin and end show one decimal, the back plane none, and front and field six.
    EXPECT_EQ(d.texts.at(1003), "12.5");
    EXPECT_EQ(d.texts.at(1004), "80.0");
    EXPECT_EQ(d.texts.at(1005), "5000");
    EXPECT_EQ(d.texts.at(1006), "1.000000");
    EXPECT_EQ(d.texts.at(1007), "0.500000");
    EXPECT_EQ(d.texts.at(1090), "song.mid");
    // Stereo of 1 checks 1096 and leaves 1095 clear; 1055 reflects the fog enabled above.
    EXPECT_TRUE(d.checks.at(1096));
    EXPECT_FALSE(d.checks.at(1095));
    EXPECT_TRUE(d.checks.at(1055));
}

TEST_F(SceneSetupTest, TypedSpeedsAreStoredAsKeysPerFrame) {
    struct Case {
        const char* typed;
        float stored;
    } cases[] = {{"3", 0.01f}, {"0.5", 0.06f}, {"1.5", 0.02f}};
    // Records are not cleared between cases, so the empty message list at each step covers every
    // case so far.
    for (const Case& c : cases) {
        // Both speed edits get the same text, so one case checks both conversions.
        Setup({{1098, c.typed}, {1099, c.typed}});
        EXPECT_FLOAT_EQ(Speed, c.stored) << c.typed;
        EXPECT_FLOAT_EQ(BrowseSpeed, c.stored) << c.typed;
        EXPECT_TRUE(headless::MessageTexts().empty());
    }
}

TEST_F(SceneSetupTest, RefusalsKeepTheDialogOpenWithTheSceneValuesApplied) {
    struct Case {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {1098, "0", "Minimum Anim speed value are 0.001\r\n"},
        {1099, "0.0009", "Minimum Anim speed value are 0.001\r\n"},
        {1107, "1001", "# of keys must be in range from 1 to 1000\r\n"},
        {1107, "0", "# of keys must be in range from 1 to 1000\r\n"},
        {1107, "many", "# of keys must be in range from 1 to 1000\r\n"},
    };
    for (const Case& c : cases) {
        // Drops the previous case's message so the list holds only this case's.
        headless::ClearRecords();
        // Fog starts off, so its later state shows whether the checkbox was applied despite the
        // refusal.
        scene->SetSceneFogEnable(false);
        headless::QueueSetText(kDialog, c.id, c.typed);
        headless::QueueCheck(kDialog, 1055, true);
        headless::QueuePress(kDialog, ui::IdOk);
        // Order matters: OK brings up the refusal message, its OK closes it, and the final Cancel
        // is consumed only if the dialog stayed open after it.
        headless::QueuePress("MESSAGE", ui::IdOk);
        headless::QueuePress(kDialog, ui::IdCancel);   // still open after the message
        Post(40019);
        EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{c.message}) << c.typed;
        // After a refusal, the refused field and the others keep their defaults of 100 keys, 0.02
        // and 0.06.
        EXPECT_EQ(NumberOfKeys, 100) << c.typed;
        EXPECT_FLOAT_EQ(Speed, 0.02f) << c.typed;
        EXPECT_FLOAT_EQ(BrowseSpeed, 0.06f) << c.typed;
        // The fog check reached the scene even though the dialog ended with Cancel.
        EXPECT_TRUE(scene->GetSceneFogEnable()) << c.typed;
    }
}

TEST_F(SceneSetupTest, KeysFromOneToAThousandAreTakenAndShownOnTheKeyBar) {
    // In this order the last accepted value is 250.9, whose fraction is dropped to give 250.
    for (const char* typed : {"1000", "1", "250.9"}) {
        Setup({{1107, typed}});
        EXPECT_TRUE(headless::MessageTexts().empty()) << typed;
    }
    EXPECT_EQ(NumberOfKeys, 250);
    // Control 1171 of the key bar shows the new count as text.
    EXPECT_EQ(ui::GetDlgItemText(KeyBarWindow, 1171), "250");
    Setup({{1107, "1000"}});
    EXPECT_EQ(NumberOfKeys, 1000);
}

TEST_F(SceneSetupTest, OnlyViewValuesReCreateTheDisplay) {
    // Changing the display makes a new key bar, so a different handle afterwards shows the display
    // was re-created.
    const ui::Window bar = KeyBarWindow;
    ASSERT_NE(bar, 0u);
    // Fog On alone: applied, the display (and its key bar) stays.
    Setup({{1003, "5"}, {1004, "60"}});
    // The fog parameters were set by the previous Setup; this pass changes only the fog check.
    headless::ClearRecords();
    headless::QueueCheck(kDialog, 1055, true);
    headless::QueuePress(kDialog, ui::IdOk);
    Post(40019);
    EXPECT_TRUE(scene->GetSceneFogEnable());
    float begin = 0, end = 0, density = 0;
    scene->GetSceneFogParams(begin, end, density);
    EXPECT_EQ(begin, 5.0f);
    EXPECT_EQ(end, 60.0f);
    // The same bar, still alive, together with an unchanged ViewBack shows nothing was re-created
    // for fog.
    EXPECT_EQ(KeyBarWindow, bar);
    EXPECT_TRUE(ui::IsWindow(bar));
    EXPECT_EQ(ViewBack, 5000.0f);

    // View Field: re-created with the new field of view.
    Setup({{1007, "0.8"}});
    // A new, non-zero bar handle shows the display was built again.
    EXPECT_NE(KeyBarWindow, bar);
    EXPECT_NE(KeyBarWindow, 0u);
    EXPECT_FLOAT_EQ(ViewField, 0.8f);
    EXPECT_EQ(ViewBack, 5000.0f);
    EXPECT_FLOAT_EQ(TheRenderContext->viewport->GetField(), 0.8f);
    // View Back too, and it comes back positive.
    Setup({{1005, "3000"}});
    EXPECT_EQ(ViewBack, 3000.0f);
    EXPECT_FLOAT_EQ(TheRenderContext->viewport->GetBack(), 3000.0f);
}

TEST_F(SceneSetupTest, ColoursApplyOnlyOnOkAndTheSoundChoiceAtOnce) {
    const rm::Color background = scene->GetSceneBackground();
    // Cancelled: the chosen colour is not applied; Stereo was taken at the click.
    headless::QueuePress(kDialog, 1016);
    headless::QueueColor(0x0000FF);   // red, as 0x00BBGGRR
    headless::QueueCheck(kDialog, 1096, true);
    headless::QueuePress(kDialog, ui::IdCancel);
    Post(40019);
    EXPECT_EQ(scene->GetSceneBackground(), background);
    // The stereo check is stored when clicked, so Cancel does not undo it.
    EXPECT_EQ(MusicSettings.Stereo, 1);

    headless::QueuePress(kDialog, 1017);
    headless::QueueColor(0x0000FF);
    headless::QueueSetText(kDialog, 1090, "tune.mod");
    headless::QueuePress(kDialog, ui::IdOk);
    Post(40019);
    // The chooser value 0x0000FF, red 0xFF in 0x00BBGGRR order, reads back from the light as
    // 0xFF0000 with red in the high byte. The mask drops the top byte.
    EXPECT_EQ(AmbientLight->GetColor() & 0xFFFFFF, 0xFF0000u);
    EXPECT_STREQ(MusicFileName, "tune.mod");
}

TEST_F(SceneSetupTest, SelectPutsTheChosenMusicFileIntoTheEditFromWhichOkTakesIt) {
    // The path lies under the fixture's temporary directory, so it can be longer than the music
    // field keeps.
    const std::string song = Write(root / "a.mid", "MThd");
    // Button 1008 opens the file chooser answered by QueueFile. Its choice goes into the edit, and
    // OK copies the edit into MusicFileName.
    headless::QueuePress(kDialog, 1008);
    headless::QueueFile(song);
    headless::QueuePress(kDialog, ui::IdOk);
    Post(40019);
    ASSERT_EQ(headless::FileChoosers().size(), 1u);
    EXPECT_EQ(headless::FileChoosers()[0].request.title, "Select Music File");
    // At most 60 characters of it are kept, as the scene file holds them.
    EXPECT_EQ(std::string(MusicFileName, strnlen(MusicFileName, sizeof MusicFileName)), song.substr(0, 60));
}

TEST_F(SceneSetupTest, APackageDoesNotOpenIt) {
    PackageMode = 1;
    Post(40019);
    Post(40063);
    // With PackageMode set, neither Scene Setup nor Movie Properties opens a dialog.
    EXPECT_TRUE(headless::Dialogs().empty());
    // PackageMode is a process global, so it is set back before the test ends.
    PackageMode = 0;
}

}  // namespace
}  // namespace anim_test
