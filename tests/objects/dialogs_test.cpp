// The object dialogs through the commands that open them, answered by the headless script.
#include <cmath>
#include <cstring>
#include "objects_fixture.h"

namespace objects_test {
namespace {

// Two triangles sharing the edge along x, the second tilted by angle about that edge.
rm::Ref<rm::Frame> Hinge(rm::Frame* scene, float angle) {
    // Four vertices: (0,0,0), (0,0,1) and (1,0,0) lie in the plane y=0, and the fourth, (0, sin a,
    // -cos a), starts at (0,0,-1) in that plane when a is 0 and leaves it as a grows. For a = 0.5
    // it is (0, 0.479, -0.878), so the two normals differ by 0.5 radians.
    auto mb = rm::CreateMeshBuilder();
    float c = std::cos(angle), s = std::sin(angle);
    // Read as a vertex count and then indices: face 0,1,2 and face 0,2,3 share vertices 0 and 2,
    // the edge along x. No normals are passed, so the mesh starts without any.
    mb->AddFaces({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, s, -c}}, {}, {3, 0, 1, 2, 3, 0, 2, 3, 0});
    auto frame = rm::CreateFrame(scene);
    frame->AddVisual(mb.get());
    return frame;
}

// True only when both faces have normals and their normals at vertex 0 differ by under 1e-5. A
// mesh that was never given normals counts as not smooth.
bool SharedEdgeIsSmooth(rm::MeshBuilder* mb) {
    // Vertex 0 is a corner of both faces.
    const rm::Face &a = mb->faces[0], &b = mb->faces[1];
    // Without this check, a mesh the command left untouched would index empty normal lists.
    if (a.normals.empty() || b.normals.empty()) return false;
    rm::Vector na = mb->normals[a.normals[0]], nb = mb->normals[b.normals[0]];
    return rm::Modulus(na - nb) < 1e-5f;
}

TEST_F(ObjectsTest, GenerateNormalsTurnsDegreesIntoACreaseAngleWith6_14) {
    // 45 degrees give 0.7675 radians: a fold of 0.760 is smoothed, one of 0.776 is not
    // (it would be with 2 pi, which gives 0.785).
    struct Case {
        const char* angle;
        float fold;
        bool smooth;
    } cases[] = {{"45", 0.760f, true}, {"45", 0.776f, false}, {"90", 0.776f, true}, {"0", 0.05f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.angle) + " " + std::to_string(c.fold));
        FocusFrame = Hinge(context.scene.get(), c.fold);
        // The 45 cases type nothing, so they test the field's starting value. Only 90 and 0 are
        // typed in before OK.
        if (std::strcmp(c.angle, "45") != 0) headless::QueueSetText("GENNORM", 1097, c.angle);
        headless::QueuePress("GENNORM", ui::IdOk);
        EXPECT_EQ(ObjectCommand(0, 40124), 1);
        // Each case opens the dialog on "45" even after 90 or 0 was typed before, so the field
        // does not keep the last entry.
        EXPECT_EQ(LastDialog().texts.at(1097), "45");
        EXPECT_EQ(SharedEdgeIsSmooth(GetMeshBuilder(FocusFrame.get())), c.smooth);
    }
}

// Cancel after typing 90 must not generate normals: the hinge, built without any, must still have
// none on the mesh or on any face.
TEST_F(ObjectsTest, CancelledNormalsLeaveTheMeshAlone) {
    FocusFrame = Hinge(context.scene.get(), 0.5f);
    headless::QueueSetText("GENNORM", 1097, "90");
    headless::QueuePress("GENNORM", ui::IdCancel);
    EXPECT_EQ(ObjectCommand(0, 40124), 1);
    EXPECT_EQ(LastDialog().name, "GENNORM");
    rm::MeshBuilder* mb = GetMeshBuilder(FocusFrame.get());
    EXPECT_TRUE(mb->normals.empty());
    for (const rm::Face& f : mb->faces) EXPECT_TRUE(f.normals.empty());
}

