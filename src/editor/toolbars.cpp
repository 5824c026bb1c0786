// The two tool bars: the key bar along the bottom of the main window and the transform
// bar along its top. Both hand what they do to the main window and give it the keyboard
// back, so the view keeps getting the keys.
#include "editor/editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include "anim/anim.h"
#include "app/display.h"
#include "app/helpers.h"
#include "app/process.h"
#include "platform/display/display.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

int TransformBarShown = 0;
char KeyBarStatus[128] = "";
float LastShownPosition[3] = {0, 0, 0};

void SetKeyBarStatus(const char* text) {
    std::snprintf(KeyBarStatus, sizeof KeyBarStatus, "%s", text);
    if (KeyBarWindow) ui::SetDlgItemText(KeyBarWindow, IDC_KEYBAR_STATUS, KeyBarStatus);
}

// ---- the key bar -----------------------------------------------------------------------------

// "%.0d" prints nothing for 0, so a zero is written out.
static void ShowCount(int id, int value) {
    char text[16];
    if (value <= 0) std::snprintf(text, sizeof text, "0");
    else std::snprintf(text, sizeof text, "%.0d", value);
    ui::SetDlgItemText(KeyBarWindow, id, text);
}

void UpdateKeyBar(int key) {
    if (!KeyBarWindow) return;
    ShowCount(IDC_KEYBAR_KEY, key);
    ShowCount(IDC_KEYBAR_MAX, NumberOfKeys);
    ShowCount(IDC_KEYBAR_LAST, LastKey - 2);
    if (PackageMode == 0) {
        ui::Window scroll = ui::GetDlgItem(KeyBarWindow, IDC_KEYBAR_SCROLL);
        ui::SetScrollRange(scroll, 0, NumberOfKeys);
        ui::SetScrollPos(scroll, key);
    }
}

void UpdateKeyBarChecks() {
    if (!KeyBarWindow) return;
    ui::CheckDlgButton(KeyBarWindow, IDC_KEYBAR_RECORD, Recording == 1);
    ui::CheckDlgButton(KeyBarWindow, IDC_KEYBAR_CAMERA, AnimateCamera == 1);
}

void UpdatePlayButton(int playing) {
    if (KeyBarWindow) ui::SetDlgItemText(KeyBarWindow, 40016, playing ? "Stop" : "Play");
}

static void MoveControl(ui::Window bar, int id, int left, int top, int width, int height) {
    if (ui::Window c = ui::GetDlgItem(bar, id)) ui::SetWindowRect(c, {left, top, left + width, top + height});
}

// Along the bottom edge of the main window over its full width; the status line and the
// scroll bar reach to 10 pixels short of its right edge.
static void PlaceKeyBar(ui::Window bar) {
    const ui::Rect r = ui::GetWindowRect(bar), m = ui::GetWindowRect(MainWindow);
    ui::SetWindowRect(bar, {0, m.bottom - r.Height(), m.right, m.bottom});
    ui::SetTopmost(bar, true);
    ui::ShowWindow(bar, true);
    const ui::Rect r2 = ui::GetWindowRect(bar);
    const ui::Rect s = ui::GetWindowRect(ui::GetDlgItem(bar, IDC_KEYBAR_SCROLL));
    MoveControl(bar, IDC_KEYBAR_SCROLL, s.left, m.bottom - 20, m.right - s.left - 10, 14);
    const ui::Rect t = ui::GetWindowRect(ui::GetDlgItem(bar, IDC_KEYBAR_STATUS));
    MoveControl(bar, IDC_KEYBAR_STATUS, t.left, r2.top, m.right - t.left - 10, 18);
}

static void CheckMovieMenu(uint32_t command, bool checked) {
    if (ui::Menu menu = ui::GetMenu(MainWindow)) ui::CheckMenuItem(menu, command, checked);
}

