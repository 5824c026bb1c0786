// Fog keys: the "Fog Interpolation" dialog and the fog played at AnimationTime.
#include <map>
#include "anim_fixture.h"

namespace anim_test {
namespace {

// Fixture that drives the "FOG" dialog one control at a time. The tests check the shared program
// state FogKeys, FogKeyCount and SelectedFogKey. The first test asserts that a fresh fixture
// starts with no fog keys.
class FogTest : public AnimTest {
protected:
    // Zero until Open. TearDown destroys it only while it is still a live window, so a test may
    // destroy it itself first.
    ui::Window fog = 0;   // an open "FOG" dialog driven control by control

    void Open() {
        // Created as a child of the main window with the program's own dialog procedure, so each
        // click and edit below runs the real handlers.
        fog = ui::CreateDialog("FOG", window, FogDialogProc);
        ASSERT_NE(fog, 0u);
    }
    void TearDown() override {
        if (fog && ui::IsWindow(fog)) ui::DestroyWindow(fog);
        AnimTest::TearDown();
    }
    ui::Window Item(int id) { return ui::GetDlgItem(fog, id); }
    void Click(int id) { ui::ClickControl(Item(id)); }
    void Type(int id, const std::string& text) { ui::TypeText(Item(id), text); }
    void PickRow(int row) { ui::PickRow(Item(IDC_FOG_LIST), row); }
    // Reads the list box rows top to bottom. A row shows the stored Key minus one, then both
    // distances: Key 8 shows as "7 Key - from: 0 to: 0 ". " & Color" is appended when the record
    // has a colour.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < ui::ListCount(Item(IDC_FOG_LIST)); ++i) rows.push_back(ui::ListText(Item(IDC_FOG_LIST), i));
        return rows;
    }
};

TEST_F(FogTest, TheFirstKeyOfAnEmptyListIsRecordZeroWithKeyOne) {
    // The first add on an empty list creates record 0 with Key 1, shown as "0". Both distances and
    // the colour flag are zero, and the new row is selected.
    ASSERT_EQ(FogKeyCount, 0);
    Open();
    EXPECT_TRUE(Rows().empty());
    Click(IDC_FOG_ADD);
    ASSERT_EQ(FogKeyCount, 1);
    ASSERT_EQ(FogKeys.size(), 1u);
    EXPECT_EQ(FogKeys[0].Key, 1);
    EXPECT_EQ(FogKeys[0].Begin, 0);
    EXPECT_EQ(FogKeys[0].End, 0);
    EXPECT_EQ(FogKeys[0].HasColor, 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{"0 Key - from: 0 to: 0 "});
    EXPECT_EQ(ui::ListCurrent(Item(IDC_FOG_LIST)), 0);
}

// Three adds give records 0..2 with Keys 1..3. Deleting record 1 sets its Key to 0 to mark it
// free; the array keeps its size. The list then shows rows "0" and "2" and selects the row after
// the gap. That row is record 2, so SelectedFogKey holds a record index, not a key.
TEST_F(FogTest, AfterDeletingTheMiddleKeyTheNextAddReusesItsRecordWithTheHighestKeyPlusOne) {
    Open();
    for (int i = 0; i < 3; ++i) Click(IDC_FOG_ADD);
    ASSERT_EQ(FogKeyCount, 3);
    PickRow(1);
    EXPECT_EQ(SelectedFogKey, 1);
    EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_KEY), "1");
    Click(IDC_FOG_DELETE);
    EXPECT_EQ(FogKeys[1].Key, 0);
    EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_KEY), "");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Key - from: 0 to: 0 ", "2 Key - from: 0 to: 0 "}));
    EXPECT_EQ(ui::ListCurrent(Item(IDC_FOG_LIST)), 1);
    EXPECT_EQ(SelectedFogKey, 2);   // the record the selected row now shows
    EXPECT_EQ(FogKeyCount, 3);      // the array never shrinks

    // The next add takes the free record 1 and gives it the highest Key plus one, 3 + 1 = 4. It
    // shows as "3" and is listed last because rows follow key order.
    Click(IDC_FOG_ADD);
    EXPECT_EQ(FogKeyCount, 3);
    EXPECT_EQ(FogKeys[1].Key, 4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Key - from: 0 to: 0 ", "2 Key - from: 0 to: 0 ",
                                                "3 Key - from: 0 to: 0 "}));
    Click(IDC_FOG_ADD);   // nothing free: the array grows
    EXPECT_EQ(FogKeyCount, 4);
    // The grown record gets Key 5, one above the 4 just used.
    EXPECT_EQ(FogKeys[3].Key, 5);
}

