// The object commands of the menu, the accelerators and the key bar.
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "platform/display/display.h"
#include "render/render.h"
#include "scene/scene.h"

void EditorWarning(int kind) {
    ui::Beep(1000, 1000);
    if (kind == 1) ShowMessage(0, "Object not selected!");
    else if (kind == 2) ShowMessage(0, "Can`t do this while playing animation !!!");
}

// The selected object or light leaves its slot and the scene.
static void DeleteSelection() {
    rm::Ref<rm::Frame> old;
    CurrentObject = ObjectSlotOfFrame(SelectedFrame.get());
    if (CurrentObject != -1) {
        old = ObjectFrame[CurrentObject];
        RemoveObject(CurrentObject);
    } else {
        CurrentObject = LightSlotOfFrame(SelectedFrame.get());
        if (CurrentObject != -1) {
            old = LightFrame[CurrentObject];
            RemoveLight(CurrentObject);
        }
    }
    SetKeyBarStatus("");
    RemovePickedFrame();
    // When only a part of the object was picked, the rest of it goes too: a frame left
    // in the scene outside every table could not be selected or saved any more.
    if (old && old->GetParent()) old->GetParent()->DeleteChild(old.get());
}

static void LoadFromChooser(ui::Window window, uint32_t color) {
    int slot = 0;
    LoadObject("-", window, TheRenderContext, {0, 0, 0}, 1.0, {1, 0, 0}, {0, 1, 0}, color, 0, &slot);
}

static void SetRotation(ui::Window window) {
    if (!SelectedFrame) {
        EditorWarning(1);
        return;
    }
    dd::FlipToGdiSurface();
    CurrentObject = ObjectSlotOfFrame(SelectedFrame.get());
    if (CurrentObject == -1) {
        // A frame that is neither object nor light has nothing to turn.
        int light = LightSlotOfFrame(SelectedFrame.get());
        CurrentObject = light >= 0 ? light + 100 : -1;
    }
    // Time spent in the dialog must not count as one slow frame.
    const float frame_rate = FrameRate;
    EndDrag();
    if (CurrentObject > -1) ui::DialogBox("ROTATE", window, RotateProc);
    FrameRate = frame_rate;
}

// Properties of an object; anything else is left to the caller (lights have their own).
static int ObjectProperties(ui::Window window) {
    if (!SelectedFrame) {
        EditorWarning(1);
        return 1;
    }
    const int slot = ObjectSlotOfFrame(SelectedFrame.get());
    if (slot < 0) return 0;
    SceneModified = 1;
    dd::FlipToGdiSurface();
    FocusFrame = SelectedFrame;
    CurrentObject = slot;
    EndDrag();
    ui::DialogBox("WRAP", window, ObjectPropertiesProc);
    return 1;
}

int ObjectCommand(ui::Window window, uint32_t command) {
    switch (command) {
    case 40045:   // Load Object
        if (PackageMode) return 1;
        LoadFromChooser(window, 0xFFC8C8C8);
        SceneModified = 1;
        return 1;
    case 40005:   // Save Selected Object
        if (PackageMode) return 1;
        if (!SelectedFrame) {
            EditorWarning(1);
            return 1;
        }
        EndDrag();
        SaveSelectedObject(window);
        return 1;
    case 40023:   // Save Scene As Single Object
        if (PackageMode) return 1;
        EndDrag();
        SaveSceneAsSingleObject(window, TheRenderContext);
        return 1;
    case 101:     // Clone
        if (PackageMode) return 1;
        if (Playing) EditorWarning(2);
        else if (!SelectedFrame) EditorWarning(1);
        else CloneObject(SelectedFrame.get());
        return 1;
    case 40124:   // Generate Mesh Normals
        if (PackageMode) return 1;
        dd::FlipToGdiSurface();
        EndDrag();
        ui::DialogBox("GENNORM", window, GenerateNormalsProc);
        return 1;
    case 1219:    // Set Object Quality
        CurrentObject = ObjectSlotOfFrame(SelectedFrame.get());
        if (CurrentObject > 0) ui::DialogBox("SETREND", window, SetRenderQualityProc);
        return 1;
    case 40022:   // Set Rotation
        if (PackageMode) return 1;
        SetRotation(window);
        return 1;
    case 103:     // Delete
        if (PackageMode) return 1;
        if (Playing) EditorWarning(2);
        else if (!SelectedFrame) EditorWarning(1);
        else DeleteSelection();
        return 1;
    case 40021:   // Object Properties
        if (PackageMode) return 1;
        return ObjectProperties(window);
    default:
        return 0;
    }
}

int ObjectKeyDown(ui::Window window, int key) {
    if (key != ui::KeyF1 + 3) return 0;
    // F4 keeps the file's own colours.
    if (!PackageMode) LoadFromChooser(window, 0);
    return 1;
}