// Object 1 and light 3 share no record, and object slot 3 holds a non-zero spin as a decoy. A
// light dialog that read or wrote the object table at the same index would show "10.000" or change
// that record.
TEST_F(ObjectsTest, RotationsOfObjectsAndLightsGoToTheirOwnTables) {
    ASSERT_EQ(Load(WriteCube()), 1);
    ObjectRotation[3] = SpinRecord{10, 1, 0, 0};
    ObjectRotation[1] = SpinRecord{5, 0, 0, 1};
    struct Case {
        rm::Ref<rm::Frame> frame;
        SpinRecord* table;
        const char* shown_speed;
    } cases[] = {
        {LightFrame[3], &LightRotation[3], "0.000"},
        {ObjectFrame[1], &ObjectRotation[1], "5.000"},
    };
    for (const Case& c : cases) {
        SelectedFrame = c.frame;
        const SpinRecord untouched = ObjectRotation[3];
        headless::QueueSetText("ROTATE", 1045, "0");
        headless::QueueSetText("ROTATE", 1046, "1");
        headless::QueueSetText("ROTATE", 1047, "0");
        headless::QueueSetText("ROTATE", 1048, "30");
        headless::QueuePress("ROTATE", ui::IdOk);
        EXPECT_EQ(ObjectCommand(0, 40022), 1);
        // The shown speed proves which table the dialog read: light 3 has no spin yet ("0.000"),
        // and object 1 was set to 5.
        EXPECT_EQ(LastDialog().texts.at(1048), c.shown_speed);
        EXPECT_EQ(c.table->Speed, 30);
        EXPECT_EQ(c.table->AxisY, 1);
        EXPECT_EQ(c.table->AxisX, 0);
        rm::Vector axis;
        float angle = 0;
        c.frame->GetRotation(c.frame.get(), axis, angle);
        // The frame's per-step angle is the speed times the constant, divided by 30. For speed 30
        // that is 0.0174444 radians about the typed y axis.
        EXPECT_NEAR(angle, 30 * 0.017444444444444446 / 30, 1e-6);
        // Checked byte for byte on the light case only, where a write to the wrong table would
        // land in object slot 3.
        if (c.table == &LightRotation[3]) {
            EXPECT_EQ(std::memcmp(&ObjectRotation[3], &untouched, sizeof untouched), 0);
        }
    }
    // Cancel keeps the record and the spin, whatever was typed.
    SelectedFrame = ObjectFrame[1];
    // Captured after the loop set speed 30 about y, so Cancel must keep that record and the
    // frame's rotation.
    const SpinRecord before = ObjectRotation[1];
    rm::Vector axis_before;
    float angle_before = 0;
    ObjectFrame[1]->GetRotation(ObjectFrame[1].get(), axis_before, angle_before);
    headless::QueueSetText("ROTATE", 1045, "1");
    headless::QueueSetText("ROTATE", 1048, "90");
    headless::QueuePress("ROTATE", ui::IdCancel);
    EXPECT_EQ(ObjectCommand(0, 40022), 1);
    EXPECT_EQ(LastDialog().name, "ROTATE");
    EXPECT_EQ(std::memcmp(&ObjectRotation[1], &before, sizeof before), 0);
    rm::Vector axis;
    float angle = 0;
    ObjectFrame[1]->GetRotation(ObjectFrame[1].get(), axis, angle);
    EXPECT_EQ(angle, angle_before);
    EXPECT_EQ(axis.x, axis_before.x);
    // A frame that is neither object nor light opens nothing.
    SelectedFrame = rm::CreateFrame(context.scene.get());
    const size_t shown = headless::Dialogs().size();
    ObjectCommand(0, 40022);
    EXPECT_EQ(headless::Dialogs().size(), shown);
}

