// Mouse drags and manipulation keys, through the messages the front end sends.
#include <cmath>
#include "editor_fixture.h"
#include "platform/sys/sys.h"

namespace editor_test {
namespace {

using MouseTest = EditorTest;

// The first motion message of a drag only pushes an undo record (Kind 1 for the left turn, 2 for
// the right move) and changes DragState from the press value to the moving value (1 to 3 on the
// left, 2 to 4 on the right); the object turns or moves only from the second motion. The release
// sets DragState to 5 or 6.
TEST_F(MouseTest, FirstMotionOfEachDragOnlyRecordsTheUndoStep) {
    const int s = LoadBox({0, 10, 0});
    rm::Frame* box = ObjectFrame[s].get();
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(box, x, y));
    const rm::Vector dir = Dir(box), at = Pos(box);
    // The ring index wraps: with UndoHead on the last of the UNDO_ENTRIES slots, the first motion
    // moves it to 0.
    const int head = UndoHead;

    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    EXPECT_EQ(DragState, 1);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::None);   // hidden while dragging
    // Offsets count from the pinned screen centre, not from the press point, so CentreX(40) means
    // 40 pixels right.
    Mouse(ui::MsgMouseMove, CentreX(40), CentreY(), ui::MouseLeft);
    EXPECT_EQ(DragState, 3);
    EXPECT_EQ(UndoHead, (head + 1) % UNDO_ENTRIES);
    EXPECT_EQ(UndoRing[UndoHead].Kind, 1);
    EXPECT_EQ(RotationAngle(box), 0);
    int cx = 0, cy = 0;
    ui::GetCursorPos(&cx, &cy);
    // After each motion the cursor is warped back to the centre, so the next motion is measured
    // from it again.
    EXPECT_EQ(cx, ui::ScreenWidth() / 2);   // put back on the centre
    EXPECT_EQ(cy, ui::ScreenHeight() / 2);
    // The box stays put through a frame because the first motion set no rotation.
    Frame();
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), dir);
    Mouse(ui::MsgMouseMove, CentreX(40), CentreY(), ui::MouseLeft);
    // The second motion only sets a rotation; the direction changes when the next Frame ticks the
    // scene.
    EXPECT_GT(RotationAngle(box), 0);
    Frame();
    EXPECT_FALSE(anim_test::Near(Dir(box), dir));
    Mouse(ui::MsgLButtonUp, CentreX(40), CentreY(), 0);
    EXPECT_EQ(DragState, 5);
    EXPECT_EQ(RotationAngle(box), 0);   // stopped at the release
    ui::GetCursorPos(&cx, &cy);
    // The cursor comes back in screen coordinates, so the client y gains ClientTopOffset.
    EXPECT_EQ(cx, x + 1);               // back one pixel right of where the drag began
    EXPECT_EQ(cy, y + ClientTopOffset);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::Arrow);

    // Undo turns it back.
    Post(40080);
    EXPECT_PRED_FORMAT2(NearVec, Dir(box), dir);

    // The right drag likewise: the first motion keeps the place, the second moves.
    Mouse(ui::MsgRButtonDown, x, y, ui::MouseRight);
    Mouse(ui::MsgMouseMove, CentreX(40), CentreY(), ui::MouseRight);
    EXPECT_EQ(DragState, 4);
    EXPECT_EQ(UndoRing[UndoHead].Kind, 2);
    EXPECT_PRED_FORMAT2(NearVec, Pos(box), at);
    Mouse(ui::MsgMouseMove, CentreX(40), CentreY(), ui::MouseRight);
    EXPECT_FALSE(anim_test::Near(Pos(box), at));
    Mouse(ui::MsgRButtonUp, CentreX(40), CentreY(), 0);
    EXPECT_EQ(DragState, 6);
    Post(40080);
    EXPECT_PRED_FORMAT2(NearVec, Pos(box), at);
}

