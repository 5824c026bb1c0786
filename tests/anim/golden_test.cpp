// Pictures of recorded scenes at their keys and in the middle of playback, compared with
// golden images.
#include <sstream>
#include "anim_fixture.h"
#include "render/render_fixture.h"

namespace anim_test {
namespace {

// A box 6 wide, 6 high and 3 deep, each side its own colour.
std::string BigBoxX() {
    // Starts from BoxX's text and rewrites only the eight corner coordinates, so the faces and
    // colours stay as BoxX has them.
    std::string x = BoxX();
    // Scale the corners of the small box by 3.
    const std::pair<const char*, const char*> corners[] = {
        {"-1.0;-1.0;-0.5;", "-3.0;-3.0;-1.5;"}, {"-1.0;1.0;-0.5;", "-3.0;3.0;-1.5;"},
        {"1.0;1.0;-0.5;", "3.0;3.0;-1.5;"},     {"1.0;-1.0;-0.5;", "3.0;-3.0;-1.5;"},
        {"-1.0;-1.0;0.5;", "-3.0;-3.0;1.5;"},   {"-1.0;1.0;0.5;", "-3.0;3.0;1.5;"},
        {"1.0;1.0;0.5;", "3.0;3.0;1.5;"},       {"1.0;-1.0;0.5;", "3.0;-3.0;1.5;"},
    };
    // Each triple is replaced at its first occurrence. A triple absent from the text makes find
    // return npos, and replace then throws std::out_of_range.
    for (const auto& [from, to] : corners) x.replace(x.find(from), std::strlen(from), to);
    return x;
}

// A wall of cols x rows squares facing -z, two greys in a checker, centred on its origin.
std::string WallX(float width, float height, int cols, int rows) {
    // Writes a DirectX .x text mesh: the vertex list, the quad faces, then a material list giving
    // each face material 0 or 1.
    std::ostringstream x;
    x << "xof 0302txt 0032\nMesh wall {\n " << (cols + 1) * (rows + 1) << ";\n";
    // Vertices go row by row, cols + 1 to a row. For the 64 x 48 wall of 8 x 6 squares, vertex i
    // of a row sits at x = -32 + 8i, so each square is 8 units wide. The last entry closes the
    // list with ";;" and the others end with a comma.
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i)
            x << " " << (-width / 2 + width * float(i) / float(cols)) << ";"
              << (-height / 2 + height * float(j) / float(rows)) << ";0.0;" << (j == rows && i == cols ? ";" : ",")
              << "\n";
    x << " " << cols * rows << ";\n";
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // a is a square's lower-left vertex and b the one above it, one row of cols + 1
            // further on. With cols 8 the first square is 0, 9, 10, 1.
            const int a = j * (cols + 1) + i, b = a + cols + 1;
            x << " 4;" << a << "," << b << "," << b + 1 << "," << a + 1 << ";"
              << (j == rows - 1 && i == cols - 1 ? ";" : ",") << "\n";
        }
    x << " MeshMaterialList { 2; " << cols * rows << ";";
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) x << " " << (i + j) % 2 << (j == rows - 1 && i == cols - 1 ? ";" : ",");
    x << "\n  Material { 0.75;0.72;0.65;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
         "  Material { 0.35;0.38;0.45;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n}\n";
    return x.str();
}

// A square panel 8 x 8 facing +z, the way an object that looks at the camera turns,
// orange with a dark inner square.
std::string PanelX() {
    // The outer quad lies at z 0 with material 0. The inner quad sits at z 0.1 with material 1.
    return "xof 0302txt 0032\n"
           "Mesh panel {\n 8;\n"
           " -4.0;-4.0;0.0;, -4.0;4.0;0.0;, 4.0;4.0;0.0;, 4.0;-4.0;0.0;,\n"
           " -2.0;-2.0;0.1;, -2.0;2.0;0.1;, 2.0;2.0;0.1;, 2.0;-2.0;0.1;;\n"
           " 2;\n 4;0,3,2,1;, 4;4,7,6,5;;\n"
           " MeshMaterialList { 2; 2; 0,1;\n"
           "  Material { 1.0;0.55;0.1;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.15;0.2;0.5;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n"
           "}\n";
}

// Renders the scene from the program's camera into a golden target, with the checker wall behind
// and one directional light. Draw clears, renders and updates, then returns the surface for pixel
// counting and golden comparison.
class AnimGoldenTest : public AnimTest {
protected:
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;