// Starting from Shading 2 and Fill 1, buttons 1220 and 1223 store Shading 1 and Fill 2. The mesh
// gets flat shading with lighting and point fill.
TEST_F(ObjectsTest, RenderingQualityShowsAndStoresTheChoice) {
    ASSERT_EQ(Load(WriteCube()), 1);
    ObjectParams[1].Shading = 2;
    ObjectParams[1].Fill = 1;
    SelectedFrame = ObjectFrame[1];
    headless::QueueCheck("SETREND", 1220, true);
    headless::QueueCheck("SETREND", 1223, true);
    headless::QueuePress("SETREND", ui::IdOk);
    ObjectCommand(0, 1219);
    EXPECT_EQ(ObjectParams[1].Shading, 1);
    EXPECT_EQ(ObjectParams[1].Fill, 2);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetQuality(), uint32_t(rm::ShadeFlat | rm::LightOn | rm::FillPoints));
    // Cancel stores nothing, though other choices were ticked.
    headless::QueueCheck("SETREND", 1222, true);
    headless::QueueCheck("SETREND", 1225, true);
    headless::QueuePress("SETREND", ui::IdCancel);
    const size_t shown = headless::Dialogs().size();
    ObjectCommand(0, 1219);
    // Exactly one dialog opened, and its Cancel answer was used, so it was not left waiting.
    ASSERT_EQ(headless::Dialogs().size(), shown + 1);
    EXPECT_EQ(LastDialog().name, "SETREND");
    EXPECT_FALSE(LastDialog().unanswered);
    EXPECT_EQ(ObjectParams[1].Shading, 1);
    EXPECT_EQ(ObjectParams[1].Fill, 2);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetQuality(), uint32_t(rm::ShadeFlat | rm::LightOn | rm::FillPoints));
    // A fill outside the choices leaves the mesh alone.
    ObjectParams[1].Fill = 7;
    ApplyObjectQuality(1);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetQuality(), uint32_t(rm::ShadeFlat | rm::LightOn | rm::FillPoints));
}

// Button mapping traced from the cases: Shading 0, 1 and 2 tick 1221, 1220 and 1222; Fill 0, 1 and
// 2 tick 1225, 1224 and 1223. Only the matching radio is checked in each group.
TEST_F(ObjectsTest, RenderingQualityOpensOnTheStoredChoice) {
    ASSERT_EQ(Load(WriteCube()), 1);
    SelectedFrame = ObjectFrame[1];
    struct Case {
        float shading, fill;
        int shading_button, fill_button;
    } cases[] = {{0, 0, 1221, 1225}, {1, 2, 1220, 1223}, {2, 1, 1222, 1224}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shading) + " " + std::to_string(c.fill));
        ObjectParams[1].Shading = c.shading;
        ObjectParams[1].Fill = c.fill;
        headless::QueuePress("SETREND", ui::IdCancel);
        ObjectCommand(0, 1219);
        const headless::DialogRecord rec = LastDialog();
        ASSERT_EQ(rec.name, "SETREND");
        for (int id : {1220, 1221, 1222}) EXPECT_EQ(rec.checks.at(id), id == c.shading_button) << id;
        for (int id : {1223, 1224, 1225}) EXPECT_EQ(rec.checks.at(id), id == c.fill_button) << id;
    }
}

// The alpha comes from field 714 only when it holds a whole number from 0 to 255. An empty field,
// 256, 1000 or "12a" keeps the old top byte, 0x40. The chooser's value has blue in the high byte,
// and the result has red there: 0x00332211 becomes 0x112233, so typing "128" gives 0x80112233.
TEST_F(ObjectsTest, AlphaFieldOfTheColourChooser) {
    struct Case {
        const char* typed;   // nullptr: left alone
        uint32_t alpha;
    } cases[] = {{nullptr, 0x40}, {"128", 128}, {"", 0x40}, {"256", 0x40}, {"1000", 0x40}, {"12a", 0x40}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(untouched)");
        uint32_t color = 0x40102030;
        if (c.typed) headless::QueueSetText("ViewerChooseColor", 714, c.typed);
        headless::QueueColor(0x00332211);   // blue 0x33, green 0x22, red 0x11
        EXPECT_EQ(ChooseColorWithAlpha(0, &color), 1);
        EXPECT_EQ(color, c.alpha << 24 | 0x112233u);
    }
    // A cancelled chooser returns 0 and must leave the colour, alpha included, exactly as it was.
    uint32_t color = 0x40102030;
    headless::QueueCancelColor();
    EXPECT_EQ(ChooseColorWithAlpha(0, &color), 0);
    EXPECT_EQ(color, 0x40102030u);
}