// Without Ctrl, a left press on empty space selects nothing, and the motions neither turn the
// camera nor push an undo record. With Ctrl held, MouseMode switches to camera mode on the key
// message, and the same drag turns the camera.
TEST_F(MouseTest, LeftDragOnNothingDoesNothingWithoutCtrlAndTurnsTheCameraWithIt) {
    LoadBox({0, 10, 0});
    int x = 0, y = 0;
    ASSERT_TRUE(EmptyPoint(x, y));
    const rm::Vector dir = Dir(Camera());
    const int head = UndoHead;
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    EXPECT_FALSE(SelectedFrame);
    // Three motions, so the second and third would act if the drag did anything.
    for (int i = 0; i < 3; ++i) Mouse(ui::MsgMouseMove, CentreX(50), CentreY(20), ui::MouseLeft);
    Frame();
    EXPECT_EQ(RotationAngle(Camera()), 0);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), dir);
    EXPECT_EQ(UndoHead, head);
    Mouse(ui::MsgLButtonUp, CentreX(50), CentreY(20), 0);

    Key(ui::KeyControl, true);
    EXPECT_EQ(MouseMode, MouseModeCamera);
    // The button bits carry MouseControl as well, matching the key state that Key already set.
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft | ui::MouseControl);
    Mouse(ui::MsgMouseMove, CentreX(50), CentreY(20), ui::MouseLeft | ui::MouseControl);
    EXPECT_GT(RotationAngle(Camera()), 0);
    Frame();
    EXPECT_FALSE(anim_test::Near(Dir(Camera()), dir));
    Mouse(ui::MsgLButtonUp, CentreX(50), CentreY(20), ui::MouseControl);
    Key(ui::KeyControl, false);
    EXPECT_EQ(MouseMode, MouseModeNormal);
}

// Post(40088) switches to the front view (CurrentView 5). There, a Ctrl left drag turns neither
// the camera nor PivotFrame, while a plain left drag on the box still turns the box.
TEST_F(MouseTest, OtherViewsTurnObjectsButNeverTheCamera) {
    const int s = LoadBox({0, 0, 0});
    Post(40088);   // front view
    ASSERT_EQ(CurrentView, 5);
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(ObjectFrame[s].get(), x, y));
    const rm::Vector dir = Dir(Camera());

    Key(ui::KeyControl, true);
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft | ui::MouseControl);
    for (int i = 0; i < 3; ++i) Mouse(ui::MsgMouseMove, CentreX(60), CentreY(30), ui::MouseLeft | ui::MouseControl);
    Frame();
    EXPECT_EQ(RotationAngle(Camera()), 0);
    // PivotFrame is checked too, because an orbit turns it rather than the camera.
    EXPECT_EQ(RotationAngle(PivotFrame.get()), 0);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), dir);
    Mouse(ui::MsgLButtonUp, CentreX(60), CentreY(30), ui::MouseControl);
    Key(ui::KeyControl, false);

    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    for (int i = 0; i < 3; ++i) Mouse(ui::MsgMouseMove, CentreX(60), CentreY(30), ui::MouseLeft);
    EXPECT_GT(RotationAngle(ObjectFrame[s].get()), 0);
    EXPECT_EQ(RotationAngle(Camera()), 0);
    Mouse(ui::MsgLButtonUp, CentreX(60), CentreY(30), 0);
}

// Pressing Shift sets ShiftLatch, which survives the key's release until the camera's per-frame
// tick sees Shift up. While it is set, a left drag on the selected box turns PivotFrame and leaves
// the box alone.
TEST_F(MouseTest, ShiftLatchClearedByTheCameraTickLetsTheNextDragTurnTheObject) {
    const int s = ClickedBox();
    rm::Frame* box = ObjectFrame[s].get();
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(box, x, y));
    auto drag = [&] {
        Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
        for (int i = 0; i < 3; ++i) Mouse(ui::MsgMouseMove, CentreX(60), CentreY(20), ui::MouseLeft);
    };
    auto release = [&] { Mouse(ui::MsgLButtonUp, CentreX(60), CentreY(20), 0); };

    // Shift released but no tick yet: the latch still orbits the camera.
    Key(ui::KeyShift, true);
    Key(ui::KeyShift, false);
    ASSERT_EQ(ShiftLatch, 1);
    drag();
    EXPECT_GT(RotationAngle(PivotFrame.get()), 0);
    EXPECT_EQ(RotationAngle(box), 0);
    release();
    // The pivot's spin is cleared so that the zero check on it in the second half means something.
    PivotFrame->SetRotation(scene, 0, 0, 0, 0);

    Key(ui::KeyShift, true);
    Key(ui::KeyShift, false);
    Frame();   // the camera's tick sees Shift up
    EXPECT_EQ(ShiftLatch, 0);
    drag();
    EXPECT_GT(RotationAngle(box), 0);
    EXPECT_EQ(RotationAngle(PivotFrame.get()), 0);
    release();
}