// With no current row, Delete leaves record 0 keyed and the list unchanged.
TEST_F(FogTest, DeleteWithoutASelectedRowDoesNothing) {
    Open();
    Click(IDC_FOG_ADD);
    ui::ListSetCurrent(Item(IDC_FOG_LIST), -1);
    Click(IDC_FOG_DELETE);
    EXPECT_EQ(FogKeys[0].Key, 1);
    EXPECT_EQ(Rows().size(), 1u);
}

// The begin and end fields, the colour check box and the chosen colour all land in the selected
// row's record, and that row's text is rebuilt at once.
TEST_F(FogTest, EditsGoToTheSelectedRecordAndItsRow) {
    Open();
    Click(IDC_FOG_ADD);
    Click(IDC_FOG_ADD);
    PickRow(0);
    Type(IDC_FOG_BEGIN, "10");
    Type(IDC_FOG_END, "200");
    Click(IDC_FOG_HAS_COLOR);
    headless::QueueColor(0x00336699);   // blue 0x33, green 0x66, red 0x99
    Click(IDC_FOG_CHOOSE_COLOR);
    EXPECT_EQ(FogKeys[0].Begin, 10);
    EXPECT_EQ(FogKeys[0].End, 200);
    EXPECT_EQ(FogKeys[0].HasColor, 1);
    // The record keeps the chosen colour with red in the high byte (0x996633). The swatch shows
    // the chooser's value 0x336699 unchanged.
    EXPECT_EQ(FogKeys[0].Color & 0xFFFFFF, 0x996633u);
    EXPECT_EQ(ui::GetSwatchColor(Item(IDC_FOG_SWATCH)), 0x336699u);
    // The colour suffix follows the end distance's trailing space, hence the two spaces after
    // "200".
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Key - from: 10 to: 200  & Color", "1 Key - from: 0 to: 0 "}));
    EXPECT_EQ(ui::ListCurrent(Item(IDC_FOG_LIST)), 0);
    EXPECT_EQ(FogKeys[1].Begin, 0);
    // Picking the other row shows its values.
    PickRow(1);
    EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_BEGIN), "0");
    EXPECT_FALSE(ui::IsDlgButtonChecked(fog, IDC_FOG_HAS_COLOR));
    PickRow(0);
    EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_END), "200");
    EXPECT_TRUE(ui::IsDlgButtonChecked(fog, IDC_FOG_HAS_COLOR));
}

// A typed key number takes effect only when another row is picked. Number n asks for Key n + 1, so
// "1" collides with record 1 (Key 2) and "999" is refused as too high. Each refusal shows a
// message, puts the edit back to "0" and leaves record 0 at Key 1. "7" moves record 0 to Key 8,
// which sorts it after record 1 and keeps it selected in its new row.
TEST_F(FogTest, ATypedKeyNumberMovesTheRecordUnlessTakenOrTooHigh) {
    Open();
    Click(IDC_FOG_ADD);
    Click(IDC_FOG_ADD);
    PickRow(0);
    struct Case {
        const char* typed;
        const char* message;   // empty: moved
    } cases[] = {
        {"1", "Cant move fog data from key 0 to key 1. Destination key alredy exist!\r\n"},
        {"999", "Maximum number of keys is 1000 !1\r\n"},
        {"7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case then sees only its own message texts.
        headless::ClearRecords();
        Type(IDC_FOG_KEY, c.typed);
        // Answered in advance so the modal message box raised by PickRow returns.
        if (*c.message) headless::QueuePress("MESSAGE", ui::IdOk);
        PickRow(1);
        if (*c.message) {
            EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_KEY), "0");   // put back
            EXPECT_EQ(FogKeys[0].Key, 1);
            EXPECT_EQ(SelectedFogKey, 0);
        } else {
            EXPECT_TRUE(headless::MessageTexts().empty());
            EXPECT_EQ(FogKeys[0].Key, 8);
            EXPECT_EQ(Rows(), (std::vector<std::string>{"1 Key - from: 0 to: 0 ", "7 Key - from: 0 to: 0 "}));
            EXPECT_EQ(ui::ListCurrent(Item(IDC_FOG_LIST)), 1);
            EXPECT_EQ(SelectedFogKey, 0);
            EXPECT_EQ(ui::GetDlgItemText(fog, IDC_FOG_KEY), "7");
        }
    }
}