    void SetUp() override {
        AnimTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(Camera(), surface, device, viewport));
        viewport->SetFront(1);
        viewport->SetBack(200);
        viewport->SetField(0.5f);
        // Drawn treats exactly 0x20, 0x30, 0x40 as empty, so this colour and that test must change
        // together.
        scene->SetSceneBackground(0xFF203040);
        rm::Ref<rm::Frame> sun = rm::CreateFrame(scene);
        sun->SetOrientation(scene, 0.4f, -0.6f, 1, 0, 1, 0);
        sun->AddLight(rm::CreateLightRGB(rm::LightType::Directional, 0.7f, 0.7f, 0.7f).get());
        int wall = 0;
        // The wall stands at (0, 10, 14). LoadObject must return 1 and writes the slot it used.
        ASSERT_EQ(LoadObject(Write(root / "wall.x", WallX(64, 48, 8, 6)), window, TheRenderContext, {0, 10, 14}, 0,
                             {0, 0, 1}, {0, 1, 0}, 0, 0, &wall),
                  1);
    }
    void TearDown() override {
        viewport.reset();
        device.reset();
        AnimTest::TearDown();
    }
    // Writes the text to a file under the test root and loads it facing +z with +y up. A failed
    // load is only an expectation failure, and the slot is returned anyway.
    int Load(const std::string& name, const std::string& text, rm::Vector at) {
        int slot = 0;
        EXPECT_EQ(LoadObject(Write(root / name, text), window, TheRenderContext, at, 0, {0, 0, 1}, {0, 1, 0}, 0, 0,
                             &slot),
                  1);
        return slot;
    }
    // Returns a reference to the one fixture surface, so the next Draw overwrites what an earlier
    // call returned.
    const dd::Surface& Draw() {
        EXPECT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
        EXPECT_EQ(viewport->Render(scene), rm::Ok);
        EXPECT_EQ(device->Update(), rm::Ok);
        return *surface;
    }
    // Frames of playback with a fixed tick, so spins turn the same on every machine.
    void Ticks(int n) {
        // Each call moves the scene by a fixed step of 1, never by elapsed real time.
        for (int i = 0; i < n; ++i) scene->Move(1);
    }
    // How many pixels show something other than the background.
    int Drawn(const dd::Surface& s) {
        int n = 0;
        // A pixel counts when any channel differs from the background.
        for (const render_test::Rgb& c : render_test::SurfaceRgb(s)) n += !(c.r == 0x20 && c.g == 0x30 && c.b == 0x40);
        return n;
    }
    void ExpectGolden(const dd::Surface& s, const std::string& name) { render_test::ExpectGolden(s, name, "anim"); }
};

// Key 1 is at (-8, 8, 0) and key 2 at (8, 12, 0), turned 0.8. The box is then moved to the origin,
// so First and Next must place it from the keys, not from where it was left.
TEST_F(AnimGoldenTest, AnObjectRecordedAtTwoKeysStandsAtEachOfThemThere) {
    const int s = Load("big.x", BigBoxX(), {-8, 8, 0});
    Select(ObjectFrame[s].get());
    StartRecording();
    Post(40009);
    Place(ObjectFrame[s].get(), {8, 12, 0}, 0.8f);
    Post(40009);
    Place(ObjectFrame[s].get(), {0, 0, 0});   // moved since; the keys bring it back

    Post(40014);   // First: key 1
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{-8, 8, 0}));
    const dd::Surface& one = Draw();
    // 160 * 120 * 9 / 10 = 17280: the wall and box must cover more than that many pixels.
    EXPECT_GT(Drawn(one), 160 * 120 * 9 / 10);
    ExpectGolden(one, "key_one");

    Post(40011);   // Next: glides to key 2
    // Next glides instead of jumping, so up to 30 fixed ticks are allowed for playback to stop on
    // key 2.
    for (int i = 0; i < 30 && Playing; ++i) Ticks(1);
    ASSERT_EQ(Playing, 0);
    ASSERT_EQ(CurrentKey, 2);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{8, 12, 0}));
    const dd::Surface& two = Draw();
    EXPECT_GT(Drawn(two), 160 * 120 * 9 / 10);
    ExpectGolden(two, "key_two");
}

