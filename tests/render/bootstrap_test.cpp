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
        // mkdtemp fills in the X's and creates a private directory; config and temporary files are
        // sent there so the test writes nowhere else.
        char pattern[] = "/tmp/mrvx-boot-XXXXXX";
        home = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        // Process globals, the ui layer and the refused display modes are reset, so each test
        // starts as a fresh program.
        ResetProcessState();
        ui::ResetAll();
        headless::Install();
        dd::ClearRefusedModes();
        RegisterResources();
        // The data meshes are copied beside the built program.
        ProgramDir = HomeDir = std::string(MRVX_BINARY_DIR) + "/";
        OwnExePath = ProgramDir + "mrvx";
        RuntimeSize = sys::kNoFileSize;
        // TempDir is made after TMPDIR was pointed into home, so remove_all in TearDown takes it
        // away too.
        TempDir = sys::MakePrivateTempDir();
        GridFlags = 8;
    }
    void TearDown() override {
        ShutDown();
        ExpectScriptFollowed();
        ui::ResetAll();
        fs::remove_all(home);
    }
    // The globals are set before the main window is created, since the editor is built from them
    // as the window comes up.
    void Start(const std::string& argument, int width = 800, int height = 600, int play_mode = 0) {
        CommandArgument = argument;
        PlayMode = play_mode;
        DisplayWidth = width;
        DisplayHeight = height;
        ASSERT_TRUE(RegisterViewerClass());
        ASSERT_NE(CreateMainWindow(1), 0u);
        // With this timer killed, its messages no longer come into the queue while the test runs.
        ui::KillTimer(TransformBarTimer);
    }
    rm::Frame* Scene() { return TheRenderContext->scene.get(); }
};

static void ExpectVector(rm::Vector v, float x, float y, float z) {
    // Positions pass through frame transforms, so they are compared within 1e-3 and not exactly.
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
}

TEST_F(BootstrapTest, EmptyEditorHasTheCameraCompassAndGrid) {
    Start("");
    rm::Frame* camera = TheRenderContext->camera.get();
    // The camera starts at 0,10,-40 looking along +z with +y up, hung under the pivot frame, which
    // hangs under the scene.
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
    // Offset in camera space: z -1.3 puts the compass behind the camera.
    ExpectVector(CompassFrame->GetPosition(camera), 0.35f, 0.27f, -1.3f);
    EXPECT_FALSE(CompassFrame->GetVisuals().empty());
    ASSERT_TRUE(GridFrame && AxisFrame);
    EXPECT_EQ(GridFrame->GetParent(), Scene());
    EXPECT_EQ(GridFrame->GetVisuals().size(), 3u);
    // No file name is set for object slot 1, since nothing was loaded.
    EXPECT_EQ(ObjectFileName[1][0], 0);
    EXPECT_EQ(CameraViews[6].DirY, -1.0f);    // the top view looks down
    EXPECT_EQ(CameraViews[6].PosY, 100.0f);
    // The start produced no message boxes.
    EXPECT_TRUE(headless::MessageTexts().empty());

    // The grid follows the camera in whole cells.
    camera->SetPosition(Scene(), 45, 10, -45);
    ASSERT_EQ(RenderFrame(), 1);
    // A camera at 45,10,-45 puts the grid at 40,0,-40: x and z are cut toward zero, and y stays 0.
    ExpectVector(GridFrame->GetPosition(Scene()), 40, 0, -40);
}

