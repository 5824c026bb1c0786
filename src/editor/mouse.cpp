// Mouse drags and the keys that steer them: left drags turn, right drags move; the cursor
// is pinned to the screen's centre so each message carries a fresh offset. Keyboard
// flight of the camera, resizing with the numeric pad, and the camera's per-tick work.
#include <cmath>
#include <cstring>
#include <string>
#include "anim/anim.h"
#include "app/display.h"
#include "app/process.h"
#include "editor/editor.h"
#include "render/render.h"
#include "saver/saver.h"
#include "scene/scene.h"

// Runs the editor's mouse drags and manipulation keys. A button press picks what lies under the
// cursor, hides the cursor and starts a 10 ms timer that keeps pinning it to the screen's centre,
// so each move message's offset from DragCentre is the amount of that step. Left drags turn and
// right drags move. The first motion of a drag only records an undo step (DragState 1 becomes 3,
// or 2 becomes 4). Releases stop the timer, return the cursor near the click and give the working
// selection back to the pick. CameraTick damps spins, orbits the pivot and steps a fly-to.
uint32_t DragTimer = 0;
ui::Cursor SavedCursor = ui::Cursor::Arrow;
int LeftDragActive = 0;
int RightDragActive = 0;
MouseModeKind MouseMode = MouseModeNormal;
int ShiftLatch = 0;
int SpinActive = 0;
int FlyToActive = 0;
float MotionScale = 1.0f;
ScreenPoint DragCentre;
ScreenPoint ClickPoint;
rm::Ref<rm::Frame> DraggedFrame;
rm::Ref<rm::Frame> PivotFrame;
rm::Ref<rm::Frame> CompassFrame;

// Yields 0 when either side is zero, so SafeRatio(5, 0) gives 0, not infinity.
float SafeRatio(float a, float b) { return a != 0 && b != 0 ? a / b : 0; }

// Both return null while no render context exists, and every caller checks for that.
static rm::Frame* Scene() { return TheRenderContext ? TheRenderContext->scene.get() : nullptr; }
static rm::Frame* Camera() { return TheRenderContext ? TheRenderContext->camera.get() : nullptr; }

// Grid and axis frames can be picked but are never worked on; callers clear the working selection
// when it lands on them.
static bool IsGridFrame(const rm::Frame* f) { return f && (f == GridFrame.get() || f == AxisFrame.get()); }

// The pick itself stays, so AfterRelease can bring it back.
static void ClearWorkingSelection() {
    SelectedFrame.reset();
    SelectedVisual.reset();
}

// 1 when the selection is a placed object that keeps facing the camera.
static int SelectionFacesCamera() {
    // Object slots start at 1; anything below means the frame is not a placed object.
    const int s = ObjectSlotOfFrame(SelectedFrame.get());
    return s >= 1 && ObjectParams[s].LookAtCamera == 1.0f;
}

// Used before choosers and dialogs as well as on a lost drag. The timer is killed before its id is
// zeroed, and LeftDragStep drops motions once DragTimer is 0.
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

// While a drag runs and the window is active the cursor stays on the screen's centre;
// otherwise the drag is over.
void DragTimerTick(uint32_t, uint32_t) {
    // When the window loses activation, the next tick ends the drag instead of holding the cursor.
    if ((LeftDragActive || RightDragActive) && ui::GetActiveWindow() == MainWindow) {
        ui::SetCursorPos(ui::ScreenWidth() / 2, ui::ScreenHeight() / 2);
        return;
    }
    EndDrag();
}

// The centre in client coordinates. With an 800x600 screen and ClientTopOffset 20 this gives (400,
// 280), and PinCursor puts the cursor at screen (400, 300).
static void ComputeDragCentre() {
    DragCentre.x = ui::ScreenWidth() / 2;
    DragCentre.y = ui::ScreenHeight() / 2 - ClientTopOffset;
}

static void PinCursor() { ui::SetCursorPos(DragCentre.x, DragCentre.y + ClientTopOffset); }