TEST_F(AnimGoldenTest, ASpinningObjectOnItsPathBesideAnAlignedOne) {
    const int spinning = Load("big.x", BigBoxX(), {-12, 4, 0}), aligned = Load("big2.x", BigBoxX(), {-12, 16, 0});
    Select(ObjectFrame[spinning].get());
    // The rotate dialog's fields are queued before Set Rotation opens it.
    headless::QueueSetText("ROTATE", 1045, "0.3");
    headless::QueueSetText("ROTATE", 1046, "1");
    headless::QueueSetText("ROTATE", 1047, "0.2");
    headless::QueueSetText("ROTATE", 1048, "400");
    headless::QueuePress("ROTATE", ui::IdOk);
    Post(40022);   // Set Rotation
    Post(40125);   // keeps its own turn on the path
    StartRecording();
    // The aligned box is keyed explicitly. Add New Key then keys the selected spinning box and
    // moves on.
    AddKeyForFrame(ObjectFrame[aligned].get());
    Post(40009);
    Place(ObjectFrame[spinning].get(), {12, 4, 0});
    Place(ObjectFrame[aligned].get(), {12, 16, 0}, 1.2f);
    AddKeyForFrame(ObjectFrame[aligned].get());
    Post(40009);
    Speed = 0.05f;
    Post(40068);
    Ticks(10);
    ASSERT_EQ(Playing, 1);
    ASSERT_NEAR(AnimationTime, 1.5f, 1e-4f);
    EXPECT_NEAR(Pos(ObjectFrame[spinning].get()).x, Pos(ObjectFrame[aligned].get()).x, 1e-3f);
    const dd::Surface& s = Draw();
    EXPECT_GT(Drawn(s), 160 * 120 * 9 / 10);
    ExpectGolden(s, "spinning_object");
}

// Three panels with LookAtCamera set are keyed with the camera at two places. Halfway through Play
// Once the camera stands on its interpolated path, looking at its interpolated target. Each
// panel's direction is the normalised vector from the panel to the camera.
TEST_F(AnimGoldenTest, PanelsThatLookAtTheCameraAsItSwingsRound) {
    int panels[3];
    const rm::Vector places[3] = {{-14, 6, 0}, {0, 14, 4}, {14, 6, 0}};
    for (int i = 0; i < 3; ++i) {
        panels[i] = Load("panel" + std::to_string(i) + ".x", PanelX(), places[i]);
        ObjectParams[panels[i]].LookAtCamera = 1.0f;   // as "Look At Camera" sets it
    }
    StartRecording();
    // Places and aims the camera, keys every panel, then Add New Key records the key and moves to
    // the next one.
    auto key = [&](rm::Vector camera, rm::Vector look_at) {
        Camera()->SetPosition(scene, camera.x, camera.y, camera.z);
        const rm::Vector d = look_at - camera;
        Camera()->SetOrientation(scene, d.x, d.y, d.z, 0, 1, 0);
        for (int p : panels) AddKeyForFrame(ObjectFrame[p].get());
        Post(40009);
    };
    key({-30, 18, -30}, {0, 8, 0});
    // The panels are raised by 2 between the keys, so their paths change too.
    for (int i = 0; i < 3; ++i) Place(ObjectFrame[panels[i]].get(), places[i] + rm::Vector{0, 2, 0});
    key({30, 4, -36}, {0, 10, 4});
    Speed = 0.05f;
    Post(40068);
    Ticks(10);
    ASSERT_NEAR(AnimationTime, 1.5f, 1e-4f);
    // The camera is on its path, turned towards its interpolated target point, and every
    // panel faces it.
    rm::Vector p, target;
    ASSERT_TRUE(CameraPositionAnimation->Evaluate(AnimationTime, p));
    ASSERT_TRUE(CameraTargetAnimation->Evaluate(AnimationTime, target));
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), p);
    EXPECT_PRED_FORMAT2(NearVec, Dir(Camera()), rm::Normalize(target - p));
    for (int i : panels)
        EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[i].get()), rm::Normalize(Pos(Camera()) - Pos(ObjectFrame[i].get())));
    const dd::Surface& s = Draw();
    EXPECT_GT(Drawn(s), 160 * 120 * 9 / 10);
    ExpectGolden(s, "looked_at_camera");
}

}  // namespace
}  // namespace anim_test
