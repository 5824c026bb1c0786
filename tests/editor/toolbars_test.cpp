// The key bar along the bottom and the transform bar along the top, used as the user
// meets them: a click makes a bar active, its controls send their notifications.
#include <cmath>
#include "app/process.h"
#include "editor_fixture.h"
#include "resources/resources.h"

namespace editor_test {
namespace {

class ToolBarTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The editor's own key bar in place of the fixture's bar without a procedure.
        ui::DestroyWindow(KeyBarWindow);
        KeyBarWindow = ui::CreateDialog("107", MainWindow, KeyBarProc);
        ASSERT_NE(KeyBarWindow, 0u);
        ui::SetActiveWindow(window);
        LastShownPosition[0] = LastShownPosition[1] = LastShownPosition[2] = 0;
        // No frame is drawn between cases: the last one's bar must not shift the clicks.
        TransformBarHeight = 0;
    }
    void TearDown() override {
        if (TransformBarWindow) Post(40060);
        EditorTest::TearDown();
    }

    // A click on a bar's control: the bar becomes active, then the control acts.
    void Click(ui::Window bar, int id) {
        ui::Window c = ui::GetDlgItem(bar, id);
        ASSERT_NE(c, 0u) << id;
        ui::SetActiveWindow(bar);
        ui::ClickControl(c);
        Drain();
    }
    std::string KeyBarText(int id) { return ui::GetDlgItemText(KeyBarWindow, id); }
    ui::Window OpenTransformBar() {
        Post(40060);
        EXPECT_NE(TransformBarWindow, 0u);
        return TransformBarWindow;
    }
    void Type(int id, const char* text) { ui::SetDlgItemText(TransformBarWindow, id, text); }
    std::string Box(int id) { return ui::GetDlgItemText(TransformBarWindow, id); }
    float MeshWidth(int slot) {
        rm::Box b = GetMeshBuilder(ObjectFrame[slot].get())->GetBox();
        return b.max.x - b.min.x;
    }
};

TEST_F(ToolBarTest, KeyBarLiesAlongTheBottomWithItsStatusAndScrollBarStretched) {
    const ui::Rect m = ui::GetWindowRect(window), bar = ui::GetWindowRect(KeyBarWindow);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, m.right);
    EXPECT_EQ(bar.bottom, m.bottom);
    EXPECT_EQ(bar.Height(), ui::DialogUnitsToPixels(0, 0, 413, 33).Height());
    const ui::Rect scroll = ui::GetWindowRect(ui::GetDlgItem(KeyBarWindow, IDC_KEYBAR_SCROLL));
    EXPECT_EQ(scroll.top, m.bottom - 20);
    EXPECT_EQ(scroll.Height(), 14);
    EXPECT_EQ(scroll.right, m.right - 10);
    const ui::Rect status = ui::GetWindowRect(ui::GetDlgItem(KeyBarWindow, IDC_KEYBAR_STATUS));
    EXPECT_EQ(status.top, bar.top);
    EXPECT_EQ(status.Height(), 18);
    EXPECT_EQ(status.right, m.right - 10);
    // Opening it turns camera animation on and gives the keyboard back to the view.
    EXPECT_EQ(AnimateCamera, 1);
    EXPECT_TRUE(ui::IsDlgButtonChecked(KeyBarWindow, IDC_KEYBAR_CAMERA));
    EXPECT_EQ(ui::GetActiveWindow(), window);
}

TEST_F(ToolBarTest, CountersShowKeysFromZeroAndNoRecordedKeysBelowThree) {
    struct Case {
        int last_key, key;
        const char *shown_key, *recorded;
    } cases[] = {{1, 0, "0", "0"}, {2, 0, "0", "0"}, {3, 1, "1", "1"}, {12, 7, "7", "10"}};
    NumberOfKeys = 250;
    for (const Case& c : cases) {
        LastKey = c.last_key;
        UpdateKeyBar(c.key);
        EXPECT_EQ(KeyBarText(IDC_KEYBAR_KEY), c.shown_key) << c.last_key;
        EXPECT_EQ(KeyBarText(IDC_KEYBAR_LAST), c.recorded) << c.last_key;
        EXPECT_EQ(KeyBarText(IDC_KEYBAR_MAX), "250");
        ui::Window scroll = ui::GetDlgItem(KeyBarWindow, IDC_KEYBAR_SCROLL);
        int lo = -1, hi = -1;
        ui::GetScrollRange(scroll, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 250);
        EXPECT_EQ(ui::GetScrollPos(scroll), c.key);
    }
}