// What both presses share; left is 1 for the left button.
static void ButtonDown(ui::Window window, intptr_t lparam, int left) {
    const int x = ui::PointX(lparam);
    // Subtracting the transform bar's height turns the window point into a viewport point for the
    // pick.
    const int y = ui::PointY(lparam) - TransformBarHeight;
    ComputeDragCentre();
    if (left) LeftDragActive = 1;
    // A press while the other button drags finds the cursor hidden already: the shape to
    // give back at the end is the one saved by the first press.
    const ui::Cursor shape = ui::SetCursor(ui::Cursor::None);
    if (shape != ui::Cursor::None) SavedCursor = shape;
    // The old timer is killed first so only one drag timer ever runs.
    ui::KillTimer(DragTimer);
    DragTimer = ui::SetTimer(10, DragTimerTick);
    ClickPoint = ScreenPoint{x, y};
    PickAt(TheRenderContext ? TheRenderContext->viewport.get() : nullptr, x, y);
    SelectedFrame = PickedFrame;
    SelectedVisual = PickedVisual;
    SelectionHeld = 0;
    // A hit inside an object works on the whole object.
    if (SelectedFrame && ObjectSlotOfFrame(SelectedFrame.get()) < 1 && LightSlotOfFrame(SelectedFrame.get()) < 0) {
        SelectedFrame = rm::Ref<rm::Frame>(SelectedFrame->GetParent());
        if (ObjectSlotOfFrame(SelectedFrame.get()) >= 1) {
            DraggedFrame = SelectedFrame;
            SelectionHeld = 1;
        }
    }
    // Checked after the parent step, since the parent can also be a grid frame.
    if (IsGridFrame(SelectedFrame.get())) ClearWorkingSelection();
    if (left) {
        // Marks the press so that the first motion records an undo step.
        DragState = 1;
    } else {
        DragState = 2;
        RightDragActive = 1;
    }
    // Capture keeps mouse messages coming while the cursor is pinned.
    ui::SetCapture(window);
    CheckLookAtMenu(SelectionFacesCamera());
}

void LeftButtonDown(ui::Window window, uintptr_t, intptr_t lparam) {
    if (PackageMode) {
        // A saver host ends a hack drawn into its window with a signal, not a click.
        if (!HostedSaver) QuitWithPassword();
        return;
    }
    // A left press is refused during a right drag. A right press during a left drag is not refused
    // and switches DragState to 2.
    if (RightDragActive) return;
    ButtonDown(window, lparam, 1);
}

void RightButtonDown(ui::Window window, uintptr_t, intptr_t lparam) {
    if (PackageMode) {
        // A saver host ends a hack drawn into its window with a signal, not a click.
        if (!HostedSaver) QuitWithPassword();
        return;
    }
    ButtonDown(window, lparam, 0);
}

