// Pictures of a spot light and of a shadow plate, compared with golden images.
#include "lights_fixture.h"
#include "render/render_fixture.h"

namespace lights_test {
namespace {

class LightsGoldenTest : public LightsTest {
protected:
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;

    void SetUp() override {
        LightsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(context.camera.get(), surface, device, viewport));
        device->SetRenderMode(rm::RenderBlendedTransparency | rm::RenderSortedTransparency);
        viewport->SetFront(0.5f);
        viewport->SetBack(200);
        viewport->SetField(0.5f);
        context.scene->SetSceneBackground(0xFF203040);
    }
    void TearDown() override {
        viewport.reset();
        device.reset();
        LightsTest::TearDown();
    }
    const dd::Surface& Draw() {
        context.scene->Move(1);
        EXPECT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(viewport->Render(context.scene.get()), rm::Ok);
        EXPECT_EQ(device->Update(), rm::Ok);
        return *surface;
    }
    rm::Ref<rm::Frame> Place(rm::MeshBuilder* mesh, rm::Vector at, rm::Vector dir, rm::Vector up) {
        auto f = rm::CreateFrame(context.scene.get());
        f->SetPosition(context.scene.get(), at.x, at.y, at.z);
        f->SetOrientation(context.scene.get(), dir.x, dir.y, dir.z, up.x, up.y, up.z);
        f->AddVisual(mesh);
        return f;
    }
};

TEST_F(LightsGoldenTest, SpotLightConeOnAWall) {
    // A white wall 20 units ahead, dimly lit, and a spot light from the upper left
    // whose cone is set in the light dialog.
    AmbientLight->SetColor(0xFF202020);
    context.camera->SetPosition(context.scene.get(), 0, 0, -20);
    context.camera->SetOrientation(context.scene.get(), 0, 0, 1, 0, 1, 0);
    auto wall = render_test::Grid(30, 40);
    auto wall_frame = Place(wall.get(), {0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    int slot = 0;
    ASSERT_TRUE(CreateLight(LIGHT_SPOT, &context, {-1.8f, 1.1f, -14}, {1.8f, -1.1f, 14}, {0, 1, 0}, LIGHT_SLOT_FREE, 0xFFE0A0, &slot));
    PickLight(slot);
    headless::QueueSetText("LIGHT", 1069, "12");
    headless::QueueSetText("LIGHT", 1070, "24");
    headless::QueueSetText("LIGHT", 1071, "0");
    headless::QueuePress("LIGHT", ui::IdOk);
    Command(40021);
    ASSERT_EQ(DialogsNamed("LIGHT"), 1u);
    EXPECT_NEAR(LightOf(slot)->GetUmbra(), 12 / 360.0 * 6.28, 1e-5);
    render_test::ExpectGolden(Draw(), "spot_light", "scene");
}

TEST_F(LightsGoldenTest, ShadowPlateOverAChequeredFloor) {
    AmbientLight->SetColor(0xFF505050);
    // The shadow light comes up 10 units in front of the camera, its plate 10 below that.
    context.camera->SetPosition(context.scene.get(), 0, 10, -10);
    context.camera->SetOrientation(context.scene.get(), 0, 0, 1, 0, 1, 0);
    headless::QueueCheck("SHADOW", 1285, true);   // a point light
    headless::QueuePress("SHADOW", ui::IdOk);
    Command(40137);
    ASSERT_TRUE(ShadowFrame[0]);
    rm::Vector plate = ShadowFrame[0]->GetPosition(context.scene.get());
    EXPECT_NEAR(plate.y, 0, 1e-4f);
    // A chequered floor 0.4 below the plate, and the camera looking down on both at an angle.
    auto floor = render_test::Grid(3, 6);
    for (size_t i = 0; i < floor->faces.size(); ++i)
        floor->faces[i].color = (i / 6 + i % 6) % 2 ? 0xFFE04040 : 0xFFF0F0F0;
    auto floor_frame = Place(floor.get(), {plate.x, plate.y - 0.4f, plate.z}, {0, -1, 0}, {0, 0, 1});
    context.camera->SetPosition(context.scene.get(), plate.x, plate.y + 1.6f, plate.z - 0.9f);
    context.camera->SetOrientation(context.scene.get(), 0, -1.6f, 0.9f, 0, 0.9f, 1.6f);
    render_test::ExpectGolden(Draw(), "shadow_plate", "scene");
}

}  // namespace
}  // namespace lights_test
