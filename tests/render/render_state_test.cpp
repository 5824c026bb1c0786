// Device creation and rebuild, the "&Visual" operations and their check marks.
#include <gtest/gtest.h>
#include "app/display.h"
#include "app/process.h"
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "resources/resources.h"
#include "support/script_check.h"

namespace {

using ui::MenuItemDef;

// The "&Visual" items as the program's menu has them before any operation ran: only
// Lights On and Solid are checked by the resource itself.
std::vector<MenuItemDef> TestMenu() {
    // Each entry reads as text, command id, check mark, a flag and children, and the empty id-0
    // entries separate groups. Only 200 and 203 start checked, so any mark the first test finds on
    // 206, 209 or 210 comes from CreateDevice.
    MenuItemDef visual{"&Visual", 0, false, false, {
        {"&Lights On", 200, true, false, {}}, {"", 0, false, false, {}},
        {"&Flat", 204, false, false, {}}, {"&Gouraud", 205, false, false, {}}, {"Ph&ong", 206, false, false, {}},
        {"", 0, false, false, {}},
        {"&Points", 201, false, false, {}}, {"&Wireframe", 202, false, false, {}}, {"&Solid", 203, true, false, {}},
        {"", 0, false, false, {}},
        {"&Dithered", 209, false, false, {}}, {"&Texture Filtering", 210, false, false, {}},
    }};
    // Visual sits inside View, two levels below the bar, so every mark below is found and moved by
    // command id through nested popups, never by position.
    MenuItemDef view{"&View", 0, false, false, {{"&Camera", 0, false, false, {{"Front", 40088, false, false, {}}}}, visual}};
    return {{"&File", 0, false, false, {{"E&xit", 40002, false, false, {}}}},
            {"&Edit", 0, false, false, {{"&Undo", 40003, false, false, {}}}}, view};
}

// Each test starts from reset process and frontend state, one window carrying the test menu and a
// 160 by 120 Rgb565 back buffer; no device exists until the test calls CreateDevice.
class RenderStateTest : public ::testing::Test {
protected:
    RenderContext rc;
    ui::Menu menu = 0;

    void SetUp() override {
        ResetProcessState();
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        // The class and the template are registered by name before CreateWindow and LoadMenu look
        // those names up.
        ui::RegisterWindowClass("RenderStateTestClass", ui::DefaultWindowProc);
        ui::RegisterMenuTemplate("RenderStateTestMenu", TestMenu());
        rc.window = ui::CreateWindow("RenderStateTestClass", "test", ui::Rect{0, 0, 160, 120});
        MainWindow = rc.window;
        menu = ui::LoadMenu("RenderStateTestMenu");
        ui::SetMenu(rc.window, menu);
        // Zeroed so the first test can show that CreateDevice itself stores its starting quality
        // word here.
        SavedQuality = 0;
        Surface(dd::PixelFormat::Rgb565);
    }
    void TearDown() override {
        ExpectScriptFollowed();
        MainWindow = 0;
        ui::ResetAll();
    }
    // An ASSERT in this void helper only leaves the helper, so a caller keeps running after a
    // failed surface.
    void Surface(dd::PixelFormat f, int w = 160, int h = 120) {
        ASSERT_EQ(dd::CreateSurface(w, h, f, rc.back_buffer), dd::Ok);
    }
    // The checked items among the "&Visual" commands, in command order.
    std::vector<uint32_t> Checked() {
        // The list below fixes the result order, numeric rather than menu order: the start state
        // gives {200, 203, 206, 209, 210} although Phong stands above Solid in the menu.
        std::vector<uint32_t> on;
        for (uint32_t c : {200, 201, 202, 203, 204, 205, 206, 209, 210})
            if (ui::IsMenuItemChecked(menu, c) == 1) on.push_back(c);
        return on;
    }
    // What a mode switch does around RebuildDevice: keep the quality, drop the old device.
    int SwitchMode(dd::PixelFormat f, int w, int h) {
        // Read before the release; RebuildDevice is expected to take lighting and fill from
        // SavedQuality while the shade comes back as Phong.
        SavedQuality = rc.device->GetQuality();
        // The viewport is dropped before the device it was made on.
        rc.viewport.reset();
        rc.device.reset();
        Surface(f, w, h);
        return RebuildDevice(rc.window, &rc, w, h);
    }
};

// Right after creation the device, the marks and SavedQuality agree on Phong, lights on and solid
// fill, with dithering on and texture quality 1.
TEST_F(RenderStateTest, RightAfterStartTheMarksMatchTheDevice) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{200, 203, 206, 209, 210}));
    EXPECT_EQ(rc.device->GetQuality(), uint32_t(SHADE_PHONG | LIGHT_ON | FILL_SOLID));
    EXPECT_TRUE(rc.device->GetDither());
    EXPECT_EQ(rc.device->GetTextureQuality(), 1);
    EXPECT_EQ(rc.device->GetRenderMode(), 3);
    EXPECT_EQ(SavedQuality, rc.device->GetQuality());
    ASSERT_TRUE(rc.viewport);
    EXPECT_EQ(rc.viewport->GetCamera(), rc.camera.get());
    ASSERT_TRUE(rc.camera->GetParent());
    EXPECT_EQ(rc.camera->GetParent()->GetParent(), rc.scene.get());   // the camera rides its pivot
    EXPECT_EQ(rc.viewport->GetWidth(), 160);
    EXPECT_FLOAT_EQ(rc.viewport->GetBack(), 5000.0f);
    EXPECT_FLOAT_EQ(rc.viewport->GetFront(), 1.0f);
    EXPECT_FLOAT_EQ(rc.viewport->GetField(), 0.5f);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// Shade counts follow the depth, 32 at 16 bits and 256 above it, while texture colours stay 64 in
