// The light dialogs: settings of a point or spot light ("LIGHT"), the point light an
// object carries ("OBJLIGHT") and shadow lights with their plates ("SHADOW").
#include <cstdio>
#include <cstdlib>
#include <string>
#include "app/helpers.h"
#include "editor/editor.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

// The command id sits in the low word of wparam; any higher bits are dropped.
static int CommandId(uintptr_t wparam) { return ui::LowWord(wparam); }

// Formats with three decimals, so 0.12345 becomes "0.123"; ReadAttenuations compares the field
// text against this same form.
static std::string ThreeDecimals(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Attenuation fields: constant, linear, quadratic.
static const int AttenuationFields[3] = {1068, 1071, 1072};

// What the attenuation fields showed when the dialog opened: a field left as shown keeps
// the value exactly, where "%.3f" would round it.
static float ShownAttenuation[3];

// Shows the factors in the order constant, linear, quadratic and remembers them in
// ShownAttenuation, so each opening must call it before ReadAttenuations runs on OK.
static void ShowAttenuations(ui::Window dialog, const float (&values)[3]) {
    for (int i = 0; i < 3; ++i) {
        ShownAttenuation[i] = values[i];
        ui::SetDlgItemText(dialog, AttenuationFields[i], ThreeDecimals(values[i]));
    }
}

// A field whose text still equals its shown form gives back the remembered value, and any other
// text goes through strtof, which gives 0 for text that is no number. Example: 0.0123 is shown as
// "0.012"; left alone it stays 0.0123, and typed as "0.5" it becomes 0.5.
static void ReadAttenuations(ui::Window dialog, float (&values)[3]) {
    for (int i = 0; i < 3; ++i) {
        const std::string text = ui::GetDlgItemText(dialog, AttenuationFields[i]);
        values[i] = text == ThreeDecimals(ShownAttenuation[i]) ? ShownAttenuation[i] : std::strtof(text.c_str(), nullptr);
    }
}

// Paints the colour into the swatch control 1278.
static void PaintSwatch(ui::Window dialog, uint32_t color) { PaintColorSwatch(ui::GetDlgItem(dialog, 1278), color); }

// ---- "LIGHT" -------------------------------------------------------------------------------------

static void OpenLightSettings(ui::Window dialog, rm::Light* light) {
    // Only a spot light has cone angles, shown in whole degrees; for other types both fields are
    // disabled, so ConeField reads 0 from them on OK.
    const bool spot = light->GetType() == rm::LightType::Spot;
    if (spot) {
        ui::SetDlgItemInt(dialog, 1069, RadiansToDegrees(light->GetUmbra()));
        ui::SetDlgItemInt(dialog, 1070, RadiansToDegrees(light->GetPenumbra()));
    }
    ui::EnableWindow(ui::GetDlgItem(dialog, 1069), spot);
    ui::EnableWindow(ui::GetDlgItem(dialog, 1070), spot);
    ShowAttenuations(dialog, {light->GetConstantAttenuation(), light->GetLinearAttenuation(),
                              light->GetQuadraticAttenuation()});
    // The dialog edits a copy in LightDialogColor; the light changes only when OK runs
    // UseLightSettings.
    LightDialogColor = light->GetColor();
    PaintSwatch(dialog, LightDialogColor);
}

// Disabled cone fields count as 0.
static int ConeField(ui::Window dialog, int id) {
    // A missing field is treated like a disabled one.
    ui::Window field = ui::GetDlgItem(dialog, id);
    return field && ui::IsWindowEnabled(field) ? ui::GetDlgItemInt(dialog, id) : 0;
}

// Sets umbra and penumbra for every light type, to 0 when the cone fields are disabled. Example:
// 30 degrees becomes 30/360*2*3.14, about 0.523 radians.
static void UseLightSettings(ui::Window dialog, rm::Light* light) {
    light->SetUmbra(DegreesToRadians(ConeField(dialog, 1069)));
    light->SetPenumbra(DegreesToRadians(ConeField(dialog, 1070)));
    float a[3];
    ReadAttenuations(dialog, a);
    light->SetConstantAttenuation(a[0]);
    light->SetLinearAttenuation(a[1]);
    light->SetQuadraticAttenuation(a[2]);
    light->SetColor(LightDialogColor);
    // The marker mesh on the selected frame takes the colour as well.
    if (rm::MeshBuilder* marker = GetMeshBuilder(SelectedFrame.get())) marker->SetColor(LightDialogColor);
    // The frame keeps the colour too: showing hidden markers again takes it from there.
    if (SelectedFrame) SelectedFrame->SetColor(LightDialogColor);
}

// The light is read from PickedLight on every message; when there is none, opening or any command
// ends the dialog with 0.
intptr_t LightProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    rm::Light* light = PickedLight;
    if (!light) {
        if (kind == ui::MsgInitDialog || kind == ui::MsgCommand) ui::EndDialog(dialog, 0);
        return 1;
    }
    switch (kind) {
    case ui::MsgInitDialog: OpenLightSettings(dialog, light); return 1;
    case ui::MsgPaint: PaintSwatch(dialog, LightDialogColor); return 1;
    case ui::MsgCommand:
        switch (CommandId(wparam)) {
        case 1277:
            // LightDialogColor changes only when a colour was chosen, and the swatch is repainted
            // to match it.
            if (ChooseColorWithAlpha(dialog, &LightDialogColor)) PaintSwatch(dialog, LightDialogColor);
            break;
        case ui::IdOk:
            // OK applies all fields before closing with 1; Cancel closes with 0 and leaves the
            // light as it was.
            UseLightSettings(dialog, light);
            ui::EndDialog(dialog, 1);
            break;
        case ui::IdCancel: ui::EndDialog(dialog, 0); break;
        default: break;
        }
        return 1;
    default: return 0;
    }
}

