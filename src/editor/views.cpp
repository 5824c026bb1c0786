// Camera views: the main camera and the fixed front, top, right and left views.
#include "anim/anim.h"
#include "app/process.h"
#include "editor/editor.h"
#include "render/render.h"
#include "scene/scene.h"

// 1 is the main camera, 5–8 the fixed views, and 9 up the relative views, each 4 above the fixed
// view whose direction it borrows; only views below 9 are stored.
int CurrentView = 1;

// Only these components are set: top view 6 looks down -y with -z up, right view 7 looks along -x,
// and left view 8 along +x.
void ResetViewOrientations() {
    CameraViews[1].DirZ = 1;
    CameraViews[1].UpY = 1;
    CameraViews[5].DirZ = 1;
    CameraViews[5].UpY = 1;
    CameraViews[6].DirY = -1;
    CameraViews[6].UpZ = -1;
    CameraViews[7].DirX = -1;
    CameraViews[7].UpY = 1;
    CameraViews[8].DirX = 1;
    CameraViews[8].UpY = 1;
}

// Each view is put 100 units back along its own direction, so it looks at the origin; view 6 with
// DirY -1 gets PosY 100.
void InitCameraViews() {
    ResetViewOrientations();
    for (int v = 4; v <= 8; ++v) {
        PlacementVectors& r = CameraViews[v];
        r.PosX = -100 * r.DirX;
        r.PosY = -100 * r.DirY;
        r.PosZ = -100 * r.DirZ;
    }
}

// Relative views are not stored, so moving the camera in one leaves CameraViews alone.
void CameraMoved() {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->camera || !rc->scene) return;
    rm::Frame* camera = rc->camera.get();
    if (CurrentView < 9) {
        rm::Vector p = camera->GetPosition(rc->scene.get()), d, u;
        camera->GetOrientation(rc->scene.get(), d, u);
        CameraViews[CurrentView] = PlacementVectors{p.x, p.y, p.z, d.x, d.y, d.z, u.x, u.y, u.z};
    }
    // Target 10 units ahead and up marker 10 units above, in the camera's axes, so SwitchView can
    // aim the camera again with OrientFrame.
    if (CurrentView == 1 && CameraTargetFrame && CameraUpFrame) {
        CameraTargetFrame->SetPosition(camera, 0, 0, 10);
        CameraUpFrame->SetPosition(camera, 0, 10, 0);
    }
    if (Recording == 1) {
        AddCameraKey();
        // Recording keeps LastKey at the furthest key written.
        if (CurrentKey > LastKey) LastKey = CurrentKey;
    }
}

// The view being left is saved before the new one is applied; this order is why ShowView sets
// CurrentView only afterwards.
void SwitchView(int view, RenderContext* context) {
    if (!context || !context->camera || !context->scene) return;
    rm::Frame* camera = context->camera.get();
    rm::Frame* scene = context->scene.get();
    rm::Vector d, u;
    camera->GetOrientation(scene, d, u);
    const rm::Vector p = camera->GetPosition(scene);
    if (CurrentView < 9) {
        PlacementVectors& r = CameraViews[CurrentView];
        r.PosX = p.x, r.PosY = p.y, r.PosZ = p.z;
        // The fixed views keep their direction; only the main camera remembers its own.
        if (CurrentView < 5) {
            r.DirX = d.x, r.DirY = d.y, r.DirZ = d.z;
            r.UpX = u.x, r.UpY = u.y, r.UpZ = u.z;
        }
    }
    if (view < 9) {
        const PlacementVectors& r = CameraViews[view];
        camera->SetOrientation(scene, r.DirX, r.DirY, r.DirZ, r.UpX, r.UpY, r.UpZ);
        camera->SetPosition(scene, r.PosX, r.PosY, r.PosZ);
    } else {
        // Relative views look along the fixed direction taken in the focus object's own
        // axes, from the distance the camera has now; without a focus the scene serves.
        const PlacementVectors& r = CameraViews[view - 4];
        rm::Frame* focus = FocusFrame ? FocusFrame.get() : scene;
        const float distance = rm::Modulus(camera->GetPosition(focus));
        camera->SetOrientation(focus, r.DirX, r.DirY, r.DirZ, r.UpX, r.UpY, r.UpZ);
        camera->SetPosition(focus, -distance * r.DirX, -distance * r.DirY, -distance * r.DirZ);
    }
    // Back on the main camera, its animations are set to AnimationTime and it is turned toward the
    // target with the up marker.
    if (view == 1) {
        for (rm::Animation* a : {CameraPositionAnimation.get(), CameraTargetAnimation.get(), CameraUpAnimation.get()})
            if (a && a->GetFrame()) a->SetTime(AnimationTime);
        if (CameraTargetFrame && CameraUpFrame) OrientFrame(camera, CameraTargetFrame.get(), CameraUpFrame.get());
    }
}