intptr_t KeyBarProc(ui::Window bar, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    switch (kind) {
    case ui::MsgPrivate666:
        ui::EndDialog(bar, 1);
        return 1;
    case ui::MsgDestroy:
        if (KeyBarWindow == bar) KeyBarWindow = 0;
        return 0;
    case ui::MsgInitDialog:
        AnimateCamera = 1;
        PlaceKeyBar(bar);
        ui::CheckDlgButton(bar, IDC_KEYBAR_CAMERA, true);
        ui::SetActiveWindow(MainWindow);
        return 1;
    case ui::MsgHScroll: {
        if (PackageMode == 1) return 0;
        const int code = ui::LowWord(wparam);
        // The arrows and the page areas step one key; dragging the thumb does nothing.
        if (code == ui::ScrollLineUp || code == ui::ScrollPageUp)
            MainWindowProc(MainWindow, ui::MsgCommand, 40012, lparam);
        else if (code == ui::ScrollLineDown || code == ui::ScrollPageDown)
            MainWindowProc(MainWindow, ui::MsgCommand, 40011, lparam);
        ui::SetActiveWindow(MainWindow);
        return 0;
    }
    case ui::MsgKeyDown:
        MainWindowProc(MainWindow, ui::MsgKeyDown, uintptr_t(ui::LowWord(wparam)), lparam);
        ui::SetActiveWindow(MainWindow);
        return 0;
    case ui::MsgCommand: {
        const int id = ui::LowWord(wparam);
        if (id == IDC_KEYBAR_CAMERA) {
            AnimateCamera = 1 - AnimateCamera;
            CheckMovieMenu(40109, AnimateCamera == 1);
            UpdateKeyBarChecks();
            ui::SetActiveWindow(MainWindow);
            return 1;
        }
        if (id == IDC_KEYBAR_RECORD) {
            Recording = Recording == 1 ? 0 : 1;
            UpdateKeyBarChecks();
            ui::SetActiveWindow(MainWindow);
            return 1;
        }
        // A button acts only when the bar itself is active (the click made it so); a
        // command reaching it while the view has the keyboard is dropped.
        if (ui::GetActiveWindow() == bar) {
            MainWindowProc(MainWindow, ui::MsgCommand, uintptr_t(id), lparam);
            ui::SetActiveWindow(MainWindow);
            return 1;
        }
        ui::SetActiveWindow(MainWindow);
        return 0;
    }
    case ui::MsgMouseMove:
    case ui::MsgLButtonDown:
    case ui::MsgRButtonDown:
        ui::SetActiveWindow(MainWindow);
        return 0;
    default:
        return 0;
    }
}

// ---- the transform bar -----------------------------------------------------------------------

static rm::Frame* SceneRoot() { return TheRenderContext ? TheRenderContext->scene.get() : nullptr; }

static void ShowNumber(ui::Window bar, int id, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    ui::SetDlgItemText(bar, id, text);
}

static void ShowMoveTo(ui::Window bar, rm::Vector p) {
    ShowNumber(bar, IDC_TRANSFORM_MOVE_TO, p.x);
    ShowNumber(bar, IDC_TRANSFORM_MOVE_TO + 1, p.y);
    ShowNumber(bar, IDC_TRANSFORM_MOVE_TO + 2, p.z);
}

// Zeros in the size, turn and step boxes; the focus object's position in Move To.
static void ResetTransformFields(ui::Window bar) {
    ShowNumber(bar, IDC_TRANSFORM_SCALE, 0);
    for (int i = 0; i < 3; ++i) {
        ShowNumber(bar, IDC_TRANSFORM_ROTATE + i, 0);
        ShowNumber(bar, IDC_TRANSFORM_MOVE + i, 0);
    }
    if (FocusFrame) ShowMoveTo(bar, FocusFrame->GetPosition(SceneRoot()));
}

static void CloseTransformBar(ui::Window bar) {
    TransformBarWindow = 0;
    TransformBarShown = 0;
    ui::EndDialog(bar, 1);
}

// A box read as the program always has: at most 15 characters, anything not a number is 0.
static float ReadBox(ui::Window bar, int id) {
    std::string text = ui::GetDlgItemText(bar, id).substr(0, 15);
    return float(std::atof(text.c_str()));
}

// Beyond a thousand steps either way the mesh is lost to overflow or to a point, and
// a typed 1e9 would keep the editor busy for hours.
constexpr float kMostScaleSteps = 1000;

// Scale v grows the mesh by 2 % per 0.02 above 1 and shrinks it by 2 % per 0.02 below.
static void ScaleFocusMesh(float v) {
    rm::MeshBuilder* mesh = FocusVisual;
    if (!mesh) return;
    const float s = std::clamp(v / 0.02f, 50 - kMostScaleSteps, 50 + kMostScaleSteps);
    const int slot = ObjectSlotOfFrame(FocusFrame.get());
    const bool counted = slot >= 1;
    if (s < 50) {
        for (int n = 0; float(n) < 50 - s; ++n) {
            mesh->Scale(0.98f, 0.98f, 0.98f);
            if (counted) ObjectSizeSteps[slot] -= 1;
        }
    } else if (s > 50) {
        for (int n = 50; float(n) < s; ++n) {
            mesh->Scale(1.02f, 1.02f, 1.02f);
            if (counted) ObjectSizeSteps[slot] += 1;
        }
    }
}