// every case.
TEST_F(RenderStateTest, ColourResourcesFollowTheDepth) {
    const struct { dd::PixelFormat format; int shades, texture_colors, texture_shades; } cases[] = {
        {dd::PixelFormat::Rgb565, 32, 64, 32},
        {dd::PixelFormat::Bgr888, 256, 64, 256},
        {dd::PixelFormat::Xrgb8888, 256, 64, 256},
    };
    for (const auto& c : cases) {
        Surface(c.format);
        // Both defaults are set to 1 each round, so the expected values can only come from this
        // round's CreateDevice call.
        rm::SetDefaultTextureShades(1);
        rm::SetDefaultTextureColors(1);
        ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
        EXPECT_EQ(rc.device->shades, c.shades);
        EXPECT_EQ(rm::GetDefaultTextureColors(), c.texture_colors);
        EXPECT_EQ(rm::GetDefaultTextureShades(), c.texture_shades);
    }
}

TEST_F(RenderStateTest, FlatThenARebuildComesBackPhongButKeepsLightingAndFill) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    // Fill and lighting change before the shade because only a shade change writes SavedQuality;
    // the word checked next therefore holds all three changes.
    ASSERT_EQ(SetFillMode(rc.window, &rc, FILL_WIREFRAME), 1);
    ASSERT_EQ(ToggleLighting(rc.window, &rc), 1);
    ASSERT_EQ(SetShadeMode(rc.window, &rc, SHADE_FLAT), 1);
    EXPECT_EQ(SavedQuality, uint32_t(SHADE_FLAT | LIGHT_OFF | FILL_WIREFRAME));
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{202, 204, 209, 210}));

    rm::Frame* scene = rc.scene.get();
    // SavedQuality holds Flat here, yet the rebuilt device comes back Phong with lighting off and
    // wireframe kept.
    ASSERT_EQ(SwitchMode(dd::PixelFormat::Xrgb8888, 200, 150), 1);
    EXPECT_EQ(rc.device->GetQuality(), uint32_t(SHADE_PHONG | LIGHT_OFF | FILL_WIREFRAME));
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{202, 206, 209, 210}));
    EXPECT_TRUE(rc.device->GetDither());
    EXPECT_EQ(rc.device->GetTextureQuality(), 1);
    EXPECT_EQ(rc.device->shades, 256);
    EXPECT_EQ(rc.scene.get(), scene);   // the scene survives
    EXPECT_EQ(rc.device->GetWidth(), 200);
    EXPECT_EQ(rc.viewport->GetWidth(), 200);
    EXPECT_FLOAT_EQ(rc.viewport->GetBack(), 5000.0f);
}