// Object 1 gets values unlike any default, so a field that a dialog resets or rewrites shows in
// the byte-for-byte checks. The cube loads as object 1.
class PropertiesTest : public ObjectsTest {
protected:
    std::string texture;
    void SetUp() override {
        ObjectsTest::SetUp();
        ASSERT_EQ(Load(WriteCube()), 1);
        texture = WritePicture("wood.bmp", 8, 8, 0x00204080);
        ObjectParams[1].WrapMethod = WRAP_CYLINDER;
        ObjectParams[1].TileU = 2;
        ObjectParams[1].TextureOriginU = 1.0f / 3;   // more digits than the fields show
        // 0xFF102030 is above 2^31, where floats are spaced 256 apart. It rounds to 4279246848,
        // the number the dialog shows.
        ObjectParams[1].TransparentColor = float(0xFF102030u);
        ObjectParams[1].AlphaSource = ALPHA_FROM_PICTURE;
        ObjectParams[1].MoveSpeedV = 0.25f;
        std::strcpy(ObjectTextureName[1], texture.c_str());
        ObjectRotation[1] = SpinRecord{12, 0, 1, 0};
        SelectedFrame = ObjectFrame[1];
    }
};

// The fields show rounded text ("0.333" for 1/3). OK without edits must keep the stored values and
// not parse the shown text back into them.
TEST_F(PropertiesTest, UseWithoutChangesKeepsEveryField) {
    const ObjectParamsRecord params = ObjectParams[1];
    const SpinRecord spin = ObjectRotation[1];
    headless::QueuePress("WRAP", ui::IdOk);
    EXPECT_EQ(ObjectCommand(0, 40021), 1);
    EXPECT_EQ(LastDialog().name, "WRAP");
    EXPECT_FALSE(LastDialog().unanswered);
    EXPECT_EQ(std::memcmp(&ObjectParams[1], &params, sizeof params), 0);
    EXPECT_EQ(std::memcmp(&ObjectRotation[1], &spin, sizeof spin), 0);
    EXPECT_STREQ(ObjectTextureName[1], texture.c_str());
    // OK marks the scene modified even though no value changed.
    EXPECT_EQ(SceneModified, 1);
    // "Use" put the keyed texture on.
    rm::Texture* t = GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture.get();
    ASSERT_TRUE(t);
    // The texture was never applied in SetUp, so OK did it. The picture's 0x00204080 comes back
    // with its bytes in reverse order and alpha 0xFF.
    EXPECT_EQ(t->At(0, 0), 0xFF804020u);
}

// Every kind of edit is queued: text fields, checkboxes, another file name, and two colour
// choosers that take effect while the dialog is open. Cancel must undo all of them, the material
// and face colour included.
TEST_F(PropertiesTest, CancelKeepsEveryTableTheColourAndTheMaterial) {
    rm::Frame* frame = ObjectFrame[1].get();
    SetObjectMaterial(frame, 10, 20, 30, 40, 50, 60, 7);
    const ObjectParamsRecord params = ObjectParams[1];
    const SpinRecord spin = ObjectRotation[1];
    const uint32_t color = GetFirstFaceColor(frame);
    headless::QueueSetText("WRAP", 1044, "4");
    headless::QueueCheck("WRAP", 1042, true);
    headless::QueueCheck("WRAP", 1005, false);
    headless::QueueSetText("WRAP", 1155, "99");
    headless::QueueSetText("WRAP", 1025, "/elsewhere/other.bmp");
    headless::QueueSetText("WRAP", 1097, "40");
    headless::QueuePress("WRAP", 1149);   // object colour
    headless::QueueColor(0x000000FF);
    headless::QueuePress("WRAP", 1146);   // emissive
    headless::QueueColor(0x0000FF00);
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    EXPECT_EQ(LastDialog().name, "WRAP");
    EXPECT_EQ(std::memcmp(&ObjectParams[1], &params, sizeof params), 0);
    EXPECT_EQ(std::memcmp(&ObjectRotation[1], &spin, sizeof spin), 0);
    EXPECT_STREQ(ObjectTextureName[1], texture.c_str());
    EXPECT_EQ(GetFirstFaceColor(frame), color);
    const MaterialSettings m = GetObjectMaterial(frame);
    EXPECT_NEAR(m.EmissiveG, 20, 1e-3);
    EXPECT_EQ(m.Power, 7);
    // Cancel applies no texture, and SetUp never applied one, so face 0 stays bare.
    EXPECT_FALSE(GetMeshBuilder(frame)->GetFace(0)->texture);
}

