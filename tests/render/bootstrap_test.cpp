// The first picture: the scene graph the editor starts with, what a command-line object
// adds, and the overlay texts of each frame.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include "anim/anim.h"
#include "app/app.h"
#include "editor/editor.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "render_fixture.h"
#include "resources/resources.h"
#include "scene/lights.h"
#include "scene/scene.h"
#include "support/corpus.h"
#include "support/script_check.h"

namespace fs = std::filesystem;

class BootstrapTest : public ::testing::Test {
protected:
    fs::path home;
    void SetUp() override {
        char pattern[] = "/tmp/mrvx-boot-XXXXXX";
        home = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        ResetProcessState();
        ui::ResetAll();
        headless::Install();
        dd::ClearRefusedModes();
        RegisterResources();
        // The data meshes are copied beside the built program.
        ProgramDir = HomeDir = std::string(MRVX_BINARY_DIR) + "/";
        OwnExePath = ProgramDir + "mrvx";
        RuntimeSize = sys::kNoFileSize;
        TempDir = sys::MakePrivateTempDir();
        GridFlags = 8;
    }
    void TearDown() override {
        ShutDown();
        ExpectScriptFollowed();
        ui::ResetAll();
        fs::remove_all(home);
    }
    void Start(const std::string& argument, int width = 800, int height = 600, int play_mode = 0) {
        CommandArgument = argument;
        PlayMode = play_mode;
        DisplayWidth = width;
        DisplayHeight = height;
        ASSERT_TRUE(RegisterViewerClass());
        ASSERT_NE(CreateMainWindow(1), 0u);
        ui::KillTimer(TransformBarTimer);
    }
    rm::Frame* Scene() { return TheRenderContext->scene.get(); }
};

static void ExpectVector(rm::Vector v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
}

TEST_F(BootstrapTest, EmptyEditorHasTheCameraCompassAndGrid) {
    Start("");
    rm::Frame* camera = TheRenderContext->camera.get();
    ExpectVector(camera->GetPosition(Scene()), 0, 10, -40);
    rm::Vector d, u;
    camera->GetOrientation(Scene(), d, u);
    ExpectVector(d, 0, 0, 1);
    ExpectVector(u, 0, 1, 0);
    EXPECT_EQ(camera->GetParent(), PivotFrame.get());
    EXPECT_EQ(PivotFrame->GetParent(), Scene());
    // The compass sits behind the camera, where nothing is drawn.
    ASSERT_TRUE(CompassFrame);
    EXPECT_EQ(CompassFrame->GetParent(), camera);
    ExpectVector(CompassFrame->GetPosition(camera), 0.35f, 0.27f, -1.3f);
    EXPECT_FALSE(CompassFrame->GetVisuals().empty());
    ASSERT_TRUE(GridFrame && AxisFrame);
    EXPECT_EQ(GridFrame->GetParent(), Scene());
    EXPECT_EQ(GridFrame->GetVisuals().size(), 3u);
    EXPECT_EQ(ObjectFileName[1][0], 0);
    EXPECT_EQ(CameraViews[6].DirY, -1.0f);    // the top view looks down
    EXPECT_EQ(CameraViews[6].PosY, 100.0f);
    EXPECT_TRUE(headless::MessageTexts().empty());

    // The grid follows the camera in whole cells.
    camera->SetPosition(Scene(), 45, 10, -45);
    ASSERT_EQ(RenderFrame(), 1);
    ExpectVector(GridFrame->GetPosition(Scene()), 40, 0, -40);
}

TEST_F(BootstrapTest, CommandLineObjectStandsItsDepthPlusThirtyAheadOfTheCamera) {
    // A box 4 deep (z from -1 to 3); the one size step of a load makes that 4.08.
    const std::string object = (home / "box.x").string();
    std::ofstream(object) << "xof 0302txt 0032\n"
                             "Mesh box {\n 8;\n"
                             " -0.5;-0.5;-1;, -0.5;0.5;-1;, 0.5;0.5;-1;, 0.5;-0.5;-1;,\n"
                             " -0.5;-0.5;3;, -0.5;0.5;3;, 0.5;0.5;3;, 0.5;-0.5;3;;\n"
                             " 6;\n 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;\n"
                             "}\n";
    Start(object);
    ASSERT_TRUE(ObjectSlotInUse(1)) << (headless::MessageTexts().empty() ? "" : headless::MessageTexts()[0]);
    ExpectVector(ObjectFrame[1]->GetPosition(TheRenderContext->camera.get()), 0, 0, 4 * 1.02f + 30);
}

TEST_F(BootstrapTest, CommandLineObjectStandsAheadWithAGreyPointLight) {
    ASSERT_TRUE(InCorpus("x/crate.x"));
    Start(CorpusPath("x/crate.x"), 160 * 4, 120 * 4, 1);
    ASSERT_TRUE(ObjectSlotInUse(1)) << (headless::MessageTexts().empty() ? "" : headless::MessageTexts()[0]);
    EXPECT_EQ(std::string(LightLabel[1], 2), "31");
    ExpectVector(LightFrame[1]->GetPosition(Scene()), 5, 15, -25);
    rm::Light* light = FirstLightOf(LightFrame[1].get());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetType(), rm::LightType::Point);
    EXPECT_EQ(light->GetColor() & 0xFFFFFF, 0xAAAAAAu);

    ASSERT_EQ(RenderFrame(), 1);
    render_test::ExpectGolden(*TheRenderContext->primary, "start_with_object");
}

