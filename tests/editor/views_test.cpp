// The camera views behind F5-F9 (with Shift: taken from the focus object), their records
// and check marks, and the commands that orient the selection to the camera or the scene.
#include <cmath>
#include <cstring>
#include "editor_fixture.h"

namespace editor_test {
namespace {

class ViewsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InitCameraViews();
        CheckViewMenu(40085);
    }
    // A function key pressed and released, with Shift held around it when asked; the
    // camera's tick afterwards lets go of the Shift latch as it does between frames.
    void FunctionKey(int n, bool shift = false) {
        if (shift) Key(ui::KeyShift, true);
        Key(ui::KeyF1 + n - 1, true);
        Key(ui::KeyF1 + n - 1, false);
        if (shift) Key(ui::KeyShift, false);
        scene->Move(0);
    }
    // Flies the camera with an arrow key held for a few ticks.
    void Fly(int key, int ticks = 5) {
        Key(key, true);
        for (int i = 0; i < ticks; ++i) scene->Move(1);
        Key(key, false);
    }
    int CheckedView() {
        int checked = 0;
        for (uint32_t c : {40085u, 40088u, 40089u, 40090u, 40086u})
            if (ui::IsMenuItemChecked(ui::GetMenu(window), c)) checked = checked ? -1 : int(c);
        return checked;
    }
};

TEST_F(ViewsTest, FunctionKeysShowTheirViewAndCheckTheirEntryOnly) {
    ClickedBox({0, 10, 0});
    struct Case {
        int key;
        bool shift;
        int view;
        int entry;
    } cases[] = {
        {5, false, 5, 40088},  {6, false, 6, 40089},  {7, false, 7, 40090},  {8, false, 8, 40086},
        {9, false, 1, 40085},  {5, true, 9, 40088},   {6, true, 10, 40089},  {7, true, 11, 40090},
        {8, true, 12, 40086},  {9, true, 1, 40085},   {6, true, 10, 40089},  {5, true, 9, 40088},
    };
    for (const Case& c : cases) {
        FunctionKey(c.key, c.shift);
        EXPECT_EQ(CurrentView, c.view) << (c.shift ? "Shift+F" : "F") << c.key;
        EXPECT_EQ(CheckedView(), c.entry) << (c.shift ? "Shift+F" : "F") << c.key;
    }
}

TEST_F(ViewsTest, FrontViewLeftAfterAFlightIsWhereF5ReturnsToAfterTheMainCamera) {
    FunctionKey(5);
    ASSERT_EQ(CurrentView, 5);
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{0, 0, -100}));
    Fly(ui::KeyUp);
    Fly(ui::KeyRight);
    const rm::Vector left_at = Pos(Camera());
    ASSERT_FALSE(anim_test::Near(left_at, {0, 0, -100}));
    FunctionKey(9);
    ASSERT_EQ(CurrentView, 1);
    EXPECT_FALSE(anim_test::Near(Pos(Camera()), left_at));
    FunctionKey(5);
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), left_at);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{0, 0, 1}));
    EXPECT_PRED_FORMAT2(NearVec, Up(Camera()), (rm::Vector{0, 1, 0}));
}

TEST_F(ViewsTest, TopViewThenMainCameraPutsTheCameraBackLookingAtItsTarget) {
    // Turn the main camera a little with the numeric pad and fly it aside.
    Key(ui::KeyNumpad0 + 6, true);
    for (int i = 0; i < 4; ++i) scene->Move(1);
    Key(ui::KeyNumpad0 + 6, false);
    Fly(ui::KeyLeft);
    const rm::Vector at = Pos(Camera()), dir = Dir(Camera());
    ASSERT_FALSE(anim_test::Near(dir, {0, 0, 1}));
    FunctionKey(6);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{0, -1, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{0, 100, 0}));
    FunctionKey(9);
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), at);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), dir);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), rm::Normalize(Pos(CameraTargetFrame.get()) - at));
    EXPECT_PRED_FORMAT2(NearVec, Pos(CameraTargetFrame.get()), at + dir * 10);
}