// The chooser receives the colour with blue in the high byte: emissive 51,102,153 becomes
// 0x00996633 and specular 204,0,255 becomes 0x00FF00CC. Only the pressed button's colour takes the
// choice; the other and the power stay as set.
TEST_F(PropertiesTest, EmissiveAndSpecularButtonsEachChooseTheirOwnColour) {
    rm::Frame* frame = ObjectFrame[1].get();
    struct Case {
        int button;
        bool emissive;
    } cases[] = {{1146, true}, {1147, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Reset on each case, so the specular case does not start from the emissive case's change.
        SetObjectMaterial(frame, 51, 102, 153, 204, 0, 255, 7);
        headless::ClearRecords();
        headless::QueuePress("WRAP", c.button);
        headless::QueueColor(0x00332211);   // red 0x11, green 0x22, blue 0x33
        headless::QueuePress("WRAP", ui::IdOk);
        ObjectCommand(0, 40021);
        // The chooser starts from the colour the button changes.
        ASSERT_EQ(headless::ColorChoosers().size(), 1u);
        EXPECT_EQ(headless::ColorChoosers()[0].request.initial, c.emissive ? 0x00996633u : 0x00FF00CCu);
        const MaterialSettings m = GetObjectMaterial(frame);
        const float changed[3] = {0x11, 0x22, 0x33};
        const float emissive[3] = {51, 102, 153}, specular[3] = {204, 0, 255};
        const float* want_e = c.emissive ? changed : emissive;
        const float* want_s = c.emissive ? specular : changed;
        EXPECT_NEAR(m.EmissiveR, want_e[0], 1e-3);
        EXPECT_NEAR(m.EmissiveG, want_e[1], 1e-3);
        EXPECT_NEAR(m.EmissiveB, want_e[2], 1e-3);
        EXPECT_NEAR(m.SpecularR, want_s[0], 1e-3);
        EXPECT_NEAR(m.SpecularG, want_s[1], 1e-3);
        EXPECT_NEAR(m.SpecularB, want_s[2], 1e-3);
        EXPECT_EQ(m.Power, 7);
    }
}

// Ids from the other tests: 1044 tiling U, 1046 origin U, 1065 transparent colour, 1155 spin
// speed, 1097 power, 1025 texture file. Numbers show with three decimals.
TEST_F(PropertiesTest, ShownValues) {
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    const auto texts = LastDialog().texts;
    EXPECT_EQ(texts.at(1044), "2.000");
    EXPECT_EQ(texts.at(1046), "0.333");
    EXPECT_EQ(texts.at(1065), "4279246848");
    EXPECT_EQ(texts.at(1155), "12.000");
    EXPECT_EQ(texts.at(1097), "5.000");
    EXPECT_EQ(texts.at(1025), texture);
}

// Unchecking 1005 stores -1 as "no transparent colour". Typing alpha 128 in the chooser for red
// gives the face 0x80FF0000.
TEST_F(PropertiesTest, EditsReachTheTables) {
    headless::QueueSetText("WRAP", 1044, "4");
    headless::QueueCheck("WRAP", 1042, true);            // Sphere
    headless::QueueCheck("WRAP", 1005, false);           // no transparent colour
    headless::QueueSetText("WRAP", 1154, "1");            // rotation about z
    headless::QueueSetText("WRAP", 1097, "12.5");
    headless::QueuePress("WRAP", 1149);                   // object colour
    headless::QueueSetText("ViewerChooseColor", 714, "128");
    headless::QueueColor(0x000000FF);                     // red
    headless::QueuePress("WRAP", ui::IdOk);
    ObjectCommand(0, 40021);
    EXPECT_EQ(ObjectParams[1].TileU, 4);
    EXPECT_EQ(ObjectParams[1].WrapMethod, WRAP_SPHERE);
    EXPECT_EQ(ObjectParams[1].TransparentColor, -1);
    EXPECT_EQ(ObjectRotation[1].AxisZ, 1);
    EXPECT_EQ(GetObjectMaterial(ObjectFrame[1].get()).Power, 12.5f);
    EXPECT_EQ(GetFirstFaceColor(ObjectFrame[1].get()), 0x80FF0000u);
}

// The blue picked as 0x00FF0000 is stored as 0x0000FF, that is 255.0. The alpha typed in the
// chooser does not reach the key.
TEST_F(PropertiesTest, TransparentColourKeepsRedGreenAndBlueExactly) {
    headless::QueuePress("WRAP", 1066);
    headless::QueueSetText("ViewerChooseColor", 714, "255");
    headless::QueueColor(0x00FF0000);   // blue
    headless::QueuePress("WRAP", ui::IdOk);
    ObjectCommand(0, 40021);
    EXPECT_EQ(ObjectParams[1].TransparentColor, 255.0f);
    // The stored key makes the blue texels transparent.
    const std::string blue = WritePicture("blue.bmp", 2, 2, 0x00FF0000);
    std::strcpy(ObjectTextureName[1], blue.c_str());
    CurrentObject = 1;
    ASSERT_EQ(ApplyObjectTexture(), 1);
    // A key set through the dialog takes effect at the next ApplyObjectTexture: the blue texel
    // gets alpha 0.
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture->At(0, 0) >> 24, 0u);
}