TEST_F(BootstrapTest, CommandLineObjectStandsItsDepthPlusThirtyAheadOfTheCamera) {
    // A box 4 deep (z from -1 to 3); the one size step of a load makes that 4.08.
    const std::string object = (home / "box.x").string();
    // A text .x mesh of 8 corners and 6 four-sided faces, x and y from -0.5 to 0.5.
    std::ofstream(object) << "xof 0302txt 0032\n"
                             "Mesh box {\n 8;\n"
                             " -0.5;-0.5;-1;, -0.5;0.5;-1;, 0.5;0.5;-1;, 0.5;-0.5;-1;,\n"
                             " -0.5;-0.5;3;, -0.5;0.5;3;, 0.5;0.5;3;, 0.5;-0.5;3;;\n"
                             " 6;\n 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;\n"
                             "}\n";
    Start(object);
    // On failure, the first message box text explains why the load failed.
    ASSERT_TRUE(ObjectSlotInUse(1)) << (headless::MessageTexts().empty() ? "" : headless::MessageTexts()[0]);
    // Measured in camera space: 4 deep × 1.02 = 4.08, plus 30, puts the box 34.08 straight ahead.
    ExpectVector(ObjectFrame[1]->GetPosition(TheRenderContext->camera.get()), 0, 0, 4 * 1.02f + 30);
}

TEST_F(BootstrapTest, CommandLineObjectStandsAheadWithAGreyPointLight) {
    ASSERT_TRUE(InCorpus("x/crate.x"));
    // 640 by 480 in play mode 1.
    Start(CorpusPath("x/crate.x"), 160 * 4, 120 * 4, 1);
    ASSERT_TRUE(ObjectSlotInUse(1)) << (headless::MessageTexts().empty() ? "" : headless::MessageTexts()[0]);
    EXPECT_EQ(std::string(LightLabel[1], 2), "31");
    ExpectVector(LightFrame[1]->GetPosition(Scene()), 5, 15, -25);
    rm::Light* light = FirstLightOf(LightFrame[1].get());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetType(), rm::LightType::Point);
    // Only the low 24 bits are compared, and they must be the grey 0xAAAAAA.
    EXPECT_EQ(light->GetColor() & 0xFFFFFF, 0xAAAAAAu);

    ASSERT_EQ(RenderFrame(), 1);
    // The rendered frame must match the stored golden picture "start_with_object".
    render_test::ExpectGolden(*TheRenderContext->primary, "start_with_object");
}