static void ApplyTransform(ui::Window bar) {
    if (!FocusFrame) {
        EditorWarning(1);
        return;
    }
    rm::Frame* f = FocusFrame.get();
    float move[3], to[3], turn[3];
    for (int i = 0; i < 3; ++i) {
        move[i] = ReadBox(bar, IDC_TRANSFORM_MOVE + i);
        to[i] = ReadBox(bar, IDC_TRANSFORM_MOVE_TO + i);
        turn[i] = ReadBox(bar, IDC_TRANSFORM_ROTATE + i);
    }
    const float scale = ReadBox(bar, IDC_TRANSFORM_SCALE);

    f->SetPosition(SceneRoot(), to[0], to[1], to[2]);
    // The sums decide, as they always have: X 10 with Y -10 does nothing.
    if (move[0] + move[1] + move[2] != 0) f->SetPosition(f, move[0], move[1], move[2]);
    if (turn[0] + turn[1] + turn[2] != 0) {
        constexpr float kRadians = 2 * 3.14f / 360;
        f->AddRotation(rm::Combine::Before, 1, 0, 0, -turn[1] * kRadians);
        f->AddRotation(rm::Combine::Before, 0, 1, 0, -turn[0] * kRadians);
        f->AddRotation(rm::Combine::Before, 0, 0, 1, -turn[2] * kRadians);
    }
    if (scale != 0) ScaleFocusMesh(scale);

    ShowMoveTo(bar, f->GetPosition(SceneRoot()));
    RenderFrame();
}

intptr_t TransformBarProc(ui::Window bar, uint32_t kind, uintptr_t wparam, intptr_t lparam) {
    switch (kind) {
    case ui::MsgInitDialog: {
        ResetTransformFields(bar);
        const ui::Rect r = ui::GetWindowRect(bar);
        ui::SetWindowRect(bar, {r.left, ClientTopOffset, r.left + 1024, ClientTopOffset + r.Height()});
        ui::SetTopmost(bar, true);
        ui::ShowWindow(bar, true);
        return 1;
    }
    case ui::MsgKeyDown:
        // Keys typed outside its boxes belong to the view.
        MainWindowProc(MainWindow, ui::MsgKeyDown, uintptr_t(ui::LowWord(wparam)), lparam);
        ui::SetActiveWindow(MainWindow);
        return 0;
    case ui::MsgDestroy:
        if (TransformBarWindow == bar) {
            TransformBarWindow = 0;
            TransformBarShown = 0;
        }
        return 0;
    case ui::MsgCommand:
        switch (ui::LowWord(wparam)) {
        case IDC_TRANSFORM_CLEAR:
            ResetTransformFields(bar);
            if (!FocusFrame) ShowMoveTo(bar, {0, 0, 0});
            break;
        case ui::IdCancel:
            CloseTransformBar(bar);
            break;
        case IDC_TRANSFORM_UPDATE:
            ApplyTransform(bar);
            break;
        default:
            return 0;
        }
        if (ui::IsWindow(MainWindow)) ui::SetActiveWindow(MainWindow);
        return 1;
    default:
        return 0;
    }
}

// Add Transf.: opens the transform bar on the selection, or closes it.
int ToolBarCommand(ui::Window, uint32_t command) {
    if (command != 40060) return 0;
    if (TransformBarWindow) {
        ui::SetActiveWindow(MainWindow);
        CloseTransformBar(TransformBarWindow);
        return 1;
    }
    SceneModified = 1;
    dd::FlipToGdiSurface();
    FocusFrame = SelectedFrame;
    FocusVisual = rm::AsMeshBuilder(SelectedVisual.get());
    if (!FocusVisual && FocusFrame) FocusVisual = GetMeshBuilder(FocusFrame.get());
    TransformBarWindow = ui::CreateDialog("165", MainWindow, TransformBarProc);
    TransformBarShown = TransformBarWindow ? 1 : 0;
    if (Recording == 1 && SelectedFrame) AddKeyForFrame(SelectedFrame.get());
    return 1;
}

// Move To follows the focus object while it is dragged or played.
void TransformBarTick(uint32_t, uint32_t) {
    // Playing full screen leaves no room for it: it waits hidden until editing resumes.
    if (TransformBarWindow && ui::IsWindowVisible(TransformBarWindow) != (PlayMode == 0))
        ui::ShowWindow(TransformBarWindow, PlayMode == 0);
    if (PlayMode == 1) return;
    if (TransformBarShown == 1 && FocusFrame) {
        const rm::Vector p = FocusFrame->GetPosition(SceneRoot());
        if (p.x == LastShownPosition[0] && p.y == LastShownPosition[1] && p.z == LastShownPosition[2]) return;
        LastShownPosition[0] = p.x;
        LastShownPosition[1] = p.y;
        LastShownPosition[2] = p.z;
        if (TransformBarWindow) ShowMoveTo(TransformBarWindow, p);
        return;
    }
    if (TransformBarWindow) ShowMoveTo(TransformBarWindow, {0, 0, 0});
}