// Box 1151 turns the texture off: OK sets TextureOff and removes the texture already on the faces.
TEST_F(PropertiesTest, UncheckingTextureSettingsTakesTheTextureOff) {
    ApplyObjectTexture();
    ASSERT_TRUE(GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture);
    headless::QueueCheck("WRAP", 1151, false);
    headless::QueuePress("WRAP", ui::IdOk);
    ObjectCommand(0, 40021);
    EXPECT_EQ(ObjectParams[1].TextureOff, 1);
    EXPECT_FALSE(GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture);
}

// 1008 is the texture's chooser and 1009 the alpha texture's chooser; 1086 opens the "PIC"
// preview. Only the alpha chooser is answered, so only its field changes.
TEST_F(PropertiesTest, TextureChoosersAndPreviews) {
    // Cancelling keeps the field; a chosen file replaces it; "Show" opens the preview.
    const std::string other = WritePicture("other.bmp", 4, 2);
    headless::QueuePress("WRAP", 1008);
    headless::QueueCancelFile();
    headless::QueuePress("WRAP", 1009);
    headless::QueueFile(other);
    headless::QueuePress("WRAP", 1086);
    headless::QueuePress("PIC", ui::IdCancel);   // closes the preview
    headless::QueuePress("WRAP", ui::IdOk);
    ObjectCommand(0, 40021);
    EXPECT_STREQ(ObjectTextureName[1], texture.c_str());
    EXPECT_STREQ(ObjectAlphaTextureName[1], other.c_str());
    const auto& files = headless::FileChoosers();
    ASSERT_EQ(files.size(), 2u);
    // The two titles differ only in the trailing space.
    EXPECT_EQ(files[0].request.title, "Select Texture ");
    EXPECT_EQ(files[1].request.title, "Select Texture");
    // Both list every picture a texture may be, the first also videos, in their first filter.
    for (const char* name : {"a.bmp", "a.PPM", "a.png", "a.JPG", "a.jpeg", "a.tga"}) {
        EXPECT_TRUE(ui::MatchesFilter(name, files[0].request.filters.front().patterns)) << name;
        EXPECT_TRUE(ui::MatchesFilter(name, files[1].request.filters.front().patterns)) << name;
    }
    EXPECT_TRUE(ui::MatchesFilter("a.avi", files[0].request.filters.front().patterns));
    EXPECT_FALSE(ui::MatchesFilter("a.avi", files[1].request.filters.front().patterns));
    EXPECT_FALSE(ui::MatchesFilter("a.x", files[0].request.filters.front().patterns));
    bool previewed = false;
    for (const auto& d : headless::Dialogs()) previewed |= d.name == "PIC";
    EXPECT_TRUE(previewed);
}

// Looks into the preview while it is open, then lets the script answer it.
struct PreviewSeen {
    // The first preview's picture and the screen rectangles of its view and of the dialog.
    std::shared_ptr<const dd::Picture> picture;
    ui::Rect view, dialog;
};
PreviewSeen g_preview;
// The headless front end that answers the queued script; set by each test before it installs its
// own hook.
const ui::FrontEnd* g_script = nullptr;

// Records only the first "PIC" dialog; then it always hands the step to the script, so the queued
// Cancel still closes the preview.
void PeekAtPreview(ui::Window dialog) {
    if (ui::DialogName(dialog) == "PIC" && !g_preview.picture) {
        ui::Window view = ui::GetDlgItem(dialog, PICTURE_VIEW);
        g_preview.picture = ui::GetControlPicture(view);
        g_preview.view = ui::GetWindowRect(view);
        g_preview.dialog = ui::GetWindowRect(dialog);
    }
    g_script->modal_step(dialog);
}