// A Shift right drag keeps y bit-for-bit. With Caps Lock on, the box moves along the camera's
// forward axis instead. The camera looks down on the floor, so that forward axis has a negative y.
TEST_F(MouseTest, RightDragWithShiftKeepsTheHeightExactlyUnlessCapsLockTakesTheCamerasView) {
    Camera()->SetOrientation(scene, 0, -10, 40, 0, 1, 0);   // looking down on the floor
    for (bool caps : {false, true}) {
        ui::SetCapsLock(caps);
        // Each pass loads a fresh box, at x = -3 without Caps Lock and x = 3 with it.
        const int s = LoadBox({float(caps ? 3 : -3), 0, 0});
        rm::Frame* box = ObjectFrame[s].get();
        int x = 0, y = 0;
        ASSERT_TRUE(PointOn(box, x, y)) << caps;
        Key(ui::KeyShift, true);
        Mouse(ui::MsgRButtonDown, x, y, ui::MouseRight | ui::MouseShift);
        const rm::Vector start = Pos(box);
        // Four motions 30 pixels above the centre: the first records undo, the other three move
        // the box.
        for (int i = 0; i < 4; ++i) Mouse(ui::MsgMouseMove, CentreX(), CentreY(-30), ui::MouseRight | ui::MouseShift);
        Mouse(ui::MsgRButtonUp, CentreX(), CentreY(-30), ui::MouseShift);
        Key(ui::KeyShift, false);
        const rm::Vector end = Pos(box);
        const rm::Vector moved{end.x - start.x, end.y - start.y, end.z - start.z};
        // Requiring a move of over half a unit makes the direction checks below meaningful.
        ASSERT_GT(rm::Modulus(moved), 0.5f) << caps;
        if (!caps) {
            EXPECT_EQ(end.y, start.y);   // exactly: the height is put back, not recomputed
            EXPECT_GT(moved.z, 0);
        } else {
            // Along the camera's own forward axis, which points down.
            const rm::Vector d = Dir(Camera());
            const float m = rm::Modulus(moved);
            // The move is normalised so that only its direction is compared with the camera's
            // forward vector.
            EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{moved.x / m, moved.y / m, moved.z / m}), d);
            EXPECT_LT(moved.y, 0);
        }
    }
}

TEST_F(MouseTest, KeysOneToSixSetTheSpeedOfDragsAndOfFlightShiftAddsFour) {
    const struct {
        int key;
        float scale;
    } rows[] = {{'1', 0.2f}, {'2', 0.7f}, {'3', 2}, {'4', 7}, {'5', 12}, {'6', 27}};
    const int s = LoadBox({0, 10, 0});
    rm::Frame* box = ObjectFrame[s].get();
    for (const auto& r : rows) {
        Key(r.key, true);
        Key(r.key, false);
        EXPECT_EQ(MotionScale, r.scale) << char(r.key);
        // A right drag step 30 pixels right moves the box 15 / 30 of a unit times the scale.
        int x = 0, y = 0;
        Place(box, {0, 10, 0});
        ASSERT_TRUE(PointOn(box, x, y));
        Mouse(ui::MsgRButtonDown, x, y, ui::MouseRight);
        Mouse(ui::MsgMouseMove, CentreX(30), CentreY(), ui::MouseRight);   // undo step
        // Positions are read in the camera's frame, so a rightward drag shows up as x alone with y
        // unchanged.
        const rm::Vector before = box->GetPosition(Camera());
        Mouse(ui::MsgMouseMove, CentreX(30), CentreY(), ui::MouseRight);
        const rm::Vector after = box->GetPosition(Camera());
        Mouse(ui::MsgRButtonUp, CentreX(30), CentreY(), 0);
        EXPECT_NEAR(after.x - before.x, 0.5f * r.scale, 1e-3f * r.scale) << char(r.key);
        EXPECT_NEAR(after.y - before.y, 0, 1e-3f) << char(r.key);

        // Flight: the up arrow gives the camera the speed along its up vector.
        const rm::Vector up = Up(Camera());
        // Holding the up arrow sets the camera's velocity to MotionScale times its up vector, and
        // releasing it sets the velocity back to zero.
        Key(ui::KeyUp, true);
        const rm::Vector v = Camera()->GetVelocity(scene);
        EXPECT_PRED_FORMAT2(NearVec, v, (rm::Vector{r.scale * up.x, r.scale * up.y, r.scale * up.z}));
        Key(ui::KeyUp, false);
        EXPECT_PRED_FORMAT2(NearVec, Camera()->GetVelocity(scene), (rm::Vector{0, 0, 0}));
    }
    Key(ui::KeyShift, true);
    Key(ui::KeyNumpad0 + 5, true);   // forwards
    // The last row left the scale at 27; with Shift held the forward speed is 4 + 27, along the
    // camera's own z.
    EXPECT_PRED_FORMAT2(NearVec, Camera()->GetVelocity(Camera()), (rm::Vector{0, 0, 4 + 27}));
    Key(ui::KeyNumpad0 + 5, false);
    Key(ui::KeyShift, false);
}