// A 24-bit BMP, left half red, right half blue.
static void WriteHalvesBmp(const std::string& path, int w, int h) {
    // Each row of pixels is padded to a multiple of 4 bytes: width 40 gives 120 bytes as they are,
    // while 41 would give 123 rounded up to 124.
    const int row = (w * 3 + 3) & ~3;
    // 54 header bytes (14 of file header and 40 of info header) come before the pixels, and the
    // zero fill leaves each pixel black until it is coloured.
    std::vector<uint8_t> b(54 + size_t(row) * h, 0);
    // Writes v little-endian, low byte first.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A positive height means the rows are stored bottom-up.
    put32(22, uint32_t(h));
    // One plane, and 24 bits per pixel.
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[54 + size_t(y) * row + size_t(x) * 3];   // blue, green, red
            // The left half gets full red and the right half full blue.
            if (x < w / 2) p[2] = 0xFF;
            else p[0] = 0xFF;
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST_F(BootstrapTest, CommandLinePictureIsThePictureObjectTheLoadCommandMakes) {
    const std::string picture = (home / "halves.bmp").string();
    WriteHalvesBmp(picture, 40, 20);
    Start(picture, 640, 480, 1);
    ASSERT_TRUE(ObjectSlotInUse(1)) << (headless::MessageTexts().empty() ? "" : headless::MessageTexts()[0]);
    EXPECT_TRUE(headless::MessageTexts().empty());
    // The object remembers the picture's full path as its texture name.
    EXPECT_STREQ(ObjectTextureName[1], picture.c_str());
    rm::Frame* camera = TheRenderContext->camera.get();
    ExpectVector(ObjectFrame[1]->GetPosition(camera), 0, 0, GetObjectSize(ObjectFrame[1].get()).z + 30);
    ExpectVector(LightFrame[1]->GetPosition(Scene()), 5, 15, -25);

    // The picture faces the camera the right way round: red on the left, blue on the right.
    ASSERT_EQ(RenderFrame(), 1);
    std::vector<render_test::Rgb> rgb = render_test::SurfaceRgb(*TheRenderContext->primary);
    // Row 240 is the middle of 480, and x 300 and 340 lie either side of the centre at 320.
    const render_test::Rgb left = rgb[240 * 640 + 300], right = rgb[240 * 640 + 340];
    // Each side's own colour must be more than twice the other one plus 20, so a mirrored picture
    // fails.
    EXPECT_GT(left.r, 2 * left.b + 20);
    EXPECT_GT(right.b, 2 * right.r + 20);

    // The load command (F4, file colours kept) makes the same object from the same file.
    headless::QueueFile(picture);
    ASSERT_EQ(ObjectKeyDown(MainWindow, ui::KeyF1 + 3), 1);
    // The load puts the new object in slot 2, beside the command-line one in slot 1.
    ASSERT_EQ(CurrentObject, 2);
    rm::MeshBuilder* given = GetMeshBuilder(ObjectFrame[1].get());
    rm::MeshBuilder* loaded = GetMeshBuilder(ObjectFrame[2].get());
    ASSERT_TRUE(given && loaded);
    ASSERT_EQ(given->vertices.size(), loaded->vertices.size());
    for (size_t i = 0; i < given->vertices.size(); ++i) {
        ExpectVector(given->vertices[i], loaded->vertices[i].x, loaded->vertices[i].y, loaded->vertices[i].z);
        EXPECT_FLOAT_EQ(given->texcoords[i].u, loaded->texcoords[i].u);
        EXPECT_FLOAT_EQ(given->texcoords[i].v, loaded->texcoords[i].v);
    }
    ASSERT_EQ(given->GetFaceCount(), loaded->GetFaceCount());
    for (size_t i = 0; i < given->GetFaceCount(); ++i) EXPECT_EQ(given->GetFace(i)->color, loaded->GetFace(i)->color);
    rm::Texture* a = given->GetFace(0)->texture.get();
    rm::Texture* b = loaded->GetFace(0)->texture.get();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->texels, b->texels);
    // The parameters of both objects must be equal byte for byte.
    EXPECT_EQ(std::memcmp(&ObjectParams[1], &ObjectParams[2], sizeof ObjectParams[1]), 0);
    // Both face the camera.
    rm::Vector d1, u1, d2, u2;
    ObjectFrame[1]->GetOrientation(camera, d1, u1);
    ObjectFrame[2]->GetOrientation(camera, d2, u2);
    ExpectVector(d1, d2.x, d2.y, d2.z);
    ExpectVector(u1, u2.x, u2.y, u2.z);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(BootstrapTest, OverlayTextsAndPlaces) {
    Start("", 640, 480);
    EXPECT_DOUBLE_EQ(TextScale, 0.625);
    // A value of 0.6 is shown as "FPS:60".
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
    // With Kind 4 and Vec1 at 1,0,0, the distance moved is position minus Vec1: 1,2,3 - 1,0,0 =
    // 0,2,3.
    PendingUndo.Kind = 4;
    PendingUndo.Vec1[0] = 1;
    Recording = 1;
    AnimateCamera = 1;
    ComposeEditorOverlay(o, 640, 480);
    // Six lines now; the line at index 3 is not checked.
    ASSERT_EQ(o.count, 6);
    EXPECT_STREQ(o.lines[1].text, "Current Position X:1.00 Y:2.00 Z:3.00");
    // 400 - 31.25 = 368.75, cut to 368.
    EXPECT_EQ(o.lines[1].y, 368);   // 400 - 31.25, cut toward zero
    EXPECT_STREQ(o.lines[2].text, "Moved For  X:0.00 Y:2.00 Z:3.00");
    EXPECT_EQ(o.lines[2].y, 384);   // 400 - 15.625
    EXPECT_STREQ(o.lines[4].text, "REC Obj.");
    EXPECT_EQ(o.lines[4].x, 577);   // 640 - 62.5
    EXPECT_EQ(o.lines[4].color, 0x0064FFu);
    EXPECT_STREQ(o.lines[5].text, "&Camera");
    EXPECT_EQ(o.lines[5].y, 12 + 12);
    // The drag, recording and camera flags are cleared so the play-mode check starts from none of
    // them.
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
    // The saver's frame-rate text stands at x 12, not the editor's 6.
    EXPECT_EQ(o.lines[0].x, 12);
}

TEST_F(BootstrapTest, FramePacingAndPresentation) {
    Start("", 640, 480);
    // Editor frames are copied below the menu bar; playing frames are flipped whole.
    auto first_pixel = [] { return *reinterpret_cast<uint16_t*>(TheRenderContext->primary->Row(0)); };
    dd::FillRect(*TheRenderContext->primary, nullptr, 0x1234);
    ASSERT_EQ(RenderFrame(), 1);
    // In the editor, the copy leaves row 0 of the primary surface as it was.
    EXPECT_EQ(first_pixel(), 0x1234);
    PlayMode = 1;
    ASSERT_EQ(RenderFrame(), 1);
    // In play mode, the whole frame replaces row 0 as well.
    EXPECT_NE(first_pixel(), 0x1234);   // the top row of the picture, flipped in
    PlayMode = 0;
    FrameRate = 10;   // frames per 10 ms: 1000 frames per second
    ASSERT_EQ(RenderFrame(), 1);
    // At FrameRate 10 the factor is 30/101, about 0.297.
    EXPECT_FLOAT_EQ(SpeedFactor, 30.0f / 101.0f);
    FrameRate = 0.1f;
    ASSERT_EQ(RenderFrame(), 1);
    // At FrameRate 0.1 the factor is 2.0.
    EXPECT_FLOAT_EQ(SpeedFactor, 2.0f);

    // With rendering switched off nothing is drawn or measured.
    RenderEnabled = 0;
    const float frames = FrameCount;
    dd::FillRect(*TheRenderContext->primary, nullptr, 0x1234);
    ASSERT_EQ(RenderFrame(), 1);
    // FrameCount stays as it was and the fill survives, so nothing was drawn or counted.
    EXPECT_EQ(FrameCount, frames);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(TheRenderContext->primary->Row(0)), 0x1234);
    RenderEnabled = 1;

    // A 5-6-5 background: pure red packs to 0xF800.
    Scene()->SetSceneBackground(0xFFFF0000);
    ClearBackBuffer();
    // 0xFFFF0000 has red 0xFF and no green or blue; 5 red bits, all set, at the top of 16 give
    // 0xF800.
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(TheRenderContext->back_buffer->Row(5)), 0xF800);
}