// A 6 by 4 picture with a red mark at (5,0): a swapped width and height, or rows read bottom
// first, would move the mark or change the size.
TEST_F(PropertiesTest, ShowPutsThePictureIntoThePreviewAtItsSize) {
    // Wider than high, one marked texel in the top row: a swapped size or a picture
    // stored bottom row first shows.
    const std::string path = dir + "marked.bmp";
    WriteBmp(path, 6, 4, [](int x, int y) { return x == 5 && y == 0 ? 0x000000FFu : 0x00FFFFFFu; });
    std::strcpy(ObjectTextureName[1], path.c_str());
    g_preview = {};
    g_script = ui::CurrentFrontEnd();
    ui::FrontEnd peeking = *g_script;
    peeking.modal_step = PeekAtPreview;
    // Only modal_step is replaced in a copy of the script's front end, and the script is put back
    // before the checks. A failed check would otherwise leave the hook installed.
    ui::SetFrontEnd(&peeking);
    headless::QueuePress("WRAP", 1086);
    headless::QueuePress("PIC", ui::IdCancel);   // closes the preview
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    ui::SetFrontEnd(g_script);

    ASSERT_TRUE(g_preview.picture);
    EXPECT_EQ(g_preview.picture->width, 6);
    EXPECT_EQ(g_preview.picture->height, 4);
    EXPECT_EQ(g_preview.picture->At(5, 0), 0x000000FFu);
    EXPECT_EQ(g_preview.picture->At(0, 0), 0x00FFFFFFu);
    // The view covers the whole dialog, which has the picture's size.
    const ui::Rect& v = g_preview.view;
    const ui::Rect& d = g_preview.dialog;
    EXPECT_EQ(d.Width(), 6);
    EXPECT_EQ(d.Height(), 4);
    EXPECT_EQ((std::vector<int>{v.left, v.top, v.right, v.bottom}),
              (std::vector<int>{d.left, d.top, d.right, d.bottom}));
    // Nobody else holds the picture: it went with the preview.
    std::weak_ptr<const dd::Picture> gone = g_preview.picture;
    g_preview.picture.reset();
    EXPECT_TRUE(gone.expired());
}

// A dialog with a caption gets a title bar with a close box on a screen; the close box
// sends the close message, which must end the preview as a click on it does.
struct PreviewClose {
    std::string caption;
    // How many close messages were sent. At most 3 are sent, so a preview that ignored them would
    // fall through to the script instead of looping.
    int closes = 0;
};
PreviewClose g_close;

// Sends the close message instead of pressing a button. Other dialogs and any later step go to the
// script.
void CloseThePreview(ui::Window dialog) {
    if (ui::DialogName(dialog) == "PIC" && g_close.closes < 3) {
        g_close.caption = ui::GetWindowText(dialog);
        ++g_close.closes;
        ui::SendMessage(dialog, ui::MsgClose);
        return;
    }
    g_script->modal_step(dialog);
}

TEST_F(PropertiesTest, ThePreviewHasACaptionAndItsCloseBoxClosesIt) {
    std::strcpy(ObjectTextureName[1], WritePicture("plain.bmp", 4, 4).c_str());
    g_close = {};
    g_script = ui::CurrentFrontEnd();
    ui::FrontEnd closing = *g_script;
    closing.modal_step = CloseThePreview;
    ui::SetFrontEnd(&closing);
    headless::QueuePress("WRAP", 1086);
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    ui::SetFrontEnd(g_script);

    EXPECT_FALSE(g_close.caption.empty());
    // One close message ended the preview, and no "PIC" answer was queued. The WRAP Cancel was
    // used (nothing pending), and no message box appeared.
    EXPECT_EQ(g_close.closes, 1);   // closed at the first close message
    EXPECT_EQ(headless::PendingActions(), 0u);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// Messages come in the order of the presses: alpha "Show" (1087), texture "Show" (1086), then OK.
// Each message box needs its own queued OK.
TEST_F(PropertiesTest, MissingFilesAreReported) {
    std::strcpy(ObjectTextureName[1], "/nowhere/gone.bmp");
    headless::QueueSetText("WRAP", 1026, "/nowhere/alpha.bmp");
    headless::QueuePress("WRAP", 1087);
    headless::QueuePress("MESSAGE", ui::IdOk);   // each message box is closed
    headless::QueuePress("WRAP", 1086);
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("WRAP", ui::IdOk);   // "Use": the texture fails
    headless::QueuePress("MESSAGE", ui::IdOk);
    // With the script empty, WRAP is recorded as unanswered. The failed OK did not close it.
    headless::QueueNoAnswer("WRAP");
    ObjectCommand(0, 40021);
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Alpha Texture file not found!!! /nowhere/alpha.bmp \r\n",
                                        "Can`t find file '/nowhere/gone.bmp'!!!\r\n",
                                        "Texture file '/nowhere/gone.bmp' does not exist!\r\n"}));
    // The dialog stayed open after the failed "Use" until the script ran out.
    EXPECT_TRUE(headless::Dialogs()[0].unanswered);
}