// A left press or release during a right drag changes nothing. In the other order, a right press
// during a left drag starts a right drag as well, and the right release ends only that one.
TEST_F(MouseTest, LeftReleaseIsIgnoredDuringARightDragAndTheRightReleaseEndsOnlyItsOwn) {
    const int s = LoadBox({0, 10, 0});
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(ObjectFrame[s].get(), x, y));

    Mouse(ui::MsgRButtonDown, x, y, ui::MouseRight);
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseRight | ui::MouseLeft);   // ignored: a right drag runs
    EXPECT_EQ(LeftDragActive, 0);
    Mouse(ui::MsgLButtonUp, x, y, ui::MouseRight);
    EXPECT_EQ(RightDragActive, 1);
    EXPECT_NE(DragTimer, 0u);
    // DragState stays 2, the right press value, because no motion has come yet.
    EXPECT_EQ(DragState, 2);
    Mouse(ui::MsgRButtonUp, x, y, 0);
    EXPECT_EQ(RightDragActive, 0);
    EXPECT_EQ(DragState, 6);

    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgRButtonDown, x, y, ui::MouseLeft | ui::MouseRight);
    EXPECT_EQ(RightDragActive, 1);
    Mouse(ui::MsgRButtonUp, x, y, ui::MouseLeft);
    EXPECT_EQ(RightDragActive, 0);
    EXPECT_EQ(LeftDragActive, 1);
    EXPECT_EQ(DragState, 6);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    EXPECT_EQ(LeftDragActive, 0);
    // The second press found the cursor hidden; the end of it all still shows it.
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::Arrow);
}

// Runs the loop's message handling until done() holds, for at most five seconds.
template <typename Done>
bool PumpUntil(Done done) {
    // The unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps.
    const uint32_t start = sys::Milliseconds();
    ui::Message m;
    while (!done()) {
        if (sys::Milliseconds() - start > 5000) return false;
        // Passing true removes each message from the queue; MsgQuit is dropped rather than
        // dispatched.
        while (ui::PeekMessage(m, true))
            if (m.kind != ui::MsgQuit) ui::DispatchMessage(m);
        // Sleeping between passes lets the drag timer come due while the loop waits.
        sys::SleepMilliseconds(1);
    }
    return true;
}