TEST_F(RenderStateTest, LightingToggledTwiceRestoresTheWord) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    const uint32_t start = rc.device->GetQuality();
    ASSERT_EQ(ToggleLighting(rc.window, &rc), 1);
    // Lights off clears the lighting field only; the shade and fill bits stay as they were.
    EXPECT_EQ(rc.device->GetQuality(), start & ~uint32_t(LIGHT_MASK));
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 200), 0);
    ASSERT_EQ(ToggleLighting(rc.window, &rc), 1);
    EXPECT_EQ(rc.device->GetQuality(), start);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 200), 1);
    // Toggling does not touch the saved word; only a shade change writes it.
    EXPECT_EQ(SavedQuality, start);
}

// Any nonzero texture quality, here 1, 7 and -3, toggles to 0, and 0 toggles to 1, so the
// operation is no plain flip of the value.
TEST_F(RenderStateTest, TextureFilteringFromAnythingButNearestGoesToNearest) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    for (int from : {1, 7, -3}) {
        SCOPED_TRACE(from);
        // Written directly to reach values no menu action produces.
        rc.device->texture_quality = from;
        ui::CheckMenuItem(menu, 210, true);
        ASSERT_EQ(ToggleTextureFiltering(rc.window, &rc), 1);
        EXPECT_EQ(rc.device->GetTextureQuality(), 0);
        EXPECT_EQ(ui::IsMenuItemChecked(menu, 210), 0);
    }
    ASSERT_EQ(ToggleTextureFiltering(rc.window, &rc), 1);
    EXPECT_EQ(rc.device->GetTextureQuality(), 1);
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 210), 1);
}

TEST_F(RenderStateTest, ShadeAndFillMovesTheirMarks) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    const struct { int fill; uint32_t item; } fills[] = {{FILL_POINTS, 201}, {FILL_WIREFRAME, 202}, {FILL_SOLID, 203}};
    for (const auto& f : fills) {
        ASSERT_EQ(SetFillMode(rc.window, &rc, f.fill), 1);
        EXPECT_EQ(rc.device->GetQuality() & FILL_MASK, uint32_t(f.fill));
        // Exactly one of the three fill items is checked after each change.
        for (uint32_t c : {201u, 202u, 203u}) EXPECT_EQ(ui::IsMenuItemChecked(menu, c), c == f.item ? 1 : 0);
    }
    // The loop ended on Solid, so Gouraud leaves 203 checked and moves the shade mark from 206 to
    // 205.
    ASSERT_EQ(SetShadeMode(rc.window, &rc, SHADE_GOURAUD), 1);
    EXPECT_EQ(Checked(), (std::vector<uint32_t>{200, 203, 205, 209, 210}));
    ASSERT_EQ(ToggleDither(rc.window, &rc), 1);
    EXPECT_FALSE(rc.device->GetDither());
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 209), 0);
}

TEST_F(RenderStateTest, ARefusedQualityShowsTheMessageWithTheMarksAlreadyMoved) {
    ASSERT_EQ(CreateDevice(rc.window, &rc), 1);
    // A shade the device does not know: it names no menu item and the device refuses it.
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(SetShadeMode(rc.window, &rc, 5), 0);
    // SavedQuality already holds shade 5 although the device refused it, so the word is written
    // before the device call.
    EXPECT_EQ(SavedQuality & SHADE_MASK, 5u);
    // Phong's mark is gone and no shade item is checked, since 5 names none.
    EXPECT_EQ(ui::IsMenuItemChecked(menu, 206), 0);
    EXPECT_EQ(SetFillMode(rc.window, &rc, 0x100), 0);
    // Each text is the operation's sentence, a newline, ErrorName's text for the device's code,
    // then "\r\n".
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{
                  "Setting the render quality while changing the shade mode failed.\nUnrecognized error value.\r\n",
                  "Setting the render quality while changing the fill mode failed.\nUnrecognized error value.\r\n"}));
}

