// Camera views: the main camera and the fixed front, top, right and left views.
#include "anim/anim.h"
#include "editor/editor.h"
#include "render/render.h"
#include "scene/scene.h"

int CurrentView = 1;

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

void InitCameraViews() {
    ResetViewOrientations();
    for (int v = 4; v <= 8; ++v) {
        PlacementVectors& r = CameraViews[v];
        r.PosX = -100 * r.DirX;
        r.PosY = -100 * r.DirY;
        r.PosZ = -100 * r.DirZ;
    }
}

void CameraMoved() {
    RenderContext* rc = TheRenderContext;
    if (!rc || !rc->camera || !rc->scene) return;
    rm::Frame* camera = rc->camera.get();
    if (CurrentView < 9) {
        rm::Vector p = camera->GetPosition(rc->scene.get()), d, u;
        camera->GetOrientation(rc->scene.get(), d, u);
        CameraViews[CurrentView] = PlacementVectors{p.x, p.y, p.z, d.x, d.y, d.z, u.x, u.y, u.z};
    }
    if (CurrentView == 1 && CameraTargetFrame && CameraUpFrame) {
        CameraTargetFrame->SetPosition(camera, 0, 0, 10);
        CameraUpFrame->SetPosition(camera, 0, 10, 0);
    }
    if (Recording == 1) {
        AddCameraKey();
        if (CurrentKey > LastKey) LastKey = CurrentKey;
    }
}

void FaceCameraStep(rm::Frame* frame, void*, float) {
    RenderContext* rc = TheRenderContext;
    if (!frame || !rc || !rc->camera || !rc->scene) return;
    frame->LookAt(rc->camera.get(), rc->scene.get(), rm::Constraint::Z);
}
