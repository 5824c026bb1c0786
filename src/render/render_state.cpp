// Render quality: shade mode, fill mode, lighting, dithering and texture filtering, each
// kept in step with the check marks of the "&Visual" menu.
#include "app/helpers.h"
#include "render/render.h"

// The last quality word SetShadeMode wrote, stored even when SetQuality failed; RebuildDevice
// gives it to the new device.
uint32_t SavedQuality = 0;

// These numbers are the command ids of the "&Visual" menu items whose check marks the functions
// below keep in step.
enum : uint32_t {
    CMD_LIGHTS_ON = 200, CMD_POINTS = 201, CMD_WIREFRAME = 202, CMD_SOLID = 203,
    CMD_FLAT = 204, CMD_GOURAUD = 205, CMD_PHONG = 206, CMD_DITHERED = 209,
    CMD_TEXTURE_FILTERING = 210,
};

// Values outside the three shades map to 0, which Mark ignores, so no item is touched.
static uint32_t ShadeItem(uint32_t shade) {
    switch (shade) {
    case SHADE_FLAT: return CMD_FLAT;
    case SHADE_GOURAUD: return CMD_GOURAUD;
    case SHADE_PHONG: return CMD_PHONG;
    default: return 0;
    }
}

static uint32_t FillItem(uint32_t fill) {
    switch (fill) {
    case FILL_POINTS: return CMD_POINTS;
    case FILL_WIREFRAME: return CMD_WIREFRAME;
    case FILL_SOLID: return CMD_SOLID;
    default: return 0;
    }
}

// Command 0 stands for no menu item and changes nothing.
static void Mark(ui::Window window, uint32_t command, bool checked) {
    if (command) ui::CheckMenuItem(ui::GetMenu(window), command, checked);
}

// The two toggles flip whatever the device holds now. CreateDevice and RebuildDevice leave texture
// quality at 0 and, at most depths, dithering off, so both end up on, like Phong, matching the
// items the menu starts checked.
int ApplyRenderState(RenderContext* context) {
    ToggleTextureFiltering(context->window, context);
    ToggleDither(context->window, context);
    return SetShadeMode(context->window, context, SHADE_PHONG);
}

int SetShadeMode(ui::Window window, RenderContext* context, int shade) {
    rm::Device& d = *context->device;
    uint32_t q = d.GetQuality();
    // The old item is unchecked before the new one is checked, so choosing the shade already set
    // leaves it checked.
    Mark(window, ShadeItem(q & SHADE_MASK), false);
    Mark(window, ShadeItem(uint32_t(shade)), true);
    // Only bits 0-2 change: a word of 0x81 (solid, Gouraud) with shade 2 becomes 0x82.
    q = (q & ~SHADE_MASK) | uint32_t(shade);
    int result = d.SetQuality(q);
    // Saved before the result is checked, so a failed change is still what a rebuilt device
    // receives.
    SavedQuality = q;
    if (result != rm::Ok) {
        ShowMessage(0, "Setting the render quality while changing the shade mode failed.\n%s", ErrorName(result));
        return 0;
    }
    return 1;
}

int SetFillMode(ui::Window window, RenderContext* context, int fill) {
    rm::Device& d = *context->device;
    uint32_t q = d.GetQuality();
    Mark(window, FillItem(q & FILL_MASK), false);
    Mark(window, FillItem(uint32_t(fill)), true);
    // Only the fill bits 6-8 are replaced; the check marks move even if SetQuality then fails.
    q = (q & ~FILL_MASK) | uint32_t(fill);
    int result = d.SetQuality(q);
    if (result != rm::Ok) {
        ShowMessage(0, "Setting the render quality while changing the fill mode failed.\n%s", ErrorName(result));
        return 0;
    }
    return 1;
}

int ToggleLighting(ui::Window window, RenderContext* context) {
    rm::Device& d = *context->device;
    uint32_t q = d.GetQuality();
    // Any lighting bits other than exactly LIGHT_ON count as off and are switched on.
    uint32_t light = (q & LIGHT_MASK) == LIGHT_ON ? LIGHT_OFF : LIGHT_ON;
    // The mark is set before SetQuality, so a failure leaves it showing the new state.
    Mark(window, CMD_LIGHTS_ON, light == LIGHT_ON);
    q = (q & ~LIGHT_MASK) | light;
    int result = d.SetQuality(q);
    if (result != rm::Ok) {
        ShowMessage(0, "Setting the render quality while toggling lighting failed.\n%s", ErrorName(result));
        return 0;
    }
    return 1;
}

int ToggleDither(ui::Window window, RenderContext* context) {
    rm::Device& d = *context->device;
    bool on = !d.GetDither();
    if (d.SetDither(on) != rm::Ok) {
        ShowMessage(0, "Toggling dithering failed.\n");
        return 0;
    }
    // Unlike the quality setters, the mark moves only after the device accepted the change.
    Mark(window, CMD_DITHERED, on);
    return 1;
}

int ToggleTextureFiltering(ui::Window window, RenderContext* context) {
    rm::Device& d = *context->device;
    int t = d.GetTextureQuality() == 0 ? 1 : 0;
    if (d.SetTextureQuality(t) != rm::Ok) {
        ShowMessage(0, "Setting texture quality failed.\n");
        return 0;
    }
    Mark(window, CMD_TEXTURE_FILTERING, t == 1);
    return 1;
}