// Turning: the selection, the camera in place (Ctrl) or the camera around the selection
// (after Shift).
static void LeftDragStep(int x, int y) {
    rm::Frame* camera = Camera();
    rm::Frame* scene = Scene();
    // A zero timer means the drag has already ended, so late motions are ignored.
    if (DragTimer == 0 || !camera || !scene) return;
    const bool on_camera = SelectedFrame.get() == camera || SelectedFrame == CompassFrame || MouseMode == MouseModeCamera;
    // The camera turns the other way round, so the scene follows the hand.
    const float dx = on_camera ? float(-(x - DragCentre.x) - 1) : float((x - DragCentre.x) + 1);
    const float dy = float(y - DragCentre.y);
    // The compass and Ctrl mode both redirect the turn to the camera; orbiting with Shift
    // redirects it to the pivot.
    if ((SelectedFrame == CompassFrame || MouseMode == MouseModeCamera) && SelectedFrame.get() != camera)
        SelectedFrame = TheRenderContext->camera;
    if (MouseMode == MouseModeOrbit && ShiftLatch == 1) SelectedFrame = PivotFrame;
    rm::Frame* t = SelectedFrame.get();
    // The angle is r/q, which stays below 1. For r = 6, q is about 300.06 and the angle is about
    // 0.02.
    const float r = std::sqrt(dx * dx + dy * dy);
    const float q = std::sqrt(300.0f * 300.0f + r * r);
    DraggedFrame = SelectedFrame;
    if (r == 0 || q == 0) return;

    // The first motion only records where the object stood.
    if (ObjectSlotOfFrame(t) >= 1 && DragState == 1) {
        rm::Vector d, u;
        t->GetOrientation(scene, d, u);
        DragState = 3;
        PendingUndo.Vec1[0] = d.x, PendingUndo.Vec1[1] = d.y, PendingUndo.Vec1[2] = d.z;
        PendingUndo.Vec2[0] = u.x, PendingUndo.Vec2[1] = u.y, PendingUndo.Vec2[2] = u.z;
        PushUndoStep(1, t);
        PinCursor();
        return;
    }

    rm::Frame* pivot = PivotFrame.get();
    // The rotation is about an axis in the screen plane, at right angles to the hand's motion. It
    // keeps acting: CameraTick halves it while SpinActive is set, and LeftButtonUp zeroes it.
    if (t != camera && t != pivot) {
        SpinActive = 1;
        FocusFrame = SelectedFrame;
        t->SetRotation(camera, SafeRatio(dy, r), SafeRatio(-dx, r), 0, SafeRatio(r, q));
        SetKeyBarStatus("Rotating object");
        if (Recording == 1) AddKeyForFrame(t);
        return;
    }
    // The camera or pivot turns only in the main view; other views just report the move.
    if (CurrentView == 1) {
        // Pitch about the frame's own x axis, yaw about the scene's vertical; the frame
        // is then stood upright again so it never rolls.
        t->SetRotation(t, SafeRatio(dy, r), 0, 0, SafeRatio(r, q));
        rm::Vector a;
        float angle = 0;
        t->GetRotation(scene, a, angle);
        // The pivot gets half the angle, so an orbit turns more slowly than looking around.
        t->SetRotation(scene, a.x, SafeRatio(-dx, r), a.z, t == pivot ? angle / 2 : angle);
        rm::Vector d, u;
        t->GetOrientation(scene, d, u);
        // Setting the up vector to +y removes any roll that the two turns left behind.
        t->SetOrientation(scene, d.x, d.y, d.z, 0, 1, 0);
        SetKeyBarStatus(t == pivot ? "Rotating camera around the object" : "Camera look around");
    }
    CameraMoved();
    if (Recording == 1) AddKeyForFrame(SelectedFrame.get());
}

// Moving: the selection in the screen plane or the horizontal plane, or the camera.
static void RightDragStep(int x, int y) {
    rm::Frame* camera = Camera();
    rm::Frame* scene = Scene();
    if (PackageMode || SelectedFrame == CompassFrame || !camera || !scene) return;
    // The integer halving happens before the conversion to float: an offset of 5 gives 2, and -5
    // gives -2.
    float dx = float((x - DragCentre.x) / 2);
    float dy = float((y - DragCentre.y) / 2);
    ComputeDragCentre();
    rm::Vector p0;
    if (SelectedFrame) p0 = SelectedFrame->GetPosition(scene);
    // In normal mode the first motion only stores the scene position as a kind 2 undo step.
    if (MouseMode == MouseModeNormal && DragState == 2) {
        DragState = 4;
        PendingUndo.Vec1[0] = p0.x, PendingUndo.Vec1[1] = p0.y, PendingUndo.Vec1[2] = p0.z;
        PushUndoStep(2, SelectedFrame.get());
        PinCursor();
        return;
    }
    // A right drag ends orbiting, so further steps move the selection.
    if (MouseMode == MouseModeOrbit) MouseMode = MouseModeNormal;

    if (MouseMode == MouseModeNormal && SelectedFrame && SelectedFrame != PivotFrame) {
        rm::Frame* s = SelectedFrame.get();
        dx *= MotionScale;
        dy *= MotionScale;
        const rm::Vector ps = s->GetPosition(scene);
        const rm::Vector pc = s->GetPosition(camera);
        if (ShiftLatch == 0) {
            // Moves in camera space, with screen y flipped. A 60-pixel offset gives dx 30, which
            // is one unit at MotionScale 1.
            s->SetPosition(camera, pc.x + dx / 30, pc.y - dy / 30, pc.z);
            SetKeyBarStatus("Moving Object Along XY axis");
        } else {
            // With Shift, vertical motion goes along the camera's depth. The old scene height ps.y
            // is then put back, so the object slides on the horizontal plane.
            s->SetPosition(camera, pc.x + dx / 30, pc.y, pc.z - dy / 30);
            const rm::Vector p = s->GetPosition(scene);
            // Caps Lock toggled on (and not held) keeps the camera's frame of reference.
            if (ui::IsCapsLockOn() && !ui::IsKeyDown(ui::KeyCapsLock)) {
                SetKeyBarStatus("Moving object along ZX axis relative to camera");
            } else {
                s->SetPosition(scene, p.x, ps.y, p.z);
                SetKeyBarStatus("Moving object along ZX axis");
            }
        }
        if (Recording == 1) AddKeyForFrame(s);
        DraggedFrame = SelectedFrame;
    }
    if (MouseMode == MouseModeCamera) {
        dx *= MotionScale;
        dy *= MotionScale;
        if (ShiftLatch == 0) {
            // In Ctrl mode the camera moves in its own axes at dx/20 per step.
            camera->SetPosition(camera, dx / 20, -dy / 20, 0);
            SetKeyBarStatus("Moving Camera Along ZY - axis");
        } else {
            camera->SetPosition(camera, dx / 20, 0, -dy / 20);
            SetKeyBarStatus("Moving Camera Along ZX - axis");
        }
        CameraMoved();
    }
}