TEST_F(ToolBarTest, ScrollArrowsStepOneKeyAndTheThumbDoesNothing) {
    ClickedBox();
    Recording = 1;
    for (int i = 0; i < 3; ++i) Post(40009);   // keys 1..4 recorded
    Post(40014);                                // back to the first key
    FramesUntilStopped();
    ASSERT_EQ(CurrentKey, 1);
    ui::Window scroll = ui::GetDlgItem(KeyBarWindow, IDC_KEYBAR_SCROLL);
    auto Scroll = [&](uint32_t code) {
        ui::SendMessage(KeyBarWindow, ui::MsgHScroll, ui::MakeWParam(code, 3), intptr_t(scroll));
        Drain();
        FramesUntilStopped();
    };
    Scroll(ui::ScrollLineDown);
    EXPECT_EQ(CurrentKey, 2);
    EXPECT_EQ(KeyBarText(IDC_KEYBAR_KEY), "1");
    EXPECT_EQ(ui::GetScrollPos(scroll), 1);
    Scroll(ui::ScrollPageDown);
    EXPECT_EQ(CurrentKey, 3);
    Scroll(ui::ScrollThumbTrack);
    Scroll(ui::ScrollThumbPosition);
    EXPECT_EQ(CurrentKey, 3);
    Scroll(ui::ScrollLineUp);
    EXPECT_EQ(CurrentKey, 2);
    EXPECT_EQ(KeyBarText(IDC_KEYBAR_KEY), "1");
    EXPECT_EQ(ui::GetActiveWindow(), window);
    // A package's bar does not browse.
    PackageMode = 1;
    Scroll(ui::ScrollLineDown);
    EXPECT_EQ(CurrentKey, 2);
    PackageMode = 0;
}

TEST_F(ToolBarTest, ButtonsActOnlyFromTheActiveBarAndHandTheKeyboardBack) {
    Recording = 1;
    // Sent while the view is active (no click made the bar active): dropped.
    ui::SetActiveWindow(window);
    ui::ClickControl(ui::GetDlgItem(KeyBarWindow, 40009));
    Drain();
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(ui::GetActiveWindow(), window);
    // Clicked: Add Key runs and the counters move on.
    Click(KeyBarWindow, 40009);
    EXPECT_EQ(CurrentKey, 2);
    EXPECT_EQ(KeyBarText(IDC_KEYBAR_KEY), "1");
    EXPECT_EQ(ui::GetActiveWindow(), window);
    // A key pressed while the bar is active reaches the view: F4 asks for an object.
    ui::SetActiveWindow(KeyBarWindow);
    headless::QueueCancelFile();
    ui::SendMessage(KeyBarWindow, ui::MsgKeyDown, ui::KeyF1 + 3, 1);
    Drain();
    EXPECT_EQ(headless::FileChoosers().size(), 1u);
    EXPECT_EQ(ui::GetActiveWindow(), window);
}

TEST_F(ToolBarTest, RecordAndCameraBoxesFollowTheirSwitches) {
    ui::Menu menu = ui::GetMenu(window);
    Click(KeyBarWindow, IDC_KEYBAR_RECORD);
    EXPECT_EQ(Recording, 1);
    EXPECT_TRUE(ui::IsDlgButtonChecked(KeyBarWindow, IDC_KEYBAR_RECORD));
    Click(KeyBarWindow, IDC_KEYBAR_CAMERA);
    EXPECT_EQ(AnimateCamera, 0);
    EXPECT_FALSE(ui::IsDlgButtonChecked(KeyBarWindow, IDC_KEYBAR_CAMERA));
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40109), 0);
    Click(KeyBarWindow, IDC_KEYBAR_CAMERA);
    EXPECT_EQ(AnimateCamera, 1);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 40109), 1);
    Click(KeyBarWindow, IDC_KEYBAR_RECORD);
    EXPECT_EQ(Recording, 0);
    EXPECT_FALSE(ui::IsDlgButtonChecked(KeyBarWindow, IDC_KEYBAR_RECORD));
    EXPECT_EQ(ui::GetActiveWindow(), window);
}