// ---- "OBJLIGHT" ------------------------------------------------------------------------------------

static int ObjectLightSlot() {
    // Valid slots run from 1 to SLOT_ROWS - 1; no selection or any other slot gives -1, which
    // closes the dialog.
    const int s = SelectedFrame ? ObjectSlotOfFrame(SelectedFrame.get()) : -1;
    return s >= 1 && s < SLOT_ROWS ? s : -1;
}

// The box is ticked only when the record's Enabled is exactly 1. The swatch shows ObjectLightColor
// as it stands, not the record's Color.
static void OpenObjectLight(ui::Window dialog, int s) {
    const ObjectLightRecord& r = ObjectLight[s];
    ui::CheckDlgButton(dialog, 1280, r.Enabled == 1);
    float shown[3] = {r.ConstantAttenuation, r.LinearAttenuation, r.QuadraticAttenuation};
    // A light already on the object shows what it does now.
    rm::Light* light = FirstLightOf(SelectedFrame.get());
    // Only a point light replaces the record's values in the fields; any other first light leaves
    // them as recorded.
    if (light && light->GetType() == rm::LightType::Point) {
        shown[0] = light->GetConstantAttenuation();
        shown[1] = light->GetLinearAttenuation();
        shown[2] = light->GetQuadraticAttenuation();
    }
    ShowAttenuations(dialog, shown);
    PaintSwatch(dialog, ObjectLightColor);
}

// The record is updated from the dialog first, then the frame is brought in line with it.
static void UseObjectLight(ui::Window dialog, int s) {
    ObjectLightRecord& r = ObjectLight[s];
    r.Enabled = ui::IsDlgButtonChecked(dialog, 1280) ? 1 : 0;
    r.Color = ObjectLightColor;
    float a[3];
    ReadAttenuations(dialog, a);
    r.ConstantAttenuation = a[0];
    r.LinearAttenuation = a[1];
    r.QuadraticAttenuation = a[2];

    // SelectedFrame is set here, since ObjectLightSlot gives a slot only for a selected frame.
    rm::Frame* frame = SelectedFrame.get();
    rm::Light* light = FirstLightOf(frame);
    if (!light && r.Enabled == 1) {
        // An enabled record on a frame without lights gets a new white point light.
        rm::Ref<rm::Light> made = rm::CreateLightRGB(rm::LightType::Point, 1, 1, 1);
        frame->AddLight(made.get());
        light = made.get();   // the frame holds it now
    }
    if (r.Enabled == 1) {
        // FirstLightOf returns the first light whatever its type, so an existing light of another
        // type takes these values too.
        light->SetConstantAttenuation(a[0]);
        light->SetLinearAttenuation(a[1]);
        light->SetQuadraticAttenuation(a[2]);
        light->SetColor(ObjectLightColor);
    } else if (light) {
        // Turning the light off removes the frame's first light; with no light nothing changes.
        frame->DeleteLight(light);
    }
}

intptr_t ObjectLightProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    // The slot is worked out again from SelectedFrame on every message.
    const int s = ObjectLightSlot();
    if (s < 0) {
        if (kind == ui::MsgInitDialog || kind == ui::MsgCommand) ui::EndDialog(dialog, 0);
        return 1;
    }
    switch (kind) {
    case ui::MsgInitDialog: OpenObjectLight(dialog, s); return 1;
    case ui::MsgPaint: PaintSwatch(dialog, ObjectLightColor); return 1;
    case ui::MsgCommand:
        switch (CommandId(wparam)) {
        case 1277:
            if (ChooseColorWithAlpha(dialog, &ObjectLightColor)) PaintSwatch(dialog, ObjectLightColor);
            break;
        case ui::IdOk:
            UseObjectLight(dialog, s);
            ui::EndDialog(dialog, 1);
            break;
        case ui::IdCancel: ui::EndDialog(dialog, 0); break;
        default: break;
        }
        return 1;
    default: return 0;
    }
}