TEST_F(BootstrapTest, ClickSelectsTheObjectUnderTheCursor) {
    Start(std::string(MRVX_BINARY_DIR) + "/demo.x", 800, 600);
    ASSERT_TRUE(ObjectSlotInUse(1));
    ASSERT_EQ(RenderFrame(), 1);
    // The object stands straight ahead: the middle of the picture shows it.
    const int x = 400, y = (600 - ScrollBarMargin - ClientTopOffset + 1) / 2;
    ui::SendMessage(MainWindow, ui::MsgLButtonDown, ui::MouseLeft, ui::MakePoint(x, y));
    // The press both picks the object and selects it.
    EXPECT_EQ(PickedFrame.get(), ObjectFrame[1].get());
    EXPECT_EQ(SelectedFrame.get(), ObjectFrame[1].get());
    // The next message (the release) makes the pick the focus.
    ui::SendMessage(MainWindow, ui::MsgLButtonUp, 0, ui::MakePoint(x, y));
    // The focus visual is the object's mesh builder, not its frame.
    EXPECT_EQ(FocusVisual, GetMeshBuilder(ObjectFrame[1].get()));
    // Empty sky selects nothing.
    ui::SendMessage(MainWindow, ui::MsgLButtonDown, ui::MouseLeft, ui::MakePoint(60, 60));
    // A press on empty sky clears both the pick and the selection.
    EXPECT_FALSE(PickedFrame);
    EXPECT_FALSE(SelectedFrame);
    ui::SendMessage(MainWindow, ui::MsgLButtonUp, 0, ui::MakePoint(60, 60));
}