void MouseMove(ui::Window, uintptr_t wparam, intptr_t lparam) {
    if (IsGridFrame(SelectedFrame.get())) ClearWorkingSelection();
    const int x = ui::PointX(lparam), y = ui::PointY(lparam);
    // A drag needs something selected, or Ctrl mode to move the camera.
    const bool target = SelectedFrame || MouseMode == MouseModeCamera;
    // With both buttons held only the left step runs.
    if (wparam & ui::MouseLeft) {
        if (LeftDragActive && target) LeftDragStep(x, y);
    } else if (wparam & ui::MouseRight) {
        if (RightDragActive && target) RightDragStep(x, y);
    }
}

// The cursor comes back one pixel right of where the drag began.
static void GiveCursorBack() {
    // ClickPoint.y had the bar's height taken off, so it is added back here.
    const int h = TransformBarWindow ? ui::GetWindowRect(TransformBarWindow).Height() : 0;
    ui::SetCursorPos(ClickPoint.x + 1, ClickPoint.y + ClientTopOffset + h);
    ui::SetCursor(SavedCursor);
}

// What both releases end with.
static void AfterRelease() {
    ShowSelectionStatus();
    CheckLookAtMenu(SelectionFacesCamera());
    SelectedFrame = PickedFrame;
    SelectedVisual = PickedVisual;
    CheckAlignMenu();
    CameraMoved();
}

// What ending either drag does alike; state tells which one ended.
static void StopDragging(int state) {
    // DragState 5 or 6 leaves the state at neither 1 nor 2, so no undo step is recorded until the
    // next press.
    DraggedFrame.reset();
    DragState = state;
    ui::KillTimer(DragTimer);
    DragTimer = 0;
    GiveCursorBack();
}

void LeftButtonUp(ui::Window, uintptr_t, intptr_t) {
    // A left release during a right drag is ignored, matching the press rule.
    if (PackageMode || RightDragActive) return;
    SpinActive = 0;
    ui::ReleaseCapture();
    LeftDragActive = 0;
    StopDragging(5);
    if (SelectedFrame && Recording == 1) AddKeyForFrame(SelectedFrame.get());
    // Zeroes the continuing spins of camera and selection so nothing keeps turning after release.
    if (rm::Frame* scene = Scene()) {
        if (rm::Frame* camera = Camera()) camera->SetRotation(scene, 0, 0, 0, 0);
        if (SelectedFrame) SelectedFrame->SetRotation(scene, 0, 0, 0, 0);
    }
    FlyToActive = 0;
    // The working selection returns to the pick, which may differ from the parent, camera or pivot
    // that was turned.
    AfterRelease();
}

