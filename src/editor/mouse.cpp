// Mouse and keyboard manipulation state, and the camera's per-tick work.
#include <cmath>
#include "editor/editor.h"
#include "render/render.h"
#include "scene/scene.h"

uint32_t DragTimer = 0;
ui::Cursor SavedCursor = ui::Cursor::Arrow;
int LeftDragActive = 0;
int RightDragActive = 0;
MouseModeKind MouseMode = MouseModeNormal;
int ShiftLatch = 0;
int SpinActive = 0;
int FlyToActive = 0;
float MotionScale = 1.0f;
rm::Ref<rm::Frame> DraggedFrame;
rm::Ref<rm::Frame> PivotFrame;
rm::Ref<rm::Frame> CompassFrame;

float SafeRatio(float a, float b) { return a != 0 && b != 0 ? a / b : 0; }

void EndDrag() {
    LeftDragActive = 0;
    RightDragActive = 0;
    ui::KillTimer(DragTimer);
    MouseMode = MouseModeNormal;
    SpinActive = 0;
    FlyToActive = 0;
    DragTimer = 0;
    ui::SetCursor(SavedCursor);
}

void CompassTick(rm::Frame* frame, void*, float) {
    if (TheRenderContext && TheRenderContext->scene)
        frame->SetOrientation(TheRenderContext->scene.get(), 0, 0, 1, 0, 1, 0);
}

static void HalveRotation(rm::Frame* f, rm::Frame* scene, float divisor) {
    rm::Vector axis;
    float angle = 0;
    f->GetRotation(scene, axis, angle);
    f->SetRotation(scene, axis.x, axis.y, axis.z, angle / divisor);
}

static bool SameHundredths(float a, float b) { return std::trunc(100 * a) == std::trunc(100 * b); }

static void FlyStep(rm::Frame* camera, rm::Frame* scene) {
    rm::Vector p = camera->GetPosition(FlyToTarget.get());
    const float d = rm::Modulus(p);
    if (d > 16) camera->SetPosition(FlyToTarget.get(), p.x / 1.031f, p.y / 1.031f, p.z / 1.031f);
    else if (d < 14) camera->SetPosition(FlyToTarget.get(), p.x * 1.031f, p.y * 1.031f, p.z * 1.031f);
    rm::Vector d0, u0, d1, u1;
    camera->GetOrientation(scene, d0, u0);
    camera->LookAt(FlyToTarget.get(), scene, rm::Constraint::Z);
    camera->GetOrientation(scene, d1, u1);
    camera->SetOrientation(scene, (5 * d0.x + d1.x / 5) / 2.1f, (5 * d0.y + d1.y / 5) / 2.1f,
                           (5 * d0.z + d1.z / 5) / 2.1f, u0.x / 1.0001f, (u0.y + 1) / 1.001f, u0.z / 1.1f);
    if (d > 14 && d < 16 && SameHundredths(d0.x, d1.x) && SameHundredths(d0.y, d1.y) && SameHundredths(d0.z, d1.z)) {
        FlyToActive = 0;
        camera->SetVelocity(scene, 0, 0, 0, false);
        camera->SetRotation(scene, 0, 1, 0, 0);
        CameraMoved();
    }
}

void CameraTick(rm::Frame* camera, void*, float) {
    if (!ui::IsKeyDown(ui::KeyShift)) ShiftLatch = 0;
    if (CurrentView != 1 || !TheRenderContext) return;
    rm::Frame* scene = TheRenderContext->scene.get();
    if (SpinActive && FocusFrame) HalveRotation(FocusFrame.get(), scene, 2);
    if (LeftDragActive) {
        if (MouseMode == MouseModeCamera) HalveRotation(camera, scene, 2);
        else if (FocusFrame && ShiftLatch && PivotFrame) {
            HalveRotation(PivotFrame.get(), scene, 1.1f);
            camera->LookAt(PivotFrame.get(), scene, rm::Constraint::Z);
        }
    }
    if (FlyToActive && FlyToTarget) FlyStep(camera, scene);
}
