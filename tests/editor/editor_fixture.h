// The editor with its scene, driven through messages to the main window as the front end
// sends them: mouse messages in client coordinates with their button bits, keys with the
// key state the front end keeps.
#pragma once
#include "anim/anim_fixture.h"
#include "app/display.h"
#include "editor/editor.h"

namespace editor_test {

using anim_test::NearVec;

class EditorTest : public anim_test::AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        MouseMode = MouseModeNormal;
        ShiftLatch = 0;
        MotionScale = 1.0f;
        SpinActive = 0;
        LeftDragActive = RightDragActive = 0;
        DragTimer = 0;
        SavedCursor = ui::Cursor::Arrow;
        SelectionHeld = 0;
        ShowBoxes = 0;
        FlyToActive = 0;
        ClearSelection();
        ui::SetActiveWindow(window);
    }
    void TearDown() override {
        ui::SetKeyState(ui::KeyShift, false);
        ui::SetKeyState(ui::KeyControl, false);
        ui::SetCapsLock(false);
        EndDrag();
        AnimTest::TearDown();
    }

    void Mouse(uint32_t kind, int x, int y, uintptr_t buttons) {
        ui::PostMessage(window, kind, buttons, ui::MakePoint(x, y));
        Drain();
    }
    static bool Shows(rm::Viewport* v, int x, int y, rm::Frame* frame) {
        std::vector<rm::PickHit> hits = v->Pick(x, y);
        if (hits.empty()) return false;
        for (const rm::Ref<rm::Frame>& f : hits.front().path)
            if (f.get() == frame) return true;
        return false;
    }
    // A client point showing the frame: where its origin lands, or a few pixels around.
    bool PointOn(rm::Frame* frame, int& x, int& y) {
        rm::Viewport* v = TheRenderContext->viewport.get();
        const rm::Vector4 p = v->Transform(frame->GetPosition(nullptr));
        for (int dy = 0; dy <= 8; dy += 4)
            for (int dx = 0; dx <= 8; dx += 4)
                if (Shows(v, int(p.x) + dx, int(p.y) + dy, frame)) {
                    x = int(p.x) + dx;
                    y = int(p.y) + dy;
                    return true;
                }
        return false;
    }
    // A client point that shows nothing: the top corners lie in the sky.
    bool EmptyPoint(int& x, int& y) {
        rm::Viewport* v = TheRenderContext->viewport.get();
        for (int px : {8, v->GetWidth() - 8})
            if (v->Pick(px, 8).empty()) {
                x = px;
                y = 8;
                return true;
            }
        return false;
    }
    // The point a drag message must carry to be (dx, dy) away from the pinned centre.
    int CentreX(int dx = 0) { return ui::ScreenWidth() / 2 + dx; }
    int CentreY(int dy = 0) { return ui::ScreenHeight() / 2 - ClientTopOffset + dy; }

    void Key(int key, bool down) {
        ui::SetKeyState(key, down);
        ui::PostMessage(window, down ? ui::MsgKeyDown : ui::MsgKeyUp, uintptr_t(key), 1);
        Drain();
    }
    float RotationAngle(rm::Frame* f) {
        rm::Vector axis;
        float angle = 0;
        f->GetRotation(scene, axis, angle);
        return angle;
    }
    // A box in front of the camera, selected by a left click on it (pressed and released).
    int ClickedBox(rm::Vector at = {0, 10, 0}) {
        const int s = LoadBox(at);
        int x = 0, y = 0;
        EXPECT_TRUE(PointOn(ObjectFrame[s].get(), x, y));
        Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
        Mouse(ui::MsgLButtonUp, x, y, 0);
        EXPECT_EQ(SelectedFrame, ObjectFrame[s]);
        return s;
    }
};

}  // namespace editor_test