void RightButtonUp(ui::Window, uintptr_t, intptr_t) {
    if (PackageMode) return;
    RightDragActive = 0;
    StopDragging(6);
    if (IsGridFrame(SelectedFrame.get())) ClearWorkingSelection();
    ui::ReleaseCapture();
    if (SelectedFrame && Recording == 1) AddKeyForFrame(SelectedFrame.get());
    FlyToActive = 0;
    AfterRelease();
}

void ShowSelectionStatus() {
    const int s = ObjectSlotOfFrame(SelectedFrame.get());
    if (s > 0) {
        // The file name without directory and extension.
        std::string n(ObjectFileName[s], strnlen(ObjectFileName[s], NAME_LENGTH));
        const size_t slash = n.find_last_of("/\\");
        if (slash != std::string::npos) n.erase(0, slash + 1);
        const size_t dot = n.find_last_of('.');
        if (dot != std::string::npos) n.erase(dot);
        if (n.empty()) {
            SetKeyBarStatus("");
            return;
        }
        if (ObjectParams[s].LookAtCamera == 1.0f) n += " (looking to camera)";
        SetKeyBarStatus(("Selected object : " + n).c_str());
        return;
    }
    const int l = LightSlotOfFrame(SelectedFrame.get());
    if (l > -1 && l < SLOT_ROWS) {
        static const char* const kinds[] = {"'Directional' light", "'Parellel point' light", "'Point' light",
                                            "'Spot' light"};
        // The label's first character, '1' to '4', picks the kind; any other character shows an
        // empty status.
        const int k = LightLabel[l][0] - '1';
        SetKeyBarStatus(k >= 0 && k <= 3 ? (std::string("Selected ") + kinds[k]).c_str() : "");
        return;
    }
    SetKeyBarStatus("");
}

// ---- keys ---------------------------------------------------------------------------------

static bool IsFlightKey(int key) {
    // Arrows and numeric pad 0 and 5 move the camera; the other pad digits turn it.
    return key == ui::KeyUp || key == ui::KeyDown || key == ui::KeyLeft || key == ui::KeyRight ||
           key == ui::KeyNumpad0 || key == ui::KeyNumpad0 + 5;
}

static bool IsTurningKey(int key) {
    return key >= ui::KeyNumpad0 + 1 && key <= ui::KeyNumpad9 && key != ui::KeyNumpad0 + 5;
}

// Shift: orbiting turns the camera around the selection's origin without moving it now.
static void ShiftDown() {
    // CameraTick clears the latch once Shift is no longer held.
    ShiftLatch = 1;
    if (MouseMode == MouseModeCamera) return;
    rm::Frame* scene = Scene();
    rm::Frame* camera = Camera();
    if (scene && camera && PivotFrame) {
        // The pivot carries the camera, so moving the pivot to the selection's origin would drag
        // the camera along. Its old scene position is therefore restored.
        const rm::Vector c = camera->GetPosition(scene);
        PivotFrame->SetPosition(SelectedFrame ? SelectedFrame.get() : scene, 0, 0, 0);
        camera->SetPosition(scene, c.x, c.y, c.z);
    }
    MouseMode = MouseModeOrbit;
}