TEST_F(ToolBarTest, ScaleGrowsOrShrinksTheMeshTwoPercentPerStep) {
    struct Case {
        const char* typed;
        int steps;
    } cases[] = {{"1", 0}, {"1.02", 1}, {"1.04", 2}, {"0.98", -1}, {"0.96", -2}, {"0.5", -25}};
    float x = -10;
    for (const Case& c : cases) {
        const int s = ClickedBox({x, 10, 0});
        x += 4;
        const float width = MeshWidth(s), steps = ObjectSizeSteps[s];
        OpenTransformBar();
        Type(IDC_TRANSFORM_SCALE, c.typed);
        Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
        EXPECT_EQ(ObjectSizeSteps[s], steps + float(c.steps)) << c.typed;
        const double factor = std::pow(c.steps > 0 ? 1.02 : 0.98, std::abs(c.steps));
        EXPECT_NEAR(MeshWidth(s) / width, factor, 1e-4) << c.typed;
        Post(40060);   // closed again
        ASSERT_EQ(TransformBarWindow, 0u);
        Frame();       // the picture takes the bar's room back
    }
}

TEST_F(ToolBarTest, ScaleStepsStopAtAThousandEitherWay) {
    // The shrinking one first: the grown one covers every later click.
    const struct {
        const char* typed;
        int steps;
        rm::Vector at;
    } cases[] = {{"-1e9", -1000, {-4, 10, 0}}, {"1e9", 1000, {4, 10, 0}}};
    for (const auto& c : cases) {
        const int s = ClickedBox(c.at);
        const float steps = ObjectSizeSteps[s];
        OpenTransformBar();
        Type(IDC_TRANSFORM_SCALE, c.typed);
        Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
        EXPECT_EQ(ObjectSizeSteps[s], steps + float(c.steps)) << c.typed;
        Post(40060);
        Frame();
    }
}

TEST_F(ToolBarTest, UpdateMovesToTheTypedPlaceAndStepsAndTurnsOnlyWhenTheSumsAreNotZero) {
    const int s = ClickedBox();
    rm::Frame* f = ObjectFrame[s].get();
    Place(f, {1.23456f, 10, 0}, 0);
    OpenTransformBar();
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO), "1.235");
    EXPECT_EQ(Box(IDC_TRANSFORM_SCALE), "0.000");
    // As shown after opening: at most the rounding to three decimals.
    Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
    EXPECT_NEAR(Pos(f).x, 1.23456f, 0.0005f);
    EXPECT_EQ(Pos(f).y, 10.0f);
    // Only Move To changed: exactly there.
    Type(IDC_TRANSFORM_MOVE_TO, "4.5");
    Type(IDC_TRANSFORM_MOVE_TO + 1, "-2");
    Type(IDC_TRANSFORM_MOVE_TO + 2, "30");
    Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
    EXPECT_PRED_FORMAT2(NearVec, Pos(f), (rm::Vector{4.5f, -2, 30}));
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO + 2), "30.000");
    // Steps and turns whose boxes add up to zero are not applied.
    const rm::Vector dir = Dir(f);
    Type(IDC_TRANSFORM_MOVE, "10");
    Type(IDC_TRANSFORM_MOVE + 1, "-10");
    Type(IDC_TRANSFORM_ROTATE, "45");
    Type(IDC_TRANSFORM_ROTATE + 2, "-45");
    Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
    EXPECT_PRED_FORMAT2(NearVec, Pos(f), (rm::Vector{4.5f, -2, 30}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(f), dir);
    // A step along the object's own axes, and X turning it about its vertical axis.
    Click(TransformBarWindow, IDC_TRANSFORM_CLEAR);
    Type(IDC_TRANSFORM_MOVE + 2, "2");
    Type(IDC_TRANSFORM_ROTATE, "90");
    Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
    EXPECT_PRED_FORMAT2(NearVec, Pos(f), (rm::Vector{4.5f, -2, 32}));
    const rm::Vector turned = Dir(f);
    EXPECT_NEAR(turned.y, 0, 1e-3);
    EXPECT_NEAR(std::fabs(turned.x), 1, 2e-3);
    EXPECT_EQ(ui::GetActiveWindow(), window);
}