void CheckViewMenu(uint32_t command) {
    ui::Menu menu = ui::GetMenu(MainWindow);
    if (!menu) return;
    // The five view entries are cleared before the chosen one is checked.
    for (uint32_t c : {40085u, 40088u, 40089u, 40090u, 40086u}) ui::CheckMenuItem(menu, c, false);
    ui::CheckMenuItem(menu, command, true);
}

// Menu entry of each view: 1 main camera, 5 front, 6 top, 7 right, 8 left.
static uint32_t ViewEntry(int view) {
    switch (view) {
    case 1: return 40085;
    case 5: return 40088;
    case 6: return 40089;
    case 7: return 40090;
    default: return 40086;
    }
}

static void ShowView(int view) {
    // Resetting first puts the standard direction components back in the fixed views before one is
    // applied.
    ResetViewOrientations();
    SwitchView(view, TheRenderContext);
    CurrentView = view;
}

int ViewKeyDown(int key) {
    int view = 0;
    if (key == ui::KeyF1 + 8) view = 1;                                   // F9
    else if (key >= ui::KeyF1 + 4 && key <= ui::KeyF1 + 7) view = 5 + (key - (ui::KeyF1 + 4));   // F5-F8
    if (!view) return 0;
    // A view key is still reported as used in package mode, though the view does not change.
    if (PackageMode) return 1;
    // With Shift the view is taken afresh from the focus object, even when shown already.
    if (view != 1 && ShiftLatch == 1) {
        ShowView(view + 4);
        CheckViewMenu(ViewEntry(view));
    } else if (CurrentView != view) {
        ShowView(view);
        CheckViewMenu(ViewEntry(view));
    }
    return 1;
}

// Move callback that turns the frame toward the camera in scene terms, under the Z constraint;
// nothing happens without a camera and scene.
void FaceCameraStep(rm::Frame* frame, void*, float) {
    if (TheRenderContext && TheRenderContext->camera && TheRenderContext->scene)
        frame->LookAt(TheRenderContext->camera.get(), TheRenderContext->scene.get(), rm::Constraint::Z);
}

static void ToggleLookAtCamera() {
    if (!SelectedFrame || SelectedFrame == GridFrame || SelectedFrame == AxisFrame) {
        EditorWarning(1);
        return;
    }
    const int s = ObjectSlotOfFrame(SelectedFrame.get());
    // Slot 0 and frames that are not objects are ignored without a warning.
    if (s <= 0) return;
    // The slot number serves as the callback tag, so the same callback and tag pair can be found
    // again when it is removed.
    void* tag = reinterpret_cast<void*>(intptr_t(s));
    if (ObjectParams[s].LookAtCamera == 0) {
        ObjectParams[s].LookAtCamera = 1.0f;
        ObjectFrame[s]->AddMoveCallback(FaceCameraStep, tag);
        CheckLookAtMenu(1);
    } else {
        ObjectParams[s].LookAtCamera = 0;
        ObjectFrame[s]->DeleteMoveCallback(FaceCameraStep, tag);
        CheckLookAtMenu(0);
    }
}

int ViewCommand(ui::Window, uint32_t command) {
    switch (command) {
    case 40085: case 40088: case 40089: case 40090: case 40086: {
        const int view = command == 40085 ? 1 : command == 40088 ? 5 : command == 40089 ? 6 : command == 40090 ? 7 : 8;
        // From the menu the relative entries do what the plain ones do.
        if (CurrentView != view) ShowView(view);
        CheckViewMenu(command);
        return 1;
    }
    case 40055:
        ToggleLookAtCamera();
        return 1;
    case 40111:   // Align To Scene
        if (SelectedFrame && TheRenderContext && TheRenderContext->scene)
            SelectedFrame->SetOrientation(TheRenderContext->scene.get(), 0, 0, 1, 0, 1, 0);
        return 1;
    default:
        return 0;
    }
}