static void FlightKeyDown(int key) {
    rm::Frame* scene = Scene();
    rm::Frame* camera = Camera();
    if (!scene || !camera) return;
    FlyToActive = 0;
    rm::Vector d, u;
    camera->GetOrientation(scene, d, u);
    const rm::Vector right = rm::CrossProduct(u, d);
    // The speed is MotionScale, plus 4 with Shift. Key '2' (0.7) with Shift gives 4.7.
    const float s = 4.0f * float(ShiftLatch) + MotionScale;
    switch (key) {
    // Up and Down travel along the camera's up vector.
    case ui::KeyUp: camera->SetVelocity(scene, s * u.x, s * u.y, s * u.z, false); break;
    case ui::KeyDown: camera->SetVelocity(scene, -s * u.x, -s * u.y, -s * u.z, false); break;
    case ui::KeyRight: camera->SetVelocity(scene, s * right.x, s * right.y, s * right.z, false); break;
    case ui::KeyLeft: camera->SetVelocity(scene, -s * right.x, -s * right.y, -s * right.z, false); break;
    case ui::KeyNumpad0 + 5:
    case ui::KeyNumpad0:
        camera->SetVelocity(scene, 0, 0, 0, false);
        CameraMoved();
        // Pad 0 moves backward and pad 5 forward along the camera's depth, after any scene
        // velocity is cleared.
        camera->SetVelocity(camera, 0, 0, key == ui::KeyNumpad0 ? -s : s, false);
        break;
    // The decimal key stands the camera upright without changing where it looks.
    case ui::KeyDecimal: camera->SetOrientation(scene, d.x, d.y, d.z, 0, 1, 0); break;
    default:
        // Turning only in the main camera view.
        if (CurrentView > 4) return;
        switch (key - ui::KeyNumpad0) {
        // Pad 6 and 4 turn about the scene's vertical, 3 and 1 about the camera's, 8 and 2 pitch,
        // and 7 and 9 roll. Each rotation keeps acting until the key comes up.
        case 6: camera->SetRotation(scene, 0, 0.01f, 0, 0.05f); break;
        case 4: camera->SetRotation(scene, 0, 0.01f, 0, -0.05f); break;
        case 3: camera->SetRotation(camera, 0, 0.01f, 0, 0.05f); break;
        case 1: camera->SetRotation(camera, 0, 0.01f, 0, -0.05f); break;
        case 8: camera->SetRotation(camera, 0.01f, 0, 0, -0.05f); break;
        case 2: camera->SetRotation(camera, 0.01f, 0, 0, 0.05f); break;
        case 7: camera->SetRotation(camera, 0, 0, 1, 0.05f); break;
        case 9: camera->SetRotation(camera, 0, 0, 1, -0.05f); break;
        default: return;
        }
        break;
    }
    CameraMoved();
}

// Numeric pad plus and minus: the selected mesh grows or shrinks by 2%.
static void Resize(float factor, int step) {
    if (IsGridFrame(SelectedFrame.get())) ClearWorkingSelection();
    if (!SelectedVisual) return;
    rm::MeshBuilder* mesh = rm::AsMeshBuilder(SelectedVisual.get());
    if (!mesh) return;
    mesh->Scale(factor, factor, factor);
    const int s = ObjectSlotOfFrame(SelectedFrame.get());
    // Counts the net steps: two presses of plus and one of minus leave +1. The scale itself is not
    // exact, since 1.02 × 0.98 = 0.9996.
    if (s >= 1) ObjectSizeSteps[s] += float(step);
    // Selecting again rebuilds the outline at the new size.
    SelectVisual(SelectedVisual.get(), SelectedFrame.get());
}

int ManipulationKeyDown(int key) {
    static const float scales[] = {0.2f, 0.7f, 2, 7, 12, 27};
    if (key >= '1' && key <= '6') {
        MotionScale = scales[key - '1'];
        return 1;
    }
    if (key == ui::KeyControl) {
        MouseMode = MouseModeCamera;
        return 1;
    }
    if (key == ui::KeyShift) {
        ShiftDown();
        return 1;
    }
    const bool flight = IsFlightKey(key) || IsTurningKey(key) || key == ui::KeyDecimal;
    const bool resize = key == ui::KeyAdd || key == ui::KeySubtract;
    if (!flight && !resize) return 0;
    // In a package these keys are taken but do nothing.
    if (PackageMode) return 1;
    if (flight) FlightKeyDown(key);
    else if (key == ui::KeyAdd) Resize(1.02f, 1);
    else Resize(0.98f, -1);
    return 1;
}

int ManipulationKeyUp(int key) {
    rm::Frame* scene = Scene();
    rm::Frame* camera = Camera();
    if (key == ui::KeyControl) {
        MouseMode = MouseModeNormal;
        return 1;
    }
    if (key == ui::KeyShift) {
        // Stops the pivot's spin; MouseMode stays Orbit until Ctrl or a right drag resets it.
        if (PivotFrame && scene) PivotFrame->SetRotation(scene, 0, 0, 0, 0);
        return 1;
    }
    if (!IsFlightKey(key) && !IsTurningKey(key)) return 0;
    if (PackageMode || !scene || !camera) return 1;
    if (IsFlightKey(key)) camera->SetVelocity(scene, 0, 0, 0, false);
    else camera->SetRotation(scene, 0, 0, 0, 0);
    CameraMoved();
    return 1;
}