TEST_F(ViewsTest, FlyingInARelativeViewStoresNothing) {
    ClickedBox({0, 10, 0});
    FunctionKey(7);
    Fly(ui::KeyDown);
    FunctionKey(9);
    PlacementVectors views[9];
    std::memcpy(views, CameraViews, sizeof views);
    const SceneSettingsRecord settings = SceneSettings;
    const rm::Vector right_at{CameraViews[7].PosX, CameraViews[7].PosY, CameraViews[7].PosZ};

    FunctionKey(7, true);
    ASSERT_EQ(CurrentView, 11);
    Fly(ui::KeyUp);
    Fly(ui::KeyNumpad0 + 5);
    EXPECT_EQ(std::memcmp(views, CameraViews, sizeof views), 0);
    EXPECT_EQ(std::memcmp(&settings, &SceneSettings, sizeof settings), 0);
    FunctionKey(7);
    ASSERT_EQ(CurrentView, 7);
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), right_at);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{-1, 0, 0}));
    EXPECT_EQ(std::memcmp(views + 1, CameraViews + 1, sizeof views[1]), 0);   // the main camera's too
}

TEST_F(ViewsTest, FrontRightAfterNewSceneLooksAlongZFromTheSceneOrigin) {
    FunctionKey(5);
    Fly(ui::KeyUp);   // the front view's record no longer holds its start
    FunctionKey(9);
    SceneModified = 0;
    Post(40057);   // New Scene
    ASSERT_EQ(CurrentView, 1);
    Post(40088);
    EXPECT_EQ(CurrentView, 5);
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{0, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), (rm::Vector{0, 0, 1}));
    EXPECT_PRED_FORMAT2(NearVec, Up(Camera()), (rm::Vector{0, 1, 0}));
    EXPECT_EQ(CheckedView(), 40088);
}

TEST_F(ViewsTest, LookAtCameraTwiceLeavesTheObjectAloneAgain) {
    // At the camera's height, so that facing it is a turn about y alone.
    const int s = ClickedBox({10, 10, 0});
    rm::Frame* box = ObjectFrame[s].get();
    Post(40055);
    ASSERT_EQ(ObjectParams[s].LookAtCamera, 1.0f);
    scene->Move(1);
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), rm::Normalize(Pos(Camera()) - Pos(box)));
    Post(40055);
    EXPECT_EQ(ObjectParams[s].LookAtCamera, 0);
    Place(box, {10, 10, 0});
    Fly(ui::KeyRight);
    scene->Move(1);
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), (rm::Vector{0, 0, 1}));   // no callback turns it
}

TEST_F(ViewsTest, ACloneOfAnObjectThatFacesTheCameraFacesItToo) {
    const int s = ClickedBox({10, 10, 0});
    Post(40055);
    Post(101);   // Clone
    const int n = CurrentObject;
    ASSERT_NE(n, s);
    ASSERT_EQ(ObjectParams[n].LookAtCamera, 1.0f);
    rm::Frame* copy = ObjectFrame[n].get();
    Place(copy, {-10, 10, 0});
    scene->Move(1);
    EXPECT_PRED_FORMAT2(NearVec, Dir(copy), rm::Normalize(Pos(Camera()) - Pos(copy)));
    // Turning it off on the copy stops the copy alone.
    Select(copy);
    Post(40055);
    Place(copy, {-10, 10, 0});
    scene->Move(1);
    EXPECT_PRED_FORMAT2(NearVec, Dir(copy), (rm::Vector{0, 0, 1}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), rm::Normalize(Pos(Camera()) - Pos(ObjectFrame[s].get())));
}

TEST_F(ViewsTest, AlignToSceneStandsTheSelectionUprightAndWithoutOneDoesNothing) {
    const int s = LoadBox({0, 10, 0}, 0.7f);
    rm::Frame* box = ObjectFrame[s].get();
    box->SetOrientation(scene, 0.3f, 0.2f, 0.9f, 0.1f, 1, 0);
    const rm::Vector dir = Dir(box);
    Post(40111);   // nothing selected
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), dir);
    EXPECT_TRUE(headless::MessageTexts().empty());
    Select(box);
    Post(40111);
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), (rm::Vector{0, 0, 1}));
    EXPECT_PRED_FORMAT2(NearVec, Up(box), (rm::Vector{0, 1, 0}));
}

}  // namespace
}  // namespace editor_test