TEST_F(RenderStateTest, CreationWithoutABackBufferFailsWithItsMessage) {
    // Without a back buffer both calls fail with one message each, and the line after each
    // sentence is empty where the quality messages carry ErrorName's text.
    rc.back_buffer.reset();
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(CreateDevice(rc.window, &rc), 0);
    EXPECT_EQ(RebuildDevice(rc.window, &rc, 160, 120), 0);
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"An error occurred while creating the device.\n\r\n",
                                        "A failure occurred while rebuilding the device.\n\r\n"}));
}

TEST(ErrorNameTest, NamesTheKnownCodesAndNothingElse) {
    EXPECT_STREQ(ErrorName(0), "No error.");
    EXPECT_STREQ(ErrorName(int32_t(0x88760319u)), "D3DRMERR_UNABLETOEXECUTE");
    // A code one above a named one, small values of either sign and rm::ErrBadValue all get the
    // fallback, so names match exactly, not by range.
    for (int32_t code : {1, -1, int32_t(0x8876031Au), int32_t(rm::ErrBadValue)})
        EXPECT_STREQ(ErrorName(code), "Unrecognized error value.");
}

// Outside the fixture: its own 64 by 48 32-bit primary and back buffer, a device made with window
// 0, and the frame read back from the primary.
TEST(RenderFrameTest, DrawsTheSceneThroughTheDeviceAndFlips) {
    ui::ResetAll();
    headless::Install();
    RenderContext rc;
    ASSERT_EQ(dd::CreateSurface(64, 48, dd::PixelFormat::Xrgb8888, rc.primary), dd::Ok);
    ASSERT_EQ(dd::CreateSurface(64, 48, dd::PixelFormat::Xrgb8888, rc.back_buffer), dd::Ok);
    rc.primary->primary = true;
    ASSERT_EQ(CreateDevice(0, &rc), 1);
    rc.scene->SetSceneBackgroundRGB(0, 0, 1);
    // The square spans x -3 to 3 and y 7 to 13, centred on x 0, y 10; it has no normals and one
    // face: vertex count 4, indices 0 to 3, then 0 ending the list.
    auto mb = rm::CreateMeshBuilder();
    // A red square right in front of the camera at (0, 10, -40).
    mb->AddFaces({{-3, 7, -30}, {-3, 13, -30}, {3, 13, -30}, {3, 7, -30}}, {}, {4, 0, 1, 2, 3, 0});
    mb->SetColorRGB(1, 0, 0);
    // Flat and unlit, so its pixels are exactly the mesh colour, 0xFF0000.
    mb->SetQuality(rm::ShadeFlat | rm::LightOff | rm::FillSolid);
    rc.scene->AddVisual(mb.get());
    // Set only around the call and reset after it to PlayMode 0 and ColorDepth 16.
    TheRenderContext = &rc;
    PlayMode = 1;      // playing: the frame is flipped, not copied below the menu
    ColorDepth = 32;   // the depth of the surfaces above
    EXPECT_EQ(RenderFrame(), 1);
    TheRenderContext = nullptr;
    PlayMode = 0;
    ColorDepth = 16;
    const uint32_t* px = reinterpret_cast<const uint32_t*>(rc.primary->pixels.data());
    // Row 24, column 32 is the surface's middle, inside the square; the mask drops each pixel's
    // top byte.
    EXPECT_EQ(px[24 * 64 + 32] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
    // Without the fixture, the script check and the reset happen here.
    ExpectScriptFollowed();
    ui::ResetAll();
}

}  // namespace