// ---- per-tick camera work ---------------------------------------------------------------------

void CompassTick(rm::Frame* frame, void*, float) {
    // The compass faces +z with +y up in scene space, whatever the camera does.
    if (TheRenderContext && TheRenderContext->scene)
        frame->SetOrientation(TheRenderContext->scene.get(), 0, 0, 1, 0, 1, 0);
}

// Dividing the angle every tick makes a spin fade geometrically: with divisor 2, 0.04 becomes
// 0.02, then 0.01.
static void HalveRotation(rm::Frame* f, rm::Frame* scene, float divisor) {
    rm::Vector axis;
    float angle = 0;
    f->GetRotation(scene, axis, angle);
    f->SetRotation(scene, axis.x, axis.y, axis.z, angle / divisor);
}

// Compares values truncated to hundredths: 0.1234 and 0.1299 match, and so do -0.005 and 0.005.
static bool SameHundredths(float a, float b) { return std::trunc(100 * a) == std::trunc(100 * b); }

static void FlyStep(rm::Frame* camera, rm::Frame* scene) {
    rm::Vector p = camera->GetPosition(FlyToTarget.get());
    const float d = rm::Modulus(p);
    // Keeps the distance to the target between 14 and 16. At 32 the camera moves to about 31.04 on
    // the next tick.
    if (d > 16) camera->SetPosition(FlyToTarget.get(), p.x / 1.031f, p.y / 1.031f, p.z / 1.031f);
    else if (d < 14) camera->SetPosition(FlyToTarget.get(), p.x * 1.031f, p.y * 1.031f, p.z * 1.031f);
    rm::Vector d0, u0, d1, u1;
    camera->GetOrientation(scene, d0, u0);
    camera->LookAt(FlyToTarget.get(), scene, rm::Constraint::Z);
    camera->GetOrientation(scene, d1, u1);
    // Blends mostly the old direction with a little of the look-at direction, and nudges the up
    // vector toward +y.
    camera->SetOrientation(scene, (5 * d0.x + d1.x / 5) / 2.1f, (5 * d0.y + d1.y / 5) / 2.1f,
                           (5 * d0.z + d1.z / 5) / 2.1f, u0.x / 1.0001f, (u0.y + 1) / 1.001f, u0.z / 1.1f);
    // The flight ends once the camera is in the band and its direction is steady to the hundredth.
    if (d > 14 && d < 16 && SameHundredths(d0.x, d1.x) && SameHundredths(d0.y, d1.y) && SameHundredths(d0.z, d1.z)) {
        FlyToActive = 0;
        camera->SetVelocity(scene, 0, 0, 0, false);
        camera->SetRotation(scene, 0, 1, 0, 0);
        CameraMoved();
    }
}

void CameraTick(rm::Frame* camera, void*, float) {
    // ShiftLatch stays set only while Shift is physically down.
    if (!ui::IsKeyDown(ui::KeyShift)) ShiftLatch = 0;
    if (CurrentView != 1 || !TheRenderContext) return;
    rm::Frame* scene = TheRenderContext->scene.get();
    if (SpinActive && FocusFrame) HalveRotation(FocusFrame.get(), scene, 2);
    if (LeftDragActive) {
        if (MouseMode == MouseModeCamera) HalveRotation(camera, scene, 2);
        else if (FocusFrame && ShiftLatch && PivotFrame) {
            // The orbit's spin fades by 1.1 per tick, and the camera is re-aimed at the pivot each
            // tick.
            HalveRotation(PivotFrame.get(), scene, 1.1f);
            camera->LookAt(PivotFrame.get(), scene, rm::Constraint::Z);
        }
    }
    if (FlyToActive && FlyToTarget) FlyStep(camera, scene);
}