// Keys 1 (10 .. 100, dark red) and 3 (50 .. 300, light blue) set through the dialog, with
// an empty key 2 between them; "Animate Fog" on.
class FogPlayTest : public FogTest {
protected:
    // Every step is queued before Alt+F opens the dialog. The dialog consumes the steps in order
    // and OK closes it, so PendingActions 0 proves all were used. Three adds give Keys 1..3; rows
    // 0 and 2 get distances and a colour, and row 1 stays empty. Each QueueColor follows the press
    // that opens the colour chooser. closed picks the Closed or Open radio button, which sets
    // FogClosed.
    void SetUpFog(bool closed) {
        for (int i = 0; i < 3; ++i) headless::QueuePress("FOG", IDC_FOG_ADD);
        headless::QueueChooseRow("FOG", IDC_FOG_LIST, 0);
        headless::QueueSetText("FOG", IDC_FOG_BEGIN, "10");
        headless::QueueSetText("FOG", IDC_FOG_END, "100");
        headless::QueueCheck("FOG", IDC_FOG_HAS_COLOR, true);
        headless::QueuePress("FOG", IDC_FOG_CHOOSE_COLOR);
        headless::QueueColor(0x00000080);
        headless::QueueChooseRow("FOG", IDC_FOG_LIST, 2);
        headless::QueueSetText("FOG", IDC_FOG_BEGIN, "50");
        headless::QueueSetText("FOG", IDC_FOG_END, "300");
        headless::QueueCheck("FOG", IDC_FOG_HAS_COLOR, true);
        headless::QueuePress("FOG", IDC_FOG_CHOOSE_COLOR);
        headless::QueueColor(0x00FF8040);
        headless::QueueCheck("FOG", IDC_FOG_ANIMATE, true);
        headless::QueueCheck("FOG", closed ? IDC_FOG_CLOSED : IDC_FOG_OPEN, true);
        headless::QueuePress("FOG", ui::IdOk);
        ASSERT_TRUE(Press('F', false, false, true));   // Alt+F
        ASSERT_EQ(headless::PendingActions(), 0u);
        ASSERT_EQ(AnimateFog, 1);
        ASSERT_EQ(FogClosed, closed ? 1 : 0);
    }
};

// Key 2 has zero distances and no colour, so only Keys 1 and 3 reach the interpolator, each
// indexed by its Key. Colours are stored with red high: queued 0x000080 and 0xFF8040 read back as
// 0x800000 and 0x4080FF. OK with Animate Fog on enables scene fog and applies the values at the
// current time at once.
TEST_F(FogPlayTest, AKeyWithoutDistancesOrColourAddsNothingToTheInterpolator) {
    SetUpFog(false);
    ASSERT_TRUE(FogInterpolator);
    ASSERT_EQ(FogInterpolator->fog_params_keys.size(), 2u);
    EXPECT_EQ(FogInterpolator->fog_params_keys[0].index, 1.0f);
    EXPECT_EQ(FogInterpolator->fog_params_keys[1].index, 3.0f);
    EXPECT_EQ(FogInterpolator->fog_params_keys[1].start, 50.0f);
    EXPECT_EQ(FogInterpolator->fog_params_keys[1].end, 300.0f);
    EXPECT_EQ(FogInterpolator->fog_params_keys[1].density, 1.0f);
    ASSERT_EQ(FogInterpolator->fog_color_keys.size(), 2u);
    EXPECT_EQ(FogInterpolator->fog_color_keys[0].value & 0xFFFFFF, 0x800000u);
    EXPECT_EQ(FogInterpolator->fog_color_keys[1].value & 0xFFFFFF, 0x4080FFu);
    EXPECT_EQ(FogInterpolator->GetIndex(), 4.0f);
    EXPECT_TRUE(scene->GetSceneFogEnable());
    // Applied at once at the present time (key 1).
    float start, end, density;
    scene->GetSceneFogParams(start, end, density);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 100.0f);
}

