// Emptying the scene: "New Scene" and the first step of every scene load.
#include <cstring>
#include "anim/anim.h"
#include "app/process.h"
#include "editor/editor.h"
#include "media/media.h"
#include "render/render.h"
#include "scene/scene.h"

static rm::Ref<rm::Frame> NewChild(rm::Frame* parent) {
    // The new frame sits at its parent's origin.
    rm::Ref<rm::Frame> f = rm::CreateFrame(parent);
    f->SetPosition(parent, 0, 0, 0);
    return f;
}

// The camera's own chain (the pivot it rides on) survives, as do the grid frames.
static bool KeptAtReset(rm::Frame* child, rm::Frame* camera) {
    // Walks from the camera up through its parents, so any scene child on that chain is kept. With
    // no camera the walk is skipped.
    for (rm::Frame* f = camera; f; f = f->GetParent())
        if (f == child) return true;
    return child == GridFrame.get() || child == AxisFrame.get();
}

static void DeleteSceneChildren(rm::Frame* scene, rm::Frame* camera) {
    // The loop runs over a copy of the child list, because DeleteChild changes the scene's own
    // list.
    std::vector<rm::Ref<rm::Frame>> children = scene->GetChildren();
    for (const rm::Ref<rm::Frame>& child : children)
        if (!KeptAtReset(child.get(), camera)) scene->DeleteChild(child.get());
}

void ResetScene() {
    RenderContext* rc = TheRenderContext;
    rm::Frame* scene = rc ? rc->scene.get() : nullptr;
    rm::Frame* camera = rc ? rc->camera.get() : nullptr;

    // A reset scene counts as unmodified, with the first and current key both set to 1.
    SceneModified = 0;
    LastKey = 1;
    CurrentKey = 1;

    if (!PackageMode) StopMusic();
    UpdateKeyBar(0);

    // Each row's old frame is removed from the scene and replaced by a fresh child. Without a
    // scene the frames are left as they are.
    for (int r = 0; r < SLOT_ROWS; ++r) {
        std::memset(LightLabel[r], 0, sizeof LightLabel[r]);
        LightRotation[r] = SpinRecord{};
        LightTrack[r].Slot = -1;
        CreateLightTrackAnimations(r);
        ObjectParams[r] = ObjectParamsRecord{};
        ObjectFileName[r][0] = ObjectTextureName[r][0] = ObjectAlphaTextureName[r][0] = 0;
        ObjectRotation[r] = SpinRecord{};
        ObjectTrack[r].Slot = -1;
        CreateObjectTrackAnimations(r);
        ReleaseUnusedVideoTextures();
        if (scene) {
            if (ObjectFrame[r]) scene->DeleteChild(ObjectFrame[r].get());
            ObjectFrame[r] = NewChild(scene);
        }
    }

    Recording = 0;
    if (TransformBarShown) TransformBarTick(0, 0);

    ZeroSceneTables();
    ClearUndoRing();

    // This also removes the slot frames the loop above made. The loop below makes them again for
    // all FRAME_ROWS rows.
    if (scene) DeleteSceneChildren(scene, camera);

    for (int t = 0; t < TRACK_ROWS; ++t) {
        AnimatedObjectFrame[t].reset();
        AnimatedLightFrame[t].reset();
        if (scene) {
            // Target and up frames are created after the sweep, so it cannot delete them.
            LightTargetFrame[t] = rm::CreateFrame(scene);
            ObjectTargetFrame[t] = rm::CreateFrame(scene);
            ObjectUpFrame[t] = rm::CreateFrame(scene);
        }
        ObjectTrack[t] = TrackRecord{-1, 0};
        LightTrack[t] = TrackRecord{-1, 0};
    }

    for (int s = 0; s < FRAME_ROWS; ++s) {
        if (!scene) break;
        ObjectFrame[s] = NewChild(scene);
        LightFrame[s] = NewChild(scene);
    }

    // Size steps reset to 1, not 0, and the defaults are applied to every row.
    for (int s = 0; s < SLOT_ROWS; ++s) {
        ObjectSizeSteps[s] = 1.0f;
        ApplyObjectDefaults(s);
        ObjectTextureName[s][0] = 0;
        ObjectAlphaTextureName[s][0] = 0;
    }

    if (scene && camera) {
        // The target is one unit ahead of the camera and the up frame one unit above it. Both are
        // placed where the camera stands before it is moved to the origin.
        CameraTargetFrame = rm::CreateFrame(scene);
        CameraTargetFrame->SetPosition(camera, 0, 0, 1);
        CameraUpFrame = rm::CreateFrame(scene);
        CameraUpFrame->SetPosition(camera, 0, 1, 0);
        camera->SetPosition(scene, 0, 0, 0);
        camera->SetOrientation(scene, 0, 0, 1, 0, 1, 0);
        scene->SetSceneBackground(0xFF000000);
        scene->SetSceneFogColor(0);
        scene->SetSceneFogEnable(false);
    }
    if (AmbientLight) AmbientLight->SetColor(0xFF646464);

    CreateAnimations(1);

    if (scene && camera) {
        // After CreateAnimations the camera is placed at (0, 10, -40), facing +z with +y up.
        camera->SetPosition(scene, 0, 10, -40);
        camera->SetOrientation(scene, 0, 0, 1, 0, 1, 0);
        FlyToTarget = rm::CreateFrame(scene);
        FlyToTarget->SetPosition(scene, 0, 0, 0.01f);
    }
}
