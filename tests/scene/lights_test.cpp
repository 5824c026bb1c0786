// Lights through the editor's commands and dialogs, answered by the headless script.
#include <cmath>
#include <cstring>
#include "app/helpers.h"
#include "lights_fixture.h"

namespace lights_test {
namespace {

// Loads the file into a fresh mesh builder and returns its bounds; a failed load is recorded as a
// non-fatal failure and the builder's box is still returned.
rm::Box BoxOfFile(const std::string& path) {
    auto mb = rm::CreateMeshBuilder();
    EXPECT_EQ(mb->Load(path, nullptr, nullptr), rm::Ok) << path;
    return mb->GetBox();
}

// Same loading route as BoxOfFile, returning the vertex count. The shadow test uses it to compare
// the loaded plate and marker meshes with their source files.
size_t VerticesOfFile(const std::string& path) {
    auto mb = rm::CreateMeshBuilder();
    EXPECT_EQ(mb->Load(path, nullptr, nullptr), rm::Ok) << path;
    return mb->GetVertexCount();
}

// Compares component by component, so one failing axis is reported separately from the others. The
// default tolerance of 1e-4 absorbs float error from frame transforms.
void ExpectNear(rm::Vector got, rm::Vector want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Copies exactly three bytes, embedded NULs included. A label row needs no terminator, so "412"
// for slot 12 fills the row, while slot 1 compares as "11\0".
std::string Label(int slot) { return std::string(LightLabel[slot], 3); }

TEST_F(LightsTest, LightsMenuMakesEachKindTenUnitsBeforeTheCamera) {
    // The camera stands away from the origin and looks along +x.
    context.camera->SetPosition(context.scene.get(), 3, 4, 5);
    // Looking along +x with y up, the camera's own +z is the scene's +x. A light ten units before
    // the camera therefore lands at (3+10, 4, 5) = (13, 4, 5).
    context.camera->SetOrientation(context.scene.get(), 1, 0, 0, 0, 1, 0);
    struct Case {
        uint32_t command;
        std::string label;
        rm::LightType type;
        const char* marker;
        // Factor applied to the marker file's bounding box. The expected box is the file's box
        // times this value, e.g. 0.03 for the directional marker.
        float scale;
    } cases[] = {
        {301, std::string("11\0", 3), rm::LightType::Directional, "camera.x", 0.03f},
        {302, std::string("22\0", 3), rm::LightType::ParallelPoint, "sphere2.x", 0.2f},
        {303, std::string("33\0", 3), rm::LightType::Point, "point.x", 1},
        {304, std::string("44\0", 3), rm::LightType::Spot, "spot.x", 1},
    };
    // The loop creates the lights in order, so the slot advances one per case: slots 1 to 4 for
    // the four kinds.
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        ++slot;
        // Cleared before each command so the check below shows that this command, not an earlier
        // one, set the flag.
        SceneModified = 0;
        Command(c.command);
        EXPECT_EQ(SceneModified, 1);
        EXPECT_EQ(Label(slot), c.label);
        rm::Frame* frame = LightFrame[slot].get();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetParent(), context.scene.get());
        ExpectNear(frame->GetPosition(context.camera.get()), {0, 0, 10});
        ExpectNear(frame->GetPosition(context.scene.get()), {13, 4, 5});
        ASSERT_EQ(frame->GetLights().size(), 1u);
        EXPECT_EQ(LightOf(slot)->GetType(), c.type);
        EXPECT_EQ(LightOf(slot)->GetColor(), 0xFFFFFFFFu);
        EXPECT_EQ(frame->GetColor(), 0xFFFFFFFFu);
        ASSERT_EQ(frame->GetVisuals().size(), 1u);
        rm::MeshBuilder* marker = Marker(slot);
        ASSERT_NE(marker, nullptr);
        // The marker is the file's mesh at the kind's scale, white and glowing.
        const rm::Box want = BoxOfFile(HomeDir + c.marker), got = marker->GetBox();
        ExpectNear(got.min, want.min * c.scale);
        ExpectNear(got.max, want.max * c.scale);
        ASSERT_GT(marker->GetFaceCount(), 0u);
        for (const rm::Face& f : marker->faces) {
            EXPECT_EQ(f.color, 0xFFFFFFFFu);
            ASSERT_TRUE(f.material);
            EXPECT_EQ(f.material->GetPower(), 5.0f);
            EXPECT_EQ(f.material->GetEmissive().r, 0.7f);
            EXPECT_EQ(f.material->GetEmissive().b, 0.7f);
            EXPECT_EQ(f.material->GetSpecular().g, 0.0f);
        }
    }
    // No creation here may raise a message, including a marker load failure.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LightsTest, LabelHoldsKindAndSlotAndLeavesTheNextSlotAlone) {
    struct Case {
        int free_slot;      // every slot below it is taken, and the one after it
        uint32_t command;
        std::string label;
    } cases[] = {
        {5, 303, std::string("35\0", 3)},
        {12, 304, "412"},
        {7, 304, std::string("47\0", 3)},
        {99, 301, "199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free_slot);
        // Empties the slot table between cases, so the filled rows below are the only taken ones.
        ResetScene();
        // Fills every slot from 1 up to the free one with a kind-3 label, so the free slot is the
        // lowest empty row.
        for (int s = 1; s < c.free_slot; ++s) std::memcpy(LightLabel[s], "3xx", 3);
        const bool has_next = c.free_slot + 1 < SLOT_ROWS;
        // A marker in the row after the free slot. For slot 12 the label "412" uses all three
        // bytes, and this marker shows that writing it leaves the next row's first byte unchanged.
        if (has_next) std::memcpy(LightLabel[c.free_slot + 1], "2yz", 3);
        Command(c.command);
        EXPECT_EQ(Label(c.free_slot), c.label);
        if (has_next) {
            EXPECT_EQ(Label(c.free_slot + 1), "2yz");
        }
        // The row before the free slot must still hold its filler, so the label write stays inside
        // its own row.
        EXPECT_EQ(Label(c.free_slot - 1), "3xx");
        EXPECT_EQ(LightFrame[c.free_slot]->GetLights().size(), 1u);
    }
}

TEST_F(LightsTest, NoFreeSlotRefusesTheLightAndMakesNothing) {
    // Row 0 is left empty and every other row is taken. The check at the end shows that creation
    // never falls back to row 0.
    for (int s = 1; s < SLOT_ROWS; ++s) std::memcpy(LightLabel[s], "3ab", 3);
    rm::Frame* before[SLOT_ROWS];
    for (int s = 0; s < SLOT_ROWS; ++s) before[s] = LightFrame[s].get();
    const size_t children = context.scene->GetChildren().size();
    int out_slot = 1234;
    // A failed creation leaves the output slot untouched, here still 1234.
    EXPECT_FALSE(CreateLight(LIGHT_POINT, &context, {}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0xFFFFFF, &out_slot));
    EXPECT_EQ(out_slot, 1234);
    Command(304);
    // One message comes from the direct call and one from the menu command; each refusal shows it
    // once.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Maximum number of lights is 99 !!", "Maximum number of lights is 99 !!"}));
    for (int s = 0; s < SLOT_ROWS; ++s) EXPECT_EQ(LightFrame[s].get(), before[s]);
    EXPECT_EQ(context.scene->GetChildren().size(), children);
    // Row 0 stays empty even though it is the only unlabelled row.
    EXPECT_EQ(Label(0)[0], 0);
}

TEST_F(LightsTest, MissingMarkerEndsTheCreationWithItsMessage) {
    HomeDir = dir;   // no marker files there
    struct Case {
        int code;
        const char* message;   // nullptr: none
    } cases[] = {
        {LIGHT_DIRECTIONAL, "Failed to load camera.x\n"}, {LIGHT_PARALLEL_POINT, "Failed to load sphere2.x\n"},
        {LIGHT_POINT, nullptr},                           {LIGHT_SPOT, "Failed to load spot.x\n"},
        {LIGHT_SHADOW_PARALLEL, "Failed to load shadow.x\n"}, {LIGHT_SHADOW_POINT, "Failed to load shadow.x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        headless::ClearRecords();
        const size_t children = context.scene->GetChildren().size();
        int slot = 0;
        // Each kind fails because no marker file exists in the temporary directory. Every case
        // must leave no slot labelled and no child added to the scene.
        EXPECT_FALSE(CreateLight(c.code, &context, {}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_BEFORE_CAMERA, 0xFFFFFF, &slot));
        EXPECT_EQ(Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(UsedLightSlots(), 0);
        EXPECT_EQ(context.scene->GetChildren().size(), children);
    }
}

// In package mode the light is made with no visual at all, so creation does not need the marker
// files cleared from HomeDir.
TEST_F(LightsTest, PackageModeMakesLightsWithoutMarkerOrMaterial) {
    PackageMode = 1;
    HomeDir.clear();   // a package has no marker files
    struct Case {
        int code;
        rm::LightType type;
    } cases[] = {{LIGHT_POINT, rm::LightType::Point}, {LIGHT_SPOT, rm::LightType::Spot},
                 {LIGHT_DIRECTIONAL, rm::LightType::Directional}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        int slot = 0;
        rm::Ref<rm::Frame> frame =
            CreateLight(c.code, &context, {1, 2, 3}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0x336699, &slot);
        ASSERT_TRUE(frame);
        // The returned frame is the same object the slot table holds, not a separate copy.
        EXPECT_EQ(frame.get(), LightFrame[slot].get());
        EXPECT_TRUE(frame->GetVisuals().empty());
        ASSERT_EQ(frame->GetLights().size(), 1u);
        EXPECT_EQ(frame->GetLights()[0]->GetType(), c.type);
        // The 0x336699 passed in gains a full alpha byte, giving 0xFF336699.
        EXPECT_EQ(frame->GetLights()[0]->GetColor(), 0xFF336699u);
        ExpectNear(frame->GetPosition(context.scene.get()), {1, 2, 3});
    }
    // The menu and the marker switch do nothing in a package.
    const int used = UsedLightSlots();
    // The menu command adds no light in package mode, unlike the direct CreateLight calls above.
    Command(303);
    EXPECT_EQ(UsedLightSlots(), used);
    Command(40001);
    EXPECT_EQ(LightBoxesShown, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LightsTest, HideLightBoxesTwiceBringsBackTheColours) {
    Command(303);                                    // slot 1, white
    int slot = 0;
    ASSERT_TRUE(CreateLight(LIGHT_SPOT, &context, {0, 0, 5}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0x336699, &slot));
    ASSERT_EQ(slot, 2);
    Command(302);                                    // slot 3, recoloured through its properties
    PickLight(3);
    headless::QueueColor(0x00204080);                // BGR: red 0x80, green 0x40, blue 0x20
    Command(40021);
    Command(303);                                    // slot 4, recoloured in "LIGHT"
    PickLight(4);
    headless::QueuePress("LIGHT", 1277);
    headless::QueueColor(0x00FF0000);
    headless::QueuePress("LIGHT", ui::IdOk);
    Command(40021);
    // Expected RGB per slot, indexed by slot. Slot 3's chooser value 0x00204080 is BGR and reads
    // as 0x804020; slot 4's 0x00FF0000 reads as 0x0000FF.
    const uint32_t rgb[] = {0, 0xFFFFFF, 0x336699, 0x804020, 0x0000FF};
    struct Step {
        int shown;
        uint32_t alpha;
        bool checked;
    } steps[] = {{0, 0x00000000, true}, {1, 0xFF000000, false}, {0, 0x00000000, true}, {1, 0xFF000000, false}};
    // Each toggle starts from LightBoxesShown = 1 set in the fixture. Hiding zeroes only the alpha
    // byte of every marker face and checks the menu item; showing restores alpha 0xFF over the
    // unchanged colour.
    for (const Step& step : steps) {
        Command(40001);
        EXPECT_EQ(LightBoxesShown, step.shown);
        EXPECT_EQ(Checked(40001), step.checked);
        for (int s = 1; s <= 4; ++s)
            for (const rm::Face& f : Marker(s)->faces) ASSERT_EQ(f.color, step.alpha | rgb[s]) << "slot " << s;
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LightsTest, LightDialogShowsWholeDegreesAndStoresRadians) {
    Command(304);
    // The light in slot 1 is the spot made just above.
    rm::Light* spot = LightOf(1);
    PickLight(1);
    // Radians shown as degrees with 6.28 per turn (truncated), typed degrees stored with 3.14.
    struct Case {
        float umbra;
        const char* shown;
        const char* typed;
        float stored;
    } cases[] = {
        {0.5f, "28", "30", 0.523333f}, {0.4f, "22", "10", 0.174444f}, {0.0f, "0", "0", 0.0f},
        {3.14f, "180", "180", 3.14f},  {1.0f, "57", "360", 6.28f},
    };
    // Worked example: umbra 0.5 is shown as 0.5 / 6.28 × 360 = 28.66, truncated to "28", and typed
    // 30 is stored as 30 / 180 × 3.14 = 0.523333.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        spot->SetUmbra(c.umbra);
        // Penumbra 0.8 is shown as 0.8 / 6.28 × 360 = 45.86, truncated to "45". The dialog stores
        // that back, so the penumbra becomes 45 / 360 × 6.28 rather than 0.8.
        spot->SetPenumbra(0.8f);
        headless::QueueSetText("LIGHT", 1069, c.typed);
        headless::QueuePress("LIGHT", ui::IdOk);
        Command(40021);
        // Dialogs accumulate across cases, so the latest record belongs to this case's opening.
        const headless::DialogRecord& shown = headless::Dialogs().back();
        ASSERT_EQ(shown.name, "LIGHT");
        EXPECT_EQ(shown.texts.at(1069), c.shown);
        EXPECT_EQ(shown.texts.at(1070), "45");
        EXPECT_NEAR(spot->GetUmbra(), c.stored, 1e-5f);
        // The penumbra comes back from its whole degrees.
        EXPECT_NEAR(spot->GetPenumbra(), 45 / 360.0 * 6.28, 1e-5f);
    }
}

TEST_F(LightsTest, LightDialogSetsAttenuationsAndColour) {
    struct Case {
        uint32_t command;
        const char* umbra_shown;
        float umbra_after;   // a point light has no cone: its fields read as 0
    } cases[] = {{304, "28", 0.523333f}, {303, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ResetScene();
        headless::ClearRecords();
        Command(c.command);
        rm::Light* light = LightOf(1);
        // Attenuations are set before the dialog opens, so the first record shows them formatted
        // to three decimals.
        light->SetUmbra(0.5f);
        light->SetConstantAttenuation(1);
        light->SetLinearAttenuation(0.25f);
        light->SetQuadraticAttenuation(1.0f / 3);
        PickLight(1);
        SceneModified = 0;
        // The dialog closes on OK; cancelling a second time changes nothing.
        headless::QueueSetText("LIGHT", 1069, "30");
        // Field 1071 is the linear attenuation, shown as "0.250" in the first record checked
        // below.
        headless::QueueSetText("LIGHT", 1071, "0.5");
        headless::QueuePress("LIGHT", 1277);
        headless::QueueColor(0x00204080);
        headless::QueuePress("LIGHT", ui::IdOk);
        // The second opening types a constant of 7 and chooses white, then cancels. The checks
        // below expect the constant to stay 1 and the colour to stay the first choice.
        headless::QueueSetText("LIGHT", 1068, "7");
        headless::QueuePress("LIGHT", 1277);
        headless::QueueColor(0x00FFFFFF);
        headless::QueuePress("LIGHT", ui::IdCancel);
        Command(40021);
        // One command per queued script: the first consumes up to IdOk, the second up to IdCancel,
        // which is why no action may be left pending.
        Command(40021);
        EXPECT_EQ(headless::PendingActions(), 0u);
        ASSERT_EQ(DialogsNamed("LIGHT"), 2u);
        const headless::DialogRecord& first = headless::Dialogs()[0];
        EXPECT_EQ(first.texts.at(1069), c.umbra_shown);
        EXPECT_EQ(first.texts.at(1068), "1.000");
        EXPECT_EQ(first.texts.at(1071), "0.250");
        EXPECT_EQ(first.texts.at(1072), "0.333");
        EXPECT_EQ(SceneModified, 1);
        EXPECT_NEAR(light->GetUmbra(), c.umbra_after, 1e-5f);
        EXPECT_EQ(light->GetConstantAttenuation(), 1);
        EXPECT_EQ(light->GetLinearAttenuation(), 0.5f);
        // The quadratic field was not edited. Storing it from "0.333" would give 0.333, not 1/3,
        // so an exact match shows the untouched value is kept.
        EXPECT_EQ(light->GetQuadraticAttenuation(), 1.0f / 3);   // left as shown: kept exactly
        // The chooser's BGR 0x00204080 becomes RGB 0x804020 with full alpha. The light, its frame
        // and every marker face carry the same value.
        const uint32_t chosen = 0xFF804020;
        EXPECT_EQ(light->GetColor(), chosen);
        EXPECT_EQ(LightFrame[1]->GetColor(), chosen);
        for (const rm::Face& f : Marker(1)->faces) EXPECT_EQ(f.color, chosen);
    }
}

TEST_F(LightsTest, DirectionalAndParallelLightsOnlyChooseAColour) {
    struct Case {
        uint32_t command;
        bool confirm;
        uint32_t want;
    } cases[] = {{301, true, 0xFF112233}, {302, true, 0xFF112233}, {301, false, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ResetScene();
        headless::ClearRecords();
        Command(c.command);
        PickLight(1);
        // 0x00332211 in BGR reads as 0x112233 in RGB, which gains alpha 0xFF in the expectations.
        if (c.confirm) headless::QueueColor(0x00332211);
        else headless::QueueCancelColor();
        Command(40021);
        // These kinds skip the LIGHT dialog and open only the colour chooser; a cancelled chooser
        // leaves the light white.
        EXPECT_EQ(DialogsNamed("LIGHT"), 0u);
        EXPECT_EQ(LightOf(1)->GetColor(), c.want);
        EXPECT_EQ(LightFrame[1]->GetColor(), c.want);
        for (const rm::Face& f : Marker(1)->faces) EXPECT_EQ(f.color, c.want);
    }
}

TEST_F(LightsTest, PropertiesOfAFrameWithoutLightOpensNothing) {
    // A stray frame with a mesh: neither an object nor a light.
    auto stray = rm::CreateFrame(context.scene.get());
    auto mesh = rm::CreateMeshBuilder();
    stray->AddVisual(mesh.get());
    SelectVisual(mesh.get(), stray.get());
    ASSERT_EQ(PickedLight, nullptr);
    // The queued answer stays queued, so the pending count of 1 proves no chooser consumed it.
    headless::QueueColor(0x00112233);   // left unused: no chooser opens
    Command(40021);
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_EQ(headless::PendingActions(), 1u);
    // A light whose frame is no longer the selection is not used either.
    Command(303);
    PickLight(1);
    SelectVisual(mesh.get(), stray.get());
    // PickedLight is set by hand while the selection is the stray frame. The command still opens
    // nothing, and the same single action stays pending.
    PickedLight = LightOf(1);
    Command(40021);
    EXPECT_TRUE(headless::Dialogs().empty());
    EXPECT_EQ(headless::PendingActions(), 1u);
    EXPECT_EQ(LightOf(1)->GetColor(), 0xFFFFFFFFu);
}

TEST_F(LightsTest, KeysAndMenuReachTheLightAndGridCommands) {
    // The Lights menu (fifth in the bar) offers the shadow light after the four kinds.
    const std::vector<ui::MenuItemDef>& lights = ui::MenuItems(ui::GetMenu(window))->at(4).items;
    ASSERT_GE(lights.size(), 5u);
    EXPECT_EQ(lights[4].text, "Add Shadow Light");
    EXPECT_EQ(lights[4].command, 40137u);
    // Builds the grid with the fixture's values first, so the first Alt+G turns an existing grid
    // off.
    BuildGrid(500, 25, float(0xAAAAAA), 1);
    Command(303);
    const ui::Accel keys = ui::LoadAccelerators("ViewerAccel");
    struct Case {
        int modifier;
        int key;
        bool boxes_shown, grid_on, settings_opened;
    } cases[] = {
        {ui::KeyAlt, 'C', false, true, false},
        {ui::KeyAlt, 'G', false, false, false},
        {ui::KeyShift, 'G', false, false, true},
        {ui::KeyAlt, 'C', true, false, false},
        {ui::KeyAlt, 'G', true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Re-installing gives each keystroke its own records, so DialogsNamed counts only this
        // key's dialog.
        headless::Install();                  // a fresh script and records
        if (c.settings_opened) headless::QueuePress("SETGRID", ui::IdCancel);
        // The modifier is held only for the translation and then released, so it cannot leak into
        // the next case.
        ui::SetKeyState(c.modifier, true);
        EXPECT_TRUE(ui::TranslateAccelerator(window, keys, ui::Message{window, ui::MsgKeyDown, uintptr_t(c.key), 0, 0}));
        ui::SetKeyState(c.modifier, false);
        EXPECT_EQ(LightBoxesShown == 1, c.boxes_shown);
        // Hidden markers keep their RGB and only the alpha byte changes, so the top byte alone
        // tells the state.
        EXPECT_EQ(Marker(1)->faces[0].color >> 24, c.boxes_shown ? 0xFFu : 0u);
        EXPECT_EQ(bool(GridFrame), c.grid_on);
        EXPECT_EQ(DialogsNamed("SETGRID"), c.settings_opened ? 1u : 0u);
    }
}

class ObjectLightTest : public LightsTest {
protected:
    int slot = 0;
    void SetUp() override {
        LightsTest::SetUp();
        const std::string path = dir + "cube.x";
        std::ofstream(path) << CubeX();
        // Writes a one-cube X file into the temporary directory and loads it as an object. The
        // loader's 1 means success and fills slot.
        ASSERT_EQ(LoadObject(path, 0, &context, {0, 0, 0}, 0, {0, 0, 1}, {0, 1, 0}, 0, 0, &slot), 1);
        rm::Frame* frame = ObjectFrame[slot].get();
        // Selecting the object's own mesh sends the properties command down the object route: the
        // WRAP dialog and, from it, OBJLIGHT.
        SelectVisual(GetMeshBuilder(frame), frame);
    }
};

TEST_F(ObjectLightTest, AddLightCreatesUpdatesAndRemovesTheObjectsPointLight) {
    struct Step {
        const char* name;
        int enable;              // -1 leaves the box alone
        const char* constant;    // typed, or nullptr
        bool recolour;
        // What the dialog shows and what is stored afterwards. A step that leaves the box
        // alone keeps what the dialog showed.
        const char* shown_linear;
        size_t lights;
        int enabled;
        float constant_after, linear_after;
        uint32_t color_after;
    } steps[] = {
        {"create", 1, "0.5", true, "0.000", 1, 1, 0.5f, 0.125f, 0x0000FF00},
        // The light's own values are shown (its linear attenuation was changed to 0.75).
        {"update", -1, "2", false, "0.750", 1, 1, 2, 0.75f, 0x0000FF00},
        {"remove", 0, nullptr, false, "0.750", 0, 0, 2, 0.75f, 0x0000FF00},
        {"stays removed", -1, nullptr, false, "0.750", 0, 0, 2, 0.75f, 0x0000FF00},
    };
    rm::Frame* frame = ObjectFrame[slot].get();
    // Remembers the first light made, so later steps can show it is updated rather than replaced.
    rm::Light* first = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Button 1198 in WRAP opens OBJLIGHT; after OBJLIGHT closes, WRAP is cancelled to end the
        // command.
        headless::QueuePress("WRAP", 1198);   // in "WRAP"
        if (s.enable >= 0) headless::QueueCheck("OBJLIGHT", 1280, s.enable == 1);
        if (s.constant) headless::QueueSetText("OBJLIGHT", 1068, s.constant);
        // Only the create step types a linear attenuation of 0.125.
        if (std::strcmp(s.name, "create") == 0) headless::QueueSetText("OBJLIGHT", 1071, "0.125");
        if (s.recolour) {
            headless::QueuePress("OBJLIGHT", 1277);
            // 0x0000FF00 reads the same in BGR and RGB, so the stored colour equals the chooser
            // value.
            headless::QueueColor(0x0000FF00);
        }
        headless::QueuePress("OBJLIGHT", ui::IdOk);       // "OBJLIGHT"
        headless::QueuePress("WRAP", ui::IdCancel);   // "WRAP"
        Command(40021);
        EXPECT_EQ(headless::PendingActions(), 0u);
        const headless::DialogRecord* shown = nullptr;
        for (const headless::DialogRecord& d : headless::Dialogs())
            if (d.name == "OBJLIGHT") shown = &d;
        ASSERT_NE(shown, nullptr);
        // OBJLIGHT shows the live light's linear attenuation when one exists. After step one the
        // test sets it to 0.75, so later openings show "0.750" although 0.125 was stored.
        EXPECT_EQ(shown->texts.at(1071), s.shown_linear);
        const ObjectLightRecord& r = ObjectLight[slot];
        EXPECT_EQ(r.Enabled, s.enabled);
        EXPECT_EQ(r.ConstantAttenuation, s.constant_after);
        EXPECT_EQ(r.LinearAttenuation, s.linear_after);
        EXPECT_EQ(r.Color, s.color_after);
        ASSERT_EQ(frame->GetLights().size(), s.lights);
        // After removal the frame has no light, but the record keeps its last values, as the
        // expectations above show.
        if (s.lights == 0) continue;
        rm::Light* light = frame->GetLights()[0].get();
        if (!first) first = light;
        EXPECT_EQ(light, first);   // updated in place, not added again
        EXPECT_EQ(light->GetType(), rm::LightType::Point);
        EXPECT_EQ(light->GetConstantAttenuation(), s.constant_after);
        EXPECT_EQ(light->GetLinearAttenuation(), s.linear_after);
        EXPECT_EQ(light->GetColor(), s.color_after);
        // Changes the light behind the dialog's back so the next opening shows where its fields
        // come from.
        light->SetLinearAttenuation(0.75f);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ObjectLightTest, ShownEnabledFollowsTheStoredFlag) {
    ObjectLight[slot].Enabled = 1;
    ObjectLight[slot].QuadraticAttenuation = 0.5f;
    headless::QueuePress("WRAP", 1198);
    headless::QueuePress("OBJLIGHT", ui::IdCancel);
    headless::QueuePress("WRAP", ui::IdCancel);
    Command(40021);
    // Index 1, because WRAP is recorded first and OBJLIGHT second.
    const headless::DialogRecord& shown = headless::Dialogs()[1];
    ASSERT_EQ(shown.name, "OBJLIGHT");
    EXPECT_EQ(shown.texts.at(1072), "0.500");
    // Cancel leaves the object without a light.
    EXPECT_TRUE(ObjectFrame[slot]->GetLights().empty());
    // Cancel leaves the stored flag as it was, even though it was on.
    EXPECT_EQ(ObjectLight[slot].Enabled, 1);
}

class ShadowTest : public LightsTest {};

TEST_F(ShadowTest, UpToThreeShadowLightsEachWithAPlateTenUnitsBelow) {
    context.camera->SetPosition(context.scene.get(), 0, 5, -20);
    struct Case {
        bool point;
        bool recolour;
        char kind;
        rm::LightType type;
        uint32_t color;
    } cases[] = {
        {false, false, '2', rm::LightType::ParallelPoint, 0xFFAAAAAA},
        {true, true, '3', rm::LightType::Point, 0xFF0000FF},
        // The colour starts again from grey at every opening.
        {false, false, '2', rm::LightType::ParallelPoint, 0xFFAAAAAA},
    };
    // The plate mesh is found through ProgramPath and the marker under HomeDir; both counts are
    // taken from the files themselves.
    const size_t plate_vertices = VerticesOfFile(ProgramPath("flat.x"));
    const size_t marker_vertices = VerticesOfFile(HomeDir + "shadow.x");
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // Each pass makes an ordinary light at slot 2i+1, so the shadow light takes slot 2i+2:
        // slots 2, 4 and 6.
        Command(303);   // an ordinary light, picked: the command drops the selection
        PickLight(2 * i + 1);
        if (c.point) headless::QueueCheck("SHADOW", 1285, true);
        if (c.recolour) {
            headless::QueuePress("SHADOW", 1277);
            headless::QueueColor(0x00FF0000);
        }
        headless::QueuePress("SHADOW", ui::IdOk);
        // The fixture's ShadowLightColor 0xAAAAAA is the grey default. In the recoloured case the
        // BGR 0x00FF0000 gives 0xFF0000FF.
        Command(40137);
        EXPECT_FALSE(PickedFrame);
        EXPECT_FALSE(SelectedFrame);
        const int slot = 2 * i + 2;
        // Entry i of the shadow table records the light slot the i-th shadow light took.
        ASSERT_EQ(ShadowLightSlot[i], slot);
        EXPECT_EQ(LightLabel[slot][0], c.kind);
        rm::Frame* light_frame = LightFrame[slot].get();
        ASSERT_EQ(light_frame->GetLights().size(), 1u);
        EXPECT_EQ(light_frame->GetLights()[0]->GetType(), c.type);
        EXPECT_EQ(light_frame->GetLights()[0]->GetColor(), c.color);
        ExpectNear(light_frame->GetPosition(context.camera.get()), {0, 0, 10});
        EXPECT_EQ(Marker(slot)->GetVertexCount(), marker_vertices);

        rm::Frame* plate = ShadowFrame[i].get();
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->GetParent(), context.scene.get());
        ExpectNear(plate->GetPosition(light_frame), {0, -10, 0});
        // Worked example: the camera at (0, 5, -20) places the light at (0, 5, -10), and the plate
        // is ten below it at (0, -5, -10).
        ExpectNear(plate->GetPosition(context.scene.get()), {0, -5, -10});
        // The plate is a translucent frame colour with material taken from the frame.
        EXPECT_EQ(plate->GetColor(), 0x55AAFFCCu);
        EXPECT_EQ(plate->GetMaterialMode(), rm::MaterialMode::FromFrame);
        ASSERT_TRUE(plate->material);
        EXPECT_EQ(plate->material->GetPower(), 0.0f);
        EXPECT_EQ(plate->material->GetEmissive().g, 0.2f);
        EXPECT_EQ(plate->material->GetSpecular().r, 0.0f);
        ASSERT_EQ(plate->GetVisuals().size(), 1u);
        EXPECT_EQ(rm::AsMeshBuilder(plate->GetVisuals()[0].get())->GetVertexCount(), plate_vertices);
        ++i;
    }
    // The fourth is refused before any dialog opens.
    const int used = UsedLightSlots();
    // All three table entries are taken, so the command refuses before any dialog: the SHADOW
    // count stays 3 and no slot is used.
    Command(40137);
    EXPECT_EQ(DialogsNamed("SHADOW"), 3u);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Maximum number of Shadow Lights is 3 !!"});
    EXPECT_EQ(UsedLightSlots(), used);
}

TEST_F(ShadowTest, NoFreeEntryAtOkKeepsTheDialogOpen) {
    // Filled by hand, so the table is full but no light slot is labelled.
    ShadowLightSlot[0] = 4, ShadowLightSlot[1] = 5, ShadowLightSlot[2] = 6;
    headless::QueuePress("SHADOW", ui::IdOk);       // "SHADOW"
    headless::QueuePress("MESSAGE", ui::IdOk);       // the message
    headless::QueuePress("SHADOW", ui::IdCancel);   // "SHADOW", still open
    // Runs the dialog procedure directly. OK with a full table raises a message and keeps the
    // dialog open; the second script entry dismisses the message and the cancel ends with result
    // 0.
    EXPECT_EQ(ui::DialogBox("SHADOW", window, ShadowProc), 0);
    EXPECT_EQ(headless::PendingActions(), 0u);
    EXPECT_EQ(DialogsNamed("SHADOW"), 1u);
    // The message text is compared exactly as shown.
    EXPECT_EQ(Messages(), std::vector<std::string>{"err 567"});
    EXPECT_EQ(UsedLightSlots(), 0);
}

TEST_F(ShadowTest, CancelAddsNothing) {
    headless::QueuePress("SHADOW", ui::IdCancel);
    Command(40137);
    EXPECT_EQ(DialogsNamed("SHADOW"), 1u);
    EXPECT_EQ(UsedLightSlots(), 0);
    // Cancel leaves the first table entry and its plate empty.
    EXPECT_EQ(ShadowLightSlot[0], 0);
    EXPECT_FALSE(ShadowFrame[0]);
    // Package mode ignores the command.
    PackageMode = 1;
    // The count staying at 1 shows that no second dialog opened.
    Command(40137);
    EXPECT_EQ(DialogsNamed("SHADOW"), 1u);
}

}  // namespace
}  // namespace lights_test