TEST_F(MouseTest, LosingTheFocusEndsTheDragAndGivesTheCursorBack) {
    const int s = LoadBox({0, 10, 0});
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(ObjectFrame[s].get(), x, y));
    Key(ui::KeyControl, true);
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft | ui::MouseControl);
    // Moving the cursor away means only the drag timer can bring it back to the centre.
    ui::SetCursorPos(5, 5);
    // While the window is active the drag timer keeps the cursor on the screen's centre.
    ASSERT_TRUE(PumpUntil([] {
        int cx = 0, cy = 0;
        ui::GetCursorPos(&cx, &cy);
        return cx == ui::ScreenWidth() / 2 && cy == ui::ScreenHeight() / 2;
    }));
    EXPECT_EQ(LeftDragActive, 1);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::None);

    // Once the window loses activation, the drag ends: the timer is cleared, MouseMode returns to
    // normal and the cursor shows again.
    ui::SetActiveWindow(0);   // another application takes the focus
    ASSERT_TRUE(PumpUntil([] { return LeftDragActive == 0; }));
    EXPECT_EQ(DragTimer, 0u);
    EXPECT_EQ(MouseMode, MouseModeNormal);
    EXPECT_EQ(ui::CurrentCursor(), ui::Cursor::Arrow);
    // Motion after that turns nothing.
    Mouse(ui::MsgMouseMove, CentreX(60), CentreY(), ui::MouseLeft);
    EXPECT_EQ(RotationAngle(Camera()), 0);
    Key(ui::KeyControl, false);
}

// Minus then plus puts ObjectSizeSteps back, but the mesh is scaled twice, by 0.98 and then by
// 1.02. A max.x of 1 ends at 0.9996, not 1, which is why the box must differ from before.
TEST_F(MouseTest, NumericPadMinusThenPlusLeavesTheSizeStepsAndTheMeshAtTheProductOfBoth) {
    const int s = ClickedBox();
    rm::MeshBuilder* mesh = GetMeshBuilder(ObjectFrame[s].get());
    ASSERT_NE(mesh, nullptr);
    const rm::Box before = mesh->GetBox();
    const float steps = ObjectSizeSteps[s];
    Key(ui::KeySubtract, true);
    Key(ui::KeySubtract, false);
    EXPECT_EQ(ObjectSizeSteps[s], steps - 1);
    Key(ui::KeyAdd, true);
    Key(ui::KeyAdd, false);
    EXPECT_EQ(ObjectSizeSteps[s], steps);
    const rm::Box after = mesh->GetBox();
    const float f = 0.98f * 1.02f;
    EXPECT_NEAR(after.max.x, before.max.x * f, 1e-5f);
    EXPECT_NEAR(after.min.y, before.min.y * f, 1e-5f);
    EXPECT_NEAR(after.max.z, before.max.z * f, 1e-5f);
    EXPECT_NE(after.max.x, before.max.x);
    // In a package the keys do nothing.
    PackageMode = 1;
    Key(ui::KeyAdd, true);
    PackageMode = 0;
    EXPECT_EQ(ObjectSizeSteps[s], steps);
    QuitRequested = 0;
}

// In a package, a left press, a right press and a key each post a quit and set QuitRequested. None
// of them starts a drag, selects the box or moves the camera.
TEST_F(MouseTest, APackageEndsOnAKeyOrAButtonAndIgnoresDrags) {
    const int s = LoadBox({0, 10, 0});
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(ObjectFrame[s].get(), x, y));
    PackageMode = 1;
    for (uint32_t kind : {ui::MsgLButtonDown, ui::MsgRButtonDown, ui::MsgKeyDown}) {
        QuitRequested = 0;
        if (kind == ui::MsgKeyDown) {
            // The up arrow is used because outside a package it would give the camera a speed,
            // which the velocity check rules out here.
            ui::PostMessage(window, kind, uintptr_t(ui::KeyUp), 1);
        } else {
            ui::PostMessage(window, kind, ui::MouseLeft | ui::MouseRight, ui::MakePoint(x, y));
        }
        ui::Message m;
        bool quit = false;
        // The queue is drained by hand instead of through Mouse, so that the quit message can be
        // seen rather than dispatched.
        while (ui::PeekMessage(m, true)) {
            if (m.kind == ui::MsgQuit) quit = true;
            else ui::DispatchMessage(m);
        }
        EXPECT_TRUE(quit) << kind;
        EXPECT_EQ(QuitRequested, 1) << kind;
        EXPECT_EQ(LeftDragActive + RightDragActive, 0) << kind;
        EXPECT_FALSE(SelectedFrame) << kind;
        EXPECT_PRED_FORMAT2(NearVec, Camera()->GetVelocity(scene), (rm::Vector{0, 0, 0}));
    }
    PackageMode = 0;
    QuitRequested = 0;
}

}  // namespace
}  // namespace editor_test
