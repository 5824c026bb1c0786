// Loading objects into slots: paths, slots, size steps, pictures, flattening, colours,
// clones and the mesh saves.
#include <cmath>
#include <cstring>
#include "objects_fixture.h"

namespace objects_test {
namespace {

// Counts the occupied slots from 1 up to SLOT_ROWS - 1; slot 0 is left out, so a fresh scene
// counts 0.
int UsedSlots() {
    int n = 0;
    for (int s = 1; s < SLOT_ROWS; ++s) n += ObjectSlotInUse(s);
    return n;
}

// Every case must leave no slot filled and the out-slot untouched, whatever LoadObject returns. "a
// b.x" returns 1 yet fills nothing, "a.x" is rejected for its length, and only the missing file
// raises a message box.
TEST_F(ObjectsTest, PathsThatLoadNothing) {
    WriteCube("a b.x");
    WriteText(dir + "notes.txt", "plain text");
    WriteText(dir + "broken.x", "xof 0302txt 0032\nMesh { 3; oops");
    // The relative case paths resolve inside the temporary directory; TearDown restores the saved
    // working directory.
    std::filesystem::current_path(dir);
    struct Case {
        const char* path;
        int result;
        const char* message;   // empty: none
    } cases[] = {
        {"a b.x", 1, ""},      // a blank second character: quiet success
        {"a.x", 0, ""},        // shorter than 5
        {"missing.x", 0, "X File 'missing.x' does not exist !\r\n"},
        {"notes.txt", 0, ""},  // neither a picture nor an X file
        {"broken.x", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        headless::ClearRecords();
        // Cleared before each case, so the check after the call shows that LoadObject marks the
        // scene modified even when it loads nothing.
        SceneModified = 0;
        int slot = -1;
        // An OK press is queued only when a message box is expected, so the scripted presses match
        // the boxes that are actually shown.
        if (*c.message) headless::QueuePress("MESSAGE", ui::IdOk);
        EXPECT_EQ(LoadObject(c.path, 0, &context, {}, 1.0, {0, 0, 1}, {0, 1, 0}, 0, 0, &slot), c.result);
        EXPECT_EQ(SceneModified, 1);
        // The -1 sentinel shows the out-slot is written only on a real load, not merely because
        // the result is 1.
        EXPECT_EQ(slot, -1);
        EXPECT_EQ(UsedSlots(), 0);
        std::vector<std::string> want;
        if (*c.message) want.push_back(c.message);
        EXPECT_EQ(headless::MessageTexts(), want);
    }
}

// The absolute path does not exist. The loader then finds the file by its name in the scene file's
// directory and records that found path as the slot's file name.
TEST_F(ObjectsTest, MissingFileIsFoundBesideTheSceneFile) {
    std::filesystem::create_directory(dir + "scenes");
    WriteCube("scenes/cube.x");
    SceneFilePath = dir + "scenes/demo.scn";
    // A failed load would come back negative through Load's -(result) - 10 mapping, so 1 proves
    // that the first free slot was filled.
    int slot = Load("/elsewhere/cube.x");
    ASSERT_EQ(slot, 1);
    EXPECT_STREQ(ObjectFileName[1], (dir + "scenes/cube.x").c_str());
}

TEST_F(ObjectsTest, SizeStepsScaleByTwoPercentSteps) {
    const std::string cube = WriteCube();
    // Each step scales by 2% and fractional steps round away from zero, e.g. 0.5 becomes one step
    // (1.02) and 2.5 becomes three (1.02^3). Because the cube is one unit wide, its measured size
    // equals the scale.
    struct Case {
        double steps;
        float scale;
    } cases[] = {{0, 1.0f}, {-1, 0.98f}, {0.5, 1.02f}, {1, 1.02f}, {2.5, 1.02f * 1.02f * 1.02f}, {-2, 0.98f * 0.98f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        int slot = Load(cube, c.steps);
        ASSERT_GE(slot, 1);
        rm::Vector size = GetObjectSize(ObjectFrame[slot].get());
        EXPECT_NEAR(size.x, c.scale, 1e-5);
        EXPECT_NEAR(size.y, c.scale, 1e-5);
        EXPECT_NEAR(size.z, c.scale, 1e-5);
        // The slot keeps the raw step value, such as 2.5, not the rounded count.
        EXPECT_EQ(ObjectSizeSteps[slot], float(c.steps));
        EXPECT_TRUE(GetMeshBuilder(ObjectFrame[slot].get())->GetPerspective());
    }
}

TEST_F(ObjectsTest, PictureObjectsTakeTheCarrierScaledByTenthsOfTheirPixels) {
    // The carrier is sized to a tenth of the picture's pixels with integer division. 320 x 200
    // gives 32 x 20, and 15 x 9 gives 1 x 0, a carrier with no height.
    struct Case {
        int w, h;
        float sx, sy;
    } cases[] = {{320, 200, 32, 20}, {15, 9, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        // WriteBmp takes 0x00BBGGRR, so 0x00336699 reads back from the texture as 0x996633 in the
        // low 24 bits.
        std::string path = WritePicture("pic" + std::to_string(c.w) + ".bmp", c.w, c.h, 0x00336699);
        int slot = Load(path);
        ASSERT_GE(slot, 1);
        rm::Vector size = GetObjectSize(ObjectFrame[slot].get());
        EXPECT_FLOAT_EQ(size.x, c.sx);
        EXPECT_FLOAT_EQ(size.y, c.sy);
        EXPECT_FLOAT_EQ(size.z, 0);
        EXPECT_STREQ(ObjectTextureName[slot], path.c_str());
        EXPECT_EQ(ObjectParams[slot].WrapMethod, WRAP_FLAT);
        rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[slot].get());
        ASSERT_TRUE(mb->GetFace(0)->texture);
        EXPECT_EQ(mb->GetFace(0)->texture->At(0, 0) & 0xFFFFFF, 0x996633u);
    }
}

// Load maps a result r to -r - 10. The unreadable picture gives -10 (r = 0) along with a message,
// and the missing carrier gives -(-1) - 10 = -9.
TEST_F(ObjectsTest, PictureFailures) {
    WriteText(dir + "fake.bmp", "not a picture");
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(Load(dir + "fake.bmp"), -10);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Can Not Load Tex\r\n"});
    // The carrier mesh is searched for under ProgramDir. The temporary directory holds none, so
    // loading the picture fails with -1.
    ProgramDir = dir;   // no carrier mesh anywhere
    EXPECT_EQ(Load(WritePicture("p.bmp", 20, 20)), -(-1) - 10);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(ObjectsTest, TopLevelMeshesAndFramesEndInOneBuilder) {
    // Two top-level meshes and one inside a frame translated by 5 along x, each a single triangle,
    // so the merged builder must hold 3 faces.
    WriteText(dir + "three.x",
              "xof 0302txt 0032\n"
              "Mesh a { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n"
              "Mesh b { 3; 0;0;1;, 1;0;1;, 0;1;1;; 1; 3;0,1,2;; }\n"
              "Frame f {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }\n"
              " Mesh c { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n");
    // Counted before the load so the scene's child count can be compared after it.
    const size_t children = context.scene->GetChildren().size();
    int slot = Load(dir + "three.x");
    ASSERT_EQ(slot, 1);
    rm::Frame* frame = ObjectFrame[1].get();
    ASSERT_EQ(frame->GetVisuals().size(), 1u);
    EXPECT_TRUE(frame->GetChildren().empty());
    rm::MeshBuilder* mb = GetMeshBuilder(frame);
    EXPECT_EQ(mb->GetFaceCount(), 3u);
    // The frame's triangle spans x 5..6 after its transform and the others start at 0, so the
    // merged width is 6.
    EXPECT_FLOAT_EQ(GetObjectSize(frame).x, 6);   // the frame's mesh was moved by 5
    // The slot's old frame went, the temporary container too.
    EXPECT_EQ(context.scene->GetChildren().size(), children);
}

// Loading from the menu repaints faces light grey (0xC8C8C8), while F4 keeps the file's materials.
// The grey.x case shows the repaint is skipped when face 0 is already that grey: face 1 then stays
// green.
TEST_F(ObjectsTest, MenuLoadPaintsLightGreyWhileF4KeepsTheFileColours) {
    const std::string cube = WriteCube();
    std::string grey_first = CubeX();
    // The red material of face 0 becomes 0.784314 per channel, which is 200/255, i.e. 0xC8.
    grey_first.replace(grey_first.find("1.0;0.0;0.0;1.0"), 15, "0.784314;0.784314;0.784314;1.0");
    WriteText(dir + "grey.x", grey_first);
    struct Case {
        bool menu;
        std::string path;
        uint32_t face0, face1;
    } cases[] = {
        {true, cube, 0xFFC8C8C8, 0xFFC8C8C8},
        {false, cube, 0xFFFF0000, 0xFF00FF00},
        {true, dir + "grey.x", 0xFFC8C8C8, 0xFF00FF00},   // face 0 already light grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.menu ? " menu" : " F4"));
        headless::QueueFile(c.path);
        SceneModified = 0;
        // Command 40045 serves as the menu load here, and KeyF1 + 3 is F4; both take their path
        // from the queued file chooser.
        EXPECT_EQ(c.menu ? ObjectCommand(0, 40045) : ObjectKeyDown(0, ui::KeyF1 + 3), 1);
        EXPECT_EQ(SceneModified, 1);
        rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[CurrentObject].get());
        ASSERT_TRUE(mb);
        EXPECT_EQ(mb->GetFace(0)->color, c.face0);
        EXPECT_EQ(mb->GetFace(1)->color, c.face1);
        EXPECT_EQ(LastFileChooser().request.title, "Open a Mesh file");
        // Placed its own depth plus 20 in front of the camera.
        rm::Vector at = ObjectFrame[CurrentObject]->GetPosition(context.camera.get());
        EXPECT_NEAR(at.z, 1.02f + 20, 1e-4);
    }
    // With the chooser cancelled, the "-" path loads nothing and LoadObject returns 0.
    headless::QueueCancelFile();
    EXPECT_EQ(LoadObject("-", 0, &context, {}, 1.0, {1, 0, 0}, {0, 1, 0}, 0, 0, nullptr), 0);
}

// Interactive loads may fill slots only up to 98, and a 99th interactive load is refused with a
// message; an explicit target of 99 still works.
TEST_F(ObjectsTest, InteractiveLoadsStopAtSlot98WhileSceneLoadingFillsSlot99) {
    const std::string cube = WriteCube();
    // Filling the file name is enough to mark a slot as used, so slots 1..97 count as taken
    // without loading any mesh.
    for (int s = 1; s <= 97; ++s) std::strcpy(ObjectFileName[s], "taken.x");
    headless::QueueFile(cube);
    EXPECT_EQ(ObjectKeyDown(0, ui::KeyF1 + 3), 1);
    EXPECT_STREQ(ObjectFileName[98], cube.c_str());
    headless::QueueFile(cube);
    headless::QueuePress("MESSAGE", ui::IdOk);
    int slot = 0;
    EXPECT_EQ(LoadObject("-", 0, &context, {}, 1.0, {1, 0, 0}, {0, 1, 0}, 0, 0, &slot), 0);
    EXPECT_EQ(headless::MessageTexts(), std::vector<std::string>{"Maximum # of objects is 99 !!\r\n"});
    // Load passes a target slot; 99 is accepted, but 100 makes LoadObject return 0, which maps to
    // -10.
    EXPECT_EQ(Load(cube, 0, {}, 0, 99), 99);
    EXPECT_EQ(Load(cube, 0, {}, 0, 100), -10);   // no such slot
}

// The clone lands 0.1 lower on every axis and copies parameters, file names, size steps and frame
// colour, but gets its own mesh.
TEST_F(ObjectsTest, CloneCopiesTheObjectSlightlyOffset) {
    const std::string cube = WriteCube();
    // Two size steps make the source 1.02^2 wide at (10, 0, 5); this value is checked again after
    // the copy is scaled.
    const int source = Load(cube, 2, {10, 0, 5});
    ASSERT_EQ(source, 1);
    ObjectParams[1].TileU = 3;
    ObjectParams[1].WrapMethod = WRAP_CYLINDER;
    std::strcpy(ObjectAlphaTextureName[1], "alpha.bmp");
    ObjectFrame[1]->SetColor(0xFF112233);
    const ObjectParamsRecord params = ObjectParams[1];

    SelectedFrame = ObjectFrame[1];
    // Command 101 clones the selected frame into the next free slot and makes it the current
    // object.
    EXPECT_EQ(ObjectCommand(0, 101), 1);
    const int n = CurrentObject;
    ASSERT_EQ(n, 2);
    rm::Vector at = ObjectFrame[n]->GetPosition(context.scene.get());
    EXPECT_NEAR(at.x, 9.9f, 1e-5);
    EXPECT_NEAR(at.y, -0.1f, 1e-5);
    EXPECT_NEAR(at.z, 4.9f, 1e-5);
    EXPECT_EQ(std::memcmp(&ObjectParams[n], &params, sizeof params), 0);
    EXPECT_STREQ(ObjectFileName[n], cube.c_str());
    EXPECT_STREQ(ObjectAlphaTextureName[n], "alpha.bmp");
    EXPECT_EQ(ObjectSizeSteps[n], 2.0f);
    EXPECT_EQ(ObjectFrame[n]->GetColor(), 0xFF112233u);
    // The copy's mesh is its own; the source stays where it was.
    rm::MeshBuilder* copy = GetMeshBuilder(ObjectFrame[n].get());
    rm::MeshBuilder* original = GetMeshBuilder(ObjectFrame[1].get());
    ASSERT_NE(copy, original);
    // Doubling the copy must leave the source's size and position unchanged, which shows the two
    // builders are not shared.
    copy->Scale(2, 2, 2);
    EXPECT_NEAR(GetObjectSize(ObjectFrame[1].get()).x, 1.02f * 1.02f, 1e-5);
    EXPECT_EQ(ObjectFrame[1]->GetPosition(context.scene.get()), (rm::Vector{10, 0, 5}));
}

// Each case must leave every slot's frame pointer unchanged and show exactly the listed messages.
// A selected light is refused without any message, and command 101 returns 1 in every case.
TEST_F(ObjectsTest, CloneRefusals) {
    const std::string cube = WriteCube();
    ASSERT_EQ(Load(cube), 1);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> messages;
    } cases[] = {
        {"light", [] { SelectedFrame = LightFrame[3]; }, {}},
        {"nothing selected", [] { SelectedFrame.reset(); }, {"Object not selected!\r\n"}},
        {"playing", [] { SelectedFrame = ObjectFrame[1]; Playing = 1; }, {"Can`t do this while playing animation !!!\r\n"}},
        {"no object", [this] { SelectedFrame = rm::CreateFrame(context.scene.get()); }, {"Err 101\r\n"}},
        {"all slots taken", [] {
             SelectedFrame = ObjectFrame[1];
             // Slots 2..99 marked taken leave the clone nowhere to go.
             for (int s = 2; s <= 99; ++s) std::strcpy(ObjectFileName[s], "taken.x");
         }, {"Maximum # of objects is 99 !!\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::ClearRecords();
        c.prepare();
        // A snapshot of every slot's frame before the command, so any slot the refused clone
        // touched would show in the comparison.
        rm::Frame* frames[SLOT_ROWS];
        for (int s = 0; s < SLOT_ROWS; ++s) frames[s] = ObjectFrame[s].get();
        for (size_t i = 0; i < c.messages.size(); ++i) headless::QueuePress("MESSAGE", ui::IdOk);
        EXPECT_EQ(ObjectCommand(0, 101), 1);
        for (int s = 0; s < SLOT_ROWS; ++s) EXPECT_EQ(ObjectFrame[s].get(), frames[s]);
        EXPECT_EQ(headless::MessageTexts(), c.messages);
        // Reset because the "playing" case sets it and the later cases must not inherit it.
        Playing = 0;
    }
}

TEST_F(ObjectsTest, SavedSelectedObjectLoadsBackWithTheSameGeometryAndColours) {
    const std::string cube = WriteCube();
    // Loaded with one size step, a position and a colour, so the saved file must carry scaled,
    // coloured faces.
    ASSERT_EQ(Load(cube, 1, {3, 4, 5}, 0xFF804020), 1);
    const std::string out = dir + "saved.x";
    SelectedFrame = ObjectFrame[1];
    headless::QueueFile(out);
    EXPECT_EQ(ObjectCommand(0, 40005), 1);
    EXPECT_EQ(LastFileChooser().request.title, "Save sellected object");
    ASSERT_TRUE(std::filesystem::exists(out));

    // The saved file loads into the next free slot, and its faces are compared vertex by vertex
    // and colour by colour with the source's.
    const int again = Load(out);
    ASSERT_EQ(again, 2);
    rm::MeshBuilder* a = GetMeshBuilder(ObjectFrame[1].get());
    rm::MeshBuilder* b = GetMeshBuilder(ObjectFrame[2].get());
    ASSERT_EQ(a->GetFaceCount(), b->GetFaceCount());
    for (size_t f = 0; f < a->GetFaceCount(); ++f) {
        EXPECT_EQ(a->faces[f].color, b->faces[f].color);
        ASSERT_EQ(a->faces[f].vertices.size(), b->faces[f].vertices.size());
        for (size_t k = 0; k < a->faces[f].vertices.size(); ++k) {
            rm::Vector p = a->vertices[a->faces[f].vertices[k]], q = b->vertices[b->faces[f].vertices[k]];
            EXPECT_NEAR(p.x, q.x, 1e-5);
            EXPECT_NEAR(p.y, q.y, 1e-5);
            EXPECT_NEAR(p.z, q.z, 1e-5);
        }
    }
    // A cancelled save writes nothing.
    std::filesystem::remove(out);
    headless::QueueCancelFile();
    ObjectCommand(0, 40005);
    EXPECT_FALSE(std::filesystem::exists(out));
    // A save that cannot be written says so.
    headless::QueueFile(dir + "no-such-dir/saved.x");
    // Saving into a directory that does not exist fails, and the failure message is the last one
    // shown.
    headless::QueuePress("MESSAGE", ui::IdOk);
    ObjectCommand(0, 40005);
    ASSERT_FALSE(headless::MessageTexts().empty());
    EXPECT_EQ(headless::MessageTexts().back(), "Can not save file !!\r\n");
}

// Two cubes of 6 faces each give 12 faces; a grid built into the scene must add none. With the
// second cube at x = 5, the union reaches 5.5.
TEST_F(ObjectsTest, SceneAsSingleObjectHoldsEveryObjectButNotTheGrid) {
    const std::string cube = WriteCube();
    ASSERT_EQ(Load(cube, 0, {0, 0, 0}), 1);
    ASSERT_EQ(Load(cube, 0, {5, 0, 0}), 2);
    GridFlags = 8;
    BuildGrid(500, 5, float(0xAAAAAA), 1);
    const size_t children = context.scene->GetChildren().size();
    headless::QueueFile(dir + "scene.x");
    EXPECT_EQ(ObjectCommand(0, 40023), 1);
    auto mb = rm::CreateMeshBuilder();
    ASSERT_EQ(mb->Load(dir + "scene.x", nullptr, nullptr), rm::Ok);
    EXPECT_EQ(mb->GetFaceCount(), 12u);
    EXPECT_FLOAT_EQ(mb->GetBox().max.x, 5.5f);
    // The export must leave the scene's child count as it found it.
    EXPECT_EQ(context.scene->GetChildren().size(), children);
}

}  // namespace
}  // namespace objects_test