TEST_F(ToolBarTest, UpdateWithoutAFocusObjectWarns) {
    OpenTransformBar();
    headless::QueuePress("MESSAGE", ui::IdOk);
    Click(TransformBarWindow, IDC_TRANSFORM_UPDATE);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Object not selected!\r\n"});
    ASSERT_EQ(headless::Beeps().size(), 1u);
}

TEST_F(ToolBarTest, TransformBarStandsBelowTheMenuFollowsTheObjectAndReopensFresh) {
    const int s = ClickedBox();
    rm::Frame* f = ObjectFrame[s].get();
    ui::Window bar = OpenTransformBar();
    EXPECT_EQ(TransformBarShown, 1);
    EXPECT_EQ(SceneModified, 1);
    const ui::Rect r = ui::GetWindowRect(bar);
    EXPECT_EQ(r.top, ClientTopOffset);
    EXPECT_EQ(r.Width(), 1024);
    Frame();
    EXPECT_EQ(TransformBarHeight, r.Height());

    // Moved (dragged or played): Move To follows at the next tick.
    Place(f, {3, -4, 5}, 0);
    TransformBarTick(0, 0);
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO), "3.000");
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO + 1), "-4.000");
    // A value typed while the object stands still stays until it moves.
    Type(IDC_TRANSFORM_MOVE_TO, "9");
    TransformBarTick(0, 0);
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO), "9");

    // Playing full screen hides it and leaves the boxes alone; editing shows it again.
    PlayMode = 1;
    Place(f, {6, 0, 0}, 0);
    TransformBarTick(0, 0);
    EXPECT_FALSE(ui::IsWindowVisible(bar));
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO), "9");
    PlayMode = 0;
    Place(f, {3, -4, 5}, 0);
    TransformBarTick(0, 0);
    EXPECT_TRUE(ui::IsWindowVisible(bar));

    // The X button closes it; Add Transf. opens it again with zeros and the position.
    Type(IDC_TRANSFORM_ROTATE, "12");
    Click(bar, ui::IdCancel);
    EXPECT_FALSE(ui::IsWindow(bar));
    EXPECT_EQ(TransformBarWindow, 0u);
    EXPECT_EQ(TransformBarShown, 0);
    Frame();
    EXPECT_EQ(TransformBarHeight, 0);
    OpenTransformBar();
    EXPECT_EQ(Box(IDC_TRANSFORM_ROTATE), "0.000");
    EXPECT_EQ(Box(IDC_TRANSFORM_MOVE_TO), "3.000");
}

TEST_F(ToolBarTest, OpeningWhileRecordingRecordsAKeyForTheSelection) {
    const int s = ClickedBox({2, 3, 4});
    Recording = 1;
    OpenTransformBar();
    ASSERT_EQ(ObjectTrack[1].Slot, s);
    const ObjectKey& k = ObjectKeys[1][CurrentKey];
    EXPECT_EQ(k.Set, 1.0f);
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{k.PosX, k.PosY, k.PosZ}), (rm::Vector{2, 3, 4}));
    // Not recording: nothing is recorded for another box.
    Post(40060);
    Recording = 0;
    ClickedBox({-2, 3, 4});
    OpenTransformBar();
    EXPECT_EQ(ObjectTrack[2].Slot, -1);
}

}  // namespace
}  // namespace editor_test