// ---- "SHADOW" --------------------------------------------------------------------------------------

int ShadowLightsFull() {
    // Entries hold light slots, which CreateLight picks from 1 upward, so 0 can mark a free entry;
    // the result is 1 only when none of the MAX_SHADOW_LIGHTS entries is 0.
    for (int slot : ShadowLightSlot)
        if (slot == 0) return 0;
    return 1;
}

// The translucent pale green-cyan plate 10 units below the light.
static void HangPlate(int i, rm::Frame* scene, rm::Frame* light) {
    // The plate gets a frame of its own under the scene, kept in ShadowFrame[i] and placed
    // relative to the light's frame.
    ShadowFrame[i] = rm::CreateFrame(scene);
    rm::Frame* plate_frame = ShadowFrame[i].get();
    plate_frame->SetPosition(light, 0, -10, 0);
    rm::Ref<rm::Material> material = rm::CreateMaterial(0);
    material->SetSpecular(0, 0, 0);
    material->SetEmissive(0.2f, 0.2f, 0.2f);
    rm::Ref<rm::MeshBuilder> plate = rm::CreateMeshBuilder();
    // flat.x is looked for beside the program first and then in the temporary directory.
    std::string path = ProgramPath("flat.x");
    if (!FileExists(path)) path = TempPath("flat.x");
    // On a failed load the message shows and the function returns before material, colour and mesh
    // are set.
    if (plate->Load(path, nullptr, nullptr) != rm::Ok) {
        ShowMessage(0, "Failed to load flat.x\n");
        return;
    }
    plate_frame->SetMaterial(material.get());
    plate_frame->SetColor(0x55AAFFCC);
    plate_frame->AddVisual(plate.get());
    // Taking the material from the frame makes the frame colour the plate's colour.
    plate_frame->SetMaterialMode(rm::MaterialMode::FromFrame);
}

// 1 when the dialog may close.
static int AddShadowLight(ui::Window dialog) {
    // Looks for the first free entry; with all MAX_SHADOW_LIGHTS taken, the message shows and 0
    // keeps the dialog open.
    int i = 0;
    while (i < MAX_SHADOW_LIGHTS && ShadowLightSlot[i] != 0) ++i;
    if (i == MAX_SHADOW_LIGHTS) {
        ShowMessage(0, "err 567");
        return 0;
    }
    RenderContext* context = TheRenderContext;
    // Radio button 1285 asks for a point shadow light, anything else for a parallel one.
    const int code = ui::IsDlgButtonChecked(dialog, 1285) ? LIGHT_SHADOW_POINT : LIGHT_SHADOW_PARALLEL;
    int slot = 0;
    // With LIGHT_SLOT_BEFORE_CAMERA, CreateLight picks the first free slot and puts the light 10
    // units in front of the camera, so the position and vectors passed here go unused.
    rm::Ref<rm::Frame> light = CreateLight(code, context, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_BEFORE_CAMERA,
                                           ShadowLightColor, &slot);
    // CreateLight has said why; the entry stays free.
    if (!light) return 1;
    // The entry is taken only once the light exists.
    ShadowLightSlot[i] = slot;
    HangPlate(i, context->scene.get(), light.get());
    return 1;
}

intptr_t ShadowProc(ui::Window dialog, uint32_t kind, uintptr_t wparam, intptr_t) {
    switch (kind) {
    case ui::MsgInitDialog:
        // Each opening starts again with grey and the parallel button 1286, so earlier choices are
        // not kept.
        ShadowLightColor = 0xAAAAAA;
        ui::CheckRadioButton(dialog, 1285, 1286, 1286);
        PaintSwatch(dialog, ShadowLightColor);
        return 1;
    case ui::MsgPaint: PaintSwatch(dialog, ShadowLightColor); return 1;
    case ui::MsgCommand:
        switch (CommandId(wparam)) {
        case 1277:
            if (ChooseColorWithAlpha(dialog, &ShadowLightColor)) PaintSwatch(dialog, ShadowLightColor);
            break;
        case ui::IdOk:
            if (AddShadowLight(dialog)) ui::EndDialog(dialog, 1);
            break;
        case ui::IdCancel: ui::EndDialog(dialog, 0); break;
        default: break;
        }
        return 1;
    default: return 0;
    }
}