// Box 1079 picks the alpha channel; otherwise the transparent colour path runs and also reports
// the format. The texture stays off in both cases.
TEST_F(PropertiesTest, AnUnreadableTextureIsReportedOnceInTheAlphaBranch) {
    // Not a picture at all: the reader refuses it, whichever branch asks.
    const std::string broken = dir + "broken.bmp";
    WriteText(broken, "this is no picture");
    std::strcpy(ObjectTextureName[1], broken.c_str());
    struct Case {
        bool alpha_channel;
        std::vector<std::string> messages;
    } cases[] = {
        {true, {"Can Not Load Tex\r\n"}},
        {false, {"Can Not Load Tex\r\n", "Invalid Texture Format!\r\n"}},   // the key needs a BMP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha_channel ? "alpha channel" : "transparent colour");
        headless::ClearRecords();
        // Both boxes are set in each case, so only 1079's value differs between the two.
        headless::QueueCheck("WRAP", 1079, c.alpha_channel);
        headless::QueueCheck("WRAP", 1077, true);   // alpha from the texture itself
        headless::QueuePress("WRAP", ui::IdOk);     // "Use": the texture fails
        for (size_t i = 0; i < c.messages.size(); ++i) headless::QueuePress("MESSAGE", ui::IdOk);
        headless::QueuePress("WRAP", ui::IdCancel);
        ObjectCommand(0, 40021);
        EXPECT_EQ(headless::MessageTexts(), c.messages);
        // The failed "Use" kept the dialog open; Cancel closed it.
        EXPECT_EQ(headless::PendingActions(), 0u);
        EXPECT_EQ(headless::Dialogs().front().name, "WRAP");
        EXPECT_FALSE(headless::Dialogs().front().unanswered);
        EXPECT_FALSE(GetMeshBuilder(ObjectFrame[1].get())->GetFace(0)->texture);
    }
}

// The truncated file fails with a message and the cube keeps its 6 faces and size steps. The good
// file replaces the single visual, resets the size steps to 0 and stores its path.
TEST_F(PropertiesTest, SwapWithReplacesTheMeshOrKeepsItWhenTheFileFails) {
    WriteText(dir + "tri.x", "xof 0302txt 0032\nMesh t { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
    WriteText(dir + "bad.x", "xof 0302txt 0032\nMesh t { 3; 0;0;0;");
    ObjectSizeSteps[1] = 3;
    headless::QueuePress("WRAP", 1196);
    headless::QueueFile(dir + "bad.x");
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetFaceCount(), 6u);
    EXPECT_EQ(ObjectSizeSteps[1], 3);

    headless::QueuePress("WRAP", 1196);
    headless::QueueFile(dir + "tri.x");
    headless::QueuePress("WRAP", ui::IdCancel);
    ObjectCommand(0, 40021);
    EXPECT_EQ(LastFileChooser().request.title, "Select New Object");
    ASSERT_EQ(ObjectFrame[1]->GetVisuals().size(), 1u);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetFaceCount(), 1u);
    EXPECT_EQ(ObjectSizeSteps[1], 0);
    EXPECT_STREQ(ObjectFileName[1], (dir + "tri.x").c_str());
}

}  // namespace
}  // namespace objects_test