// Keys up to 5 are recorded, then looping playback runs at 0.25 per frame, noting the fog at each
// frame's starting time. At 2.0, halfway between Key 1 (10) and Key 3 (50), start is 30. Each
// colour channel is also halfway: 0x80 to 0 gives 0x60, 0 to 0x80 gives 0x40, 0 to 0xFF gives
// 0x80. Closed fog treats time 4 as Key 1 again, so 3.5 lies halfway from 50 back to 10 (30) and
// 4.5 a quarter of the way from 10 to 50 (20). Open fog holds Key 3's 50.
TEST_F(FogPlayTest, ClosedFogWrapsFromTheLastKeyToTheFirstAsPlaybackLoopsOpenFogHolds) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        SetUpFog(closed);
        // Keys up to 5 in the scene, so the loop runs past the last fog key.
        StartRecording();
        while (CurrentKey < 5) Post(40009);
        // Record Animation toggles record mode off before playback starts.
        Post(40042);
        Speed = 0.25f;
        ASSERT_TRUE(Press('I'));
        std::map<float, float> start_at;   // fog begins where the frame began
        std::map<float, uint32_t> color_at;
        for (int i = 0; i < 24; ++i) {
            const float t = AnimationTime;
            Frame();
            start_at[t] = scene->scene.fog_start;
            color_at[t] = scene->scene.fog_color & 0xFFFFFF;
        }
        // Proves the quarter steps reached 4.5. Without it, operator[] below would insert zero
        // entries for missing times and compare those instead.
        ASSERT_EQ(start_at.count(4.5f), 1u);
        EXPECT_FLOAT_EQ(start_at[1.0f], 10);
        EXPECT_FLOAT_EQ(start_at[2.0f], 30);   // halfway between keys 1 and 3
        EXPECT_EQ(color_at[2.0f], 0x604080u);
        EXPECT_FLOAT_EQ(start_at[3.0f], 50);
        // Past the last key a closed fog runs back into the first one.
        EXPECT_FLOAT_EQ(start_at[3.5f], closed ? 30 : 50);
        EXPECT_FLOAT_EQ(start_at[4.0f], closed ? 10 : 50);
        EXPECT_EQ(color_at[4.0f], closed ? 0x800000u : 0x4080FFu);
        EXPECT_FLOAT_EQ(start_at[4.5f], closed ? 20 : 50);
        // Pause, Delete All Keys, and empty the fog records and count, so the second pass of the
        // loop starts from an empty fog list.
        Post(40016);
        Post(40062);
        headless::ClearRecords();
        FogKeys.assign(1, FogKey{});
        FogKeyCount = 0;
    }
}

// Fog Interpolation (40136) opens the dialog modally. Cancel still keeps the record the add made
// and leaves AnimateFog at 1. A second open with Animate Fog unchecked and OK clears AnimateFog,
// turns scene fog off and resets the selection to -1.
TEST_F(FogTest, OkWithoutAnimateFogTurnsTheFogOffAndCancelKeepsTheEdits) {
    AnimateFog = 1;
    scene->SetSceneFogEnable(true);
    headless::QueuePress("FOG", IDC_FOG_ADD);
    headless::QueuePress("FOG", ui::IdCancel);
    Post(40136);
    EXPECT_EQ(FogKeyCount, 1);
    EXPECT_EQ(FogKeys[0].Key, 1);
    EXPECT_EQ(AnimateFog, 1);
    ASSERT_EQ(headless::Dialogs().size(), 1u);
    EXPECT_EQ(headless::Dialogs()[0].name, "FOG");

    headless::QueueCheck("FOG", IDC_FOG_ANIMATE, false);
    headless::QueuePress("FOG", ui::IdOk);
    Post(40136);
    EXPECT_EQ(AnimateFog, 0);
    EXPECT_FALSE(scene->GetSceneFogEnable());
    EXPECT_EQ(SelectedFogKey, -1);
}

TEST_F(FogTest, TheDialogOpensWithTheSwitchesAsTheSceneHasThem) {
    // The loop value drives both switches: 0 means animate off with Open checked, 1 means animate
    // on with Closed checked. Opening never selects a row. The window is destroyed on each pass so
    // the next Open starts fresh.
    for (float closed : {0.0f, 1.0f}) {
        AnimateFog = closed;
        FogClosed = closed;
        Open();
        EXPECT_EQ(ui::IsDlgButtonChecked(fog, IDC_FOG_ANIMATE), closed == 1);
        EXPECT_EQ(ui::IsDlgButtonChecked(fog, IDC_FOG_OPEN), closed == 0);
        EXPECT_EQ(ui::IsDlgButtonChecked(fog, IDC_FOG_CLOSED), closed == 1);
        EXPECT_EQ(SelectedFogKey, -1);
        ui::DestroyWindow(fog);
    }
}

}  // namespace
}  // namespace anim_test
