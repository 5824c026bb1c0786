// The light and grid commands of the menu and the accelerators.
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "platform/display/display.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

static void CheckItem(ui::Window window, uint32_t command, bool checked) {
    if (ui::Menu menu = ui::GetMenu(window)) ui::CheckMenuItem(menu, command, checked);
}

// PickedLight is kept without a reference: use it only while the selected frame carries it.
static rm::Light* SelectedLight() {
    if (!PickedLight || !SelectedFrame) return nullptr;
    for (const rm::Ref<rm::Light>& light : SelectedFrame->GetLights())
        if (light.get() == PickedLight) return PickedLight;
    return nullptr;
}

// Properties of a selected light (objects have theirs in the object commands).
static void LightProperties(ui::Window window) {
    if (!SelectedFrame) return;
    SceneModified = 1;
    dd::FlipToGdiSurface();
    FocusFrame = SelectedFrame;
    FocusVisual = rm::AsMeshBuilder(SelectedVisual.get());
    CurrentObject = ObjectSlotOfFrame(SelectedFrame.get());
    EndDrag();
    // Lights are picked through their markers.
    rm::MeshBuilder* marker = rm::AsMeshBuilder(SelectedVisual.get());
    rm::Light* light = SelectedLight();
    if (!marker || !light) return;
    const rm::LightType type = light->GetType();
    if (type == rm::LightType::Point || type == rm::LightType::Spot) {
        ui::DialogBox("LIGHT", window, LightProc);
        return;
    }
    uint32_t color = light->GetColor();
    if (!ChooseColorWithAlpha(window, &color)) return;
    marker->SetColor(color);
    SelectedFrame->SetColor(color);
    light->SetColor(color);
}

static void AddShadowLight(ui::Window window) {
    if (ShadowLightsFull()) {
        ShowMessage(0, "Maximum number of Shadow Lights is 3 !!");
        return;
    }
    // The new light comes up in front of the camera, away from whatever was selected.
    ClearSelection();
    dd::FlipToGdiSurface();
    EndDrag();
    ui::DialogBox("SHADOW", window, ShadowProc);
}

static void ToggleGrid(ui::Window window) {
    GridFlags = GridFlags == 8 ? 0 : 8;
    ShowGrid(GridFlags == 8 ? 1 : 0);
    CheckItem(window, 40074, GridFlags == 8);
}

int LightCommand(ui::Window window, uint32_t command) {
    switch (command) {
    case 301: case 302: case 303: case 304: {   // the "Lights" menu
        if (PackageMode) return 1;
        SceneModified = 1;
        int slot = 0;
        CreateLight(int(command), TheRenderContext, {0, 0, 15}, {1, 0, 0}, {0, 1, 0}, LIGHT_SLOT_BEFORE_CAMERA,
                    0x00FFFFFF, &slot);
        return 1;
    }
    case 40137:   // Add Shadow Light
        if (PackageMode) return 1;
        AddShadowLight(window);
        return 1;
    case 40021:   // Light Properties; objects were handled before
        if (PackageMode) return 1;
        LightProperties(window);
        return 1;
    case 40001:   // Hide Light Boxs
        if (PackageMode) return 1;
        CheckItem(window, 40001, ToggleLightBoxes(TheRenderContext) == 1);
        return 1;
    case 40074:   // Grid On/Off
        if (PackageMode) return 1;
        ToggleGrid(window);
        return 1;
    case 40075:   // grid Settings
        if (PackageMode) return 1;
        dd::FlipToGdiSurface();
        EndDrag();
        ui::DialogBox("SETGRID", window, SetGridProc);
        return 1;
    default:
        return 0;
    }
}