TEST_F(BootstrapTest, OverlayTextsAndPlaces) {
    Start("", 640, 480);
    EXPECT_DOUBLE_EQ(TextScale, 0.625);
    DisplayedFrameRate = 0.6f;
    OverlayText o;
    ComposeEditorOverlay(o, 640, 480);
    ASSERT_EQ(o.count, 2);
    EXPECT_STREQ(o.lines[0].text, "FPS:60");
    EXPECT_EQ(o.lines[0].x, 6);
    EXPECT_EQ(o.lines[0].y, 12);
    EXPECT_EQ(o.lines[0].color, 0x0000FFu);
    EXPECT_STREQ(o.lines[1].text, "Main Camera Pos: X:0.00 Y:10.00 Z:-40.00");
    EXPECT_EQ(o.lines[1].x, 6);
    EXPECT_EQ(o.lines[1].y, 31);

    // A right drag shows where the frame is, and once captured how far it went.
    RightDragActive = 1;
    DraggedFrame = ObjectFrame[3];
    ObjectFrame[3]->SetPosition(Scene(), 1, 2, 3);
    PendingUndo.Kind = 4;
    PendingUndo.Vec1[0] = 1;
    Recording = 1;
    AnimateCamera = 1;
    ComposeEditorOverlay(o, 640, 480);
    ASSERT_EQ(o.count, 6);
    EXPECT_STREQ(o.lines[1].text, "Current Position X:1.00 Y:2.00 Z:3.00");
    EXPECT_EQ(o.lines[1].y, 368);   // 400 - 31.25, cut toward zero
    EXPECT_STREQ(o.lines[2].text, "Moved For  X:0.00 Y:2.00 Z:3.00");
    EXPECT_EQ(o.lines[2].y, 384);   // 400 - 15.625
    EXPECT_STREQ(o.lines[4].text, "REC Obj.");
    EXPECT_EQ(o.lines[4].x, 577);   // 640 - 62.5
    EXPECT_EQ(o.lines[4].color, 0x0064FFu);
    EXPECT_STREQ(o.lines[5].text, "&Camera");
    EXPECT_EQ(o.lines[5].y, 12 + 12);
    RightDragActive = 0;
    Recording = 0;
    AnimateCamera = 0;
    DraggedFrame.reset();

    // Playing: no editor texts, but a saver with the frame rate on shows it.
    PlayMode = 1;
    ComposeEditorOverlay(o, 640, 480);
    EXPECT_EQ(o.count, 0);
    SaverSettings.ShowFrameRate = 1;
    ComposeSaverOverlay(o);
    ASSERT_EQ(o.count, 1);
    EXPECT_STREQ(o.lines[0].text, "FPS:60");
    EXPECT_EQ(o.lines[0].x, 12);
}

TEST_F(BootstrapTest, FramePacingAndPresentation) {
    Start("", 640, 480);
    // Editor frames are copied below the menu bar; playing frames are flipped whole.
    auto first_pixel = [] { return *reinterpret_cast<uint16_t*>(TheRenderContext->primary->Row(0)); };
    dd::FillRect(*TheRenderContext->primary, nullptr, 0x1234);
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(first_pixel(), 0x1234);
    PlayMode = 1;
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_NE(first_pixel(), 0x1234);   // the top row of the picture, flipped in
    PlayMode = 0;
    FrameRate = 10;   // frames per 10 ms: 1000 frames per second
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_FLOAT_EQ(SpeedFactor, 30.0f / 101.0f);
    FrameRate = 0.1f;
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_FLOAT_EQ(SpeedFactor, 2.0f);

    // With rendering switched off nothing is drawn or measured.
    RenderEnabled = 0;
    const float frames = FrameCount;
    dd::FillRect(*TheRenderContext->primary, nullptr, 0x1234);
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(FrameCount, frames);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(TheRenderContext->primary->Row(0)), 0x1234);
    RenderEnabled = 1;

    // A 5-6-5 background: pure red packs to 0xF800.
    Scene()->SetSceneBackground(0xFFFF0000);
    ClearBackBuffer();
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(TheRenderContext->back_buffer->Row(5)), 0xF800);
}

TEST_F(BootstrapTest, ClickSelectsTheObjectUnderTheCursor) {
    Start(std::string(MRVX_BINARY_DIR) + "/demo.x", 800, 600);
    ASSERT_TRUE(ObjectSlotInUse(1));
    ASSERT_EQ(RenderFrame(), 1);
    // The object stands straight ahead: the middle of the picture shows it.
    const int x = 400, y = (600 - ScrollBarMargin - ClientTopOffset + 1) / 2;
    ui::SendMessage(MainWindow, ui::MsgLButtonDown, ui::MouseLeft, ui::MakePoint(x, y));
    EXPECT_EQ(PickedFrame.get(), ObjectFrame[1].get());
    EXPECT_EQ(SelectedFrame.get(), ObjectFrame[1].get());
    EXPECT_EQ(FocusVisual, GetMeshBuilder(ObjectFrame[1].get()));
    // Empty sky selects nothing.
    ui::SendMessage(MainWindow, ui::MsgLButtonDown, ui::MouseLeft, ui::MakePoint(60, 60));
    EXPECT_FALSE(PickedFrame);
    EXPECT_FALSE(SelectedFrame);
}
