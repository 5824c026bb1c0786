// Loading scene files: what a save writes comes back, older and damaged files, files made
// on other systems, missing objects.
#include "media/media.h"
#include "persist_fixture.h"

namespace persist_test {
namespace {

// Every damaged-file message starts with these words; the cases below then check the rest of the
// text for their own reason.
const std::string kDamaged = "The scene file is damaged: ";

// Fixture whose scene fills most of what a save writes, so that a lost or misplaced field shows up
// in the load checks.
class LoadTest : public EditorSceneTest {
protected:
    // Full paths of the two cube files that BuildScene writes, kept so a test can delete them
    // later.
    std::string cube1, cube3;

    // The scene of a user's afternoon: objects in slots 1 and 3 (2 empty), two lights, object,
    // light and camera keys, three fog keys, music, grid settings, materials, an object light.
    void BuildScene() {
        RenderContext* rc = Context();
        rm::Frame* scene = rc->scene.get();
        cube1 = Cube("cube1.x", 0.9f, 0.1f, 0.1f);
        cube3 = Cube("cube3.x", 0.1f, 0.1f, 0.9f);
        // Slots 1 and 3 are filled and slot 2 is left empty, so the load must keep each object in
        // its own slot rather than packing them together.
        PlaceObject(1, cube1, {-4, 1, 10}, 0xFF336699);
        PlaceObject(3, cube3, {5, -2, 20});
        ObjectFrame[3]->SetOrientation(scene, 0.3f, 0.2f, 0.9f, 0.1f, 1, -0.2f);
        SetObjectMaterial(ObjectFrame[1].get(), 10, 20, 30, 200, 150, 100, 12);
        SetObjectMaterial(ObjectFrame[3].get(), 1, 2, 3, 4, 5, 6, 7);
        ObjectParams[1].Shading = 1;
        ObjectParams[3].Fill = 1;
        ObjectRotation[3] = {30, 0, 1, 0};
        // Object 1 gets a light of its own; the old-format case later checks that this light is
        // gone when the file predates it.
        ObjectLight[1] = {1.0f, 0.05f, 0.001f, {}, 0x00FF8040, 1};

        int spot = 0, sun = 0;
        // The spot light goes into slot 2 and the directional light into slot 7. The load test
        // reads them back from LightFrame[2] and LightFrame[7].
        rm::Ref<rm::Frame> f = CreateLight(LIGHT_SPOT, rc, {0, 20, 0}, {0, -1, 0.2f}, {0, 0, 1}, 2, 0x00FFEEDD, &spot);
        ASSERT_TRUE(f);
        // An umbra of 0.25 differs from the 0.4 a new light gets, so a load that skips the saved
        // cone can be told apart.
        FirstLightOf(f.get())->SetUmbra(0.25f);
        FirstLightOf(f.get())->SetPenumbra(0.5f);
        ASSERT_TRUE(CreateLight(LIGHT_DIRECTIONAL, rc, {10, 10, 10}, {-1, -1, -1}, {0, 1, 0}, 7, 0x00406080, &sun));
        LightRotation[7] = {15, 1, 0, 0};

        // Track 1 animates object slot 1 and light track 0 animates light slot 2. After loading,
        // the animated frames must be those same slots' frames.
        ObjectTrack[1] = {1, 0};
        LightTrack[0] = {2, 0};
        for (int k = 1; k <= 3; ++k) {
            const float v = float(k);
            // The first three values are the position, so at key 1 the object should stand near
            // (1, 2, 3). The playback test checks this.
            ObjectKeys[1][k] = {v, 2 * v, 3 * v, v, 2 * v, 3 * v + 10, v, 2 * v + 10, 3 * v, 1.0f};
            LightKeys[0][k] = {v, 20, -v, 0, 0, 0, 1.0f};
            CameraKeys[k] = {0, 10, -40 + v, 0, 10, -30 + v, 0, 20, -40 + v, 1.0f};
        }
        // Keys 1 to 3 are filled, so LastKey is one past the last used key.
        LastKey = 4;
        FogKeys = {{1, 0xFF112233, 1, 5, 100, {}}, {2, 0, 0, 10, 200, {}}, {3, 0xFFFFFFFF, 1, 1, 50, {}}};
        FogKeyCount = 3;
        AnimateFog = 1;
        std::strcpy(MusicFileName, "tune.mod");
        MusicSettings.Stereo = 1;
        GridSize = 300;
        GridCount = 12;
        // The grid colour is held as a float, so the packed RGB value is stored as a number.
        GridColor = float(0x123456);
        GridParam = 2;
        GridFlags = 8;
        Speed = 0.05f;
        ViewBack = 2500;
        scene->SetSceneBackground(0xFF203040);
        scene->SetSceneFogColor(0xFF808080);
        scene->SetSceneFogParams(5, 400, 1);
        scene->SetSceneFogEnable(true);
        AmbientLight->SetColor(0xFF505050);
        rc->camera->SetPosition(scene, 3, 12, -35);
    }
    std::string Saved(const std::string& name) {
        const std::string path = dir + name;
        // Saves the live scene and returns its path, so each test can load the file it has just
        // written.
        SaveScene(Context(), path);
        return path;
    }
    void ExpectEmptyScene() {
        for (int s = 1; s <= MAX_OBJECTS; ++s) EXPECT_FALSE(ObjectSlotInUse(s)) << s;
        // A light slot whose label starts with a zero byte counts as empty.
        for (int s = 0; s < SLOT_ROWS; ++s) EXPECT_EQ(LightLabel[s][0], 0) << s;
        // A reset scene has LastKey 1 and object track 1 bound to no slot (-1).
        EXPECT_EQ(LastKey, 1);
        EXPECT_EQ(ObjectTrack[1].Slot, -1);
    }
};

TEST_F(LoadTest, SaveLoadSaveGivesTheSameBytes) {
    BuildScene();
    const std::string first = Saved("first.scn");
    LoadScene(Context(), first);
    // The text after << is built only if the check fails, and then the list has a first message to
    // read.
    EXPECT_TRUE(headless::MessageTexts().empty()) << headless::MessageTexts().front();
    const std::string second = Saved("second.scn");
    const std::vector<uint8_t> a = Bytes(first), b = Bytes(second);
    ASSERT_GT(a.size(), SCENE_HEADER_SIZE);
    // Saving a scene straight after loading it must give the same bytes. Any field that is read
    // back wrong, or not read at all, changes the second file.
    EXPECT_TRUE(a == b) << "the second save differs (" << a.size() << " and " << b.size() << " bytes)";
    // And the file holds what was built, not two equal empty scenes.
    auto image = Image(second);
    EXPECT_TRUE(ObjectSlotInUse(1) && ObjectSlotInUse(3) && !ObjectSlotInUse(2));
    EXPECT_EQ(image->Records.Placement[3].Rotation.Speed, 30.0f);
    EXPECT_EQ(image->ObjectLight[1].Enabled, 1);
    EXPECT_EQ(image->FogKeys.size(), 3u);
    EXPECT_STREQ(image->MusicFileName, "tune.mod");
    EXPECT_EQ(image->SceneSettings.GridSize, 300.0f);
    EXPECT_EQ(image->Records.Materials[1].Power, 12.0f);
    EXPECT_EQ(image->LightKeys[0][2].PosX, 2.0f);
}

TEST_F(LoadTest, EverythingComesBackToItsSlotAndPart) {
    BuildScene();
    const std::string path = Saved("scene.scn");
    // SceneModified is set before the load so the test can see the load clear it.
    SceneModified = 1;
    LoadScene(Context(), path);
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(SceneFilePath, path);
    EXPECT_EQ(Loading, 0);
    rm::Frame* scene = Context()->scene.get();

    // Objects in slots 1 and 3 with their materials, colour, spin and light; slot 2 empty.
    ASSERT_TRUE(ObjectSlotInUse(1) && ObjectSlotInUse(3));
    EXPECT_FALSE(ObjectSlotInUse(2));
    EXPECT_EQ(GetFirstFaceColor(ObjectFrame[1].get()), 0xFF336699u);
    EXPECT_EQ(ObjectFrame[3]->GetPosition(scene).z, 20.0f);
    EXPECT_FLOAT_EQ(GetObjectMaterial(ObjectFrame[1].get()).Material->GetSpecular().r, 200.0f / 255);
    EXPECT_FLOAT_EQ(GetObjectMaterial(ObjectFrame[3].get()).Power, 7.0f);
    rm::Vector axis;
    float angle = 0;
    ObjectFrame[3]->GetRotation(ObjectFrame[3].get(), axis, angle);
    // The saved spin speed is 30. Multiplying by the factor and dividing by 30 again leaves the
    // factor itself as the expected angle for one step.
    EXPECT_FLOAT_EQ(angle, float(30 * 0.017444444444444446 / 30));
    rm::Light* object_light = FirstLightOf(ObjectFrame[1].get());
    ASSERT_NE(object_light, nullptr);
    EXPECT_EQ(object_light->GetType(), rm::LightType::Point);
    EXPECT_EQ(object_light->GetLinearAttenuation(), 0.05f);
    // Objects load in slot order, so slot 3, the last one loaded, ends up picked.
    EXPECT_EQ(PickedFrame.get(), ObjectFrame[3].get());   // the last object loaded is selected

    // Lights of their kinds with their cones; tracks bound to the slots' frames.
    ASSERT_NE(FirstLightOf(LightFrame[2].get()), nullptr);
    EXPECT_EQ(FirstLightOf(LightFrame[2].get())->GetType(), rm::LightType::Spot);
    EXPECT_EQ(FirstLightOf(LightFrame[2].get())->GetUmbra(), 0.25f);
    EXPECT_EQ(FirstLightOf(LightFrame[7].get())->GetType(), rm::LightType::Directional);
    EXPECT_EQ(AnimatedObjectFrame[1].get(), ObjectFrame[1].get());
    EXPECT_EQ(AnimatedLightFrame[0].get(), LightFrame[2].get());
    EXPECT_EQ(ObjectPositionAnimation[1]->position_keys.size(), 3u);
    EXPECT_EQ(CameraPositionAnimation->position_keys.size(), 3u);

    // Scene-wide values, fog and the grid.
    EXPECT_EQ(LastKey, 4);
    EXPECT_EQ(Speed, 0.05f);
    EXPECT_EQ(FogKeyCount, 3);
    EXPECT_TRUE(FogInterpolator);
    EXPECT_EQ(scene->GetSceneBackground(), 0xFF203040u);
    EXPECT_TRUE(scene->GetSceneFogEnable());
    EXPECT_EQ(AmbientLight->GetColor(), 0xFF505050u);
    EXPECT_EQ(GridCount, 12.0f);
    EXPECT_TRUE(GridFrame);
    // The view distances reach the viewport of the rebuilt device.
    EXPECT_EQ(Context()->viewport->GetBack(), 2500.0f);
}

TEST_F(LoadTest, ArrivesAtKeyZeroWithOnePlaybackStep) {
    BuildScene();
    const std::string path = Saved("scene.scn");
    // CurrentKey is set to 3 beforehand to show that the load moves it back to key 1 whatever it
    // was.
    CurrentKey = 3;
    LoadScene(Context(), path);
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(PlaybackMode, 10);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(AnimationTime, 1.0f);
    // One rendered frame plays a single step and stops. The key bar then shows CurrentKey - 1,
    // which is 0.
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(CurrentKey - 1, 0);   // what the key bar shows
    // The animated object stands at key 1 (its first key), not where the file placed it.
    rm::Vector p = ObjectFrame[1]->GetPosition(Context()->scene.get());
    EXPECT_NEAR(p.x, 1.0f, 0.2f);
    EXPECT_NEAR(p.y, 2.0f, 0.3f);
    // A second frame changes nothing, because playback has already stopped.
    ASSERT_EQ(RenderFrame(), 1);
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(CurrentKey, 1);
}

TEST_F(LoadTest, ALargeSceneSwitchesAt16BitsFirstThenAtItsDepth) {
    // The scene is saved in a 1024x768, 32-bit mode and then loaded while the display is 800x600
    // at 16 bits.
    SetDisplayMode(window, Context(), 1024, 768, 2, 32);
    PlaceObject(1, Cube("a.x"), {0, 0, 10});
    const std::string path = Saved("large.scn");
    SetDisplayMode(window, Context(), 800, 600, 2, 16);
    dd::ClearModesSet();
    LoadScene(Context(), path);
    const std::vector<dd::DisplayMode> modes = dd::ModesSet();
    // The load sets the display mode twice: first the saved size at 16 bits, then the saved size
    // at its saved depth of 32.
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].width, 1024);
    EXPECT_EQ(modes[0].bits, 16);
    EXPECT_EQ(modes[1].width, 1024);
    EXPECT_EQ(modes[1].height, 768);
    EXPECT_EQ(modes[1].bits, 32);
    EXPECT_EQ(ColorDepth, 32);
    EXPECT_EQ(DisplayWidth, 1024);
}

TEST_F(LoadTest, VersionsOfTheFormat) {
    BuildScene();
    // A four-character name is written into slot 2's field. The save keeps it, but the load treats
    // it as no object and clears it.
    std::strcpy(ObjectFileName[2], "ab.x");   // four characters: saved, never loaded
    const std::string current = Saved("current.scn");
    auto image = Image(current);
    EXPECT_STREQ(image->ObjectFileName[2], "ab.x");

    // The same scene as a file of version 0.85: the body ends after the plug-in table.
    std::vector<uint8_t> body = BuildSceneBody(image->Records);
    // Writes the saved object names over the start of the rebuilt body, so the hand-made file
    // names the same files.
    std::memcpy(body.data(), image->ObjectFileName, sizeof image->ObjectFileName);
    // The body is cut to the old length and labelled version 0.85. Fields that come after the
    // plug-in table, such as the object light and the fog keys, are then absent.
    body.resize(SCENE_BODY_OLD);
    WriteBytes(dir + "old.scn", SceneFileBytes(0.85f, body, SCENE_BODY_OLD));
    std::vector<uint8_t> newer = Bytes(current);
    const float v = 0.95f;
    // Writes 0.95 as a float into the four bytes at offset 31 of a current file. The load then
    // refuses the file as newer and leaves the scene empty.
    std::memcpy(newer.data() + 31, &v, 4);
    WriteBytes(dir + "newer.scn", newer);

    LoadScene(Context(), current);
    EXPECT_TRUE(ObjectSlotInUse(1));
    EXPECT_EQ(ObjectFileName[2][0], 0);
    EXPECT_NE(FirstLightOf(ObjectFrame[1].get()), nullptr);
    EXPECT_EQ(FogKeyCount, 3);

    LoadScene(Context(), dir + "old.scn");
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_TRUE(ObjectSlotInUse(1) && ObjectSlotInUse(3));
    EXPECT_EQ(FirstLightOf(ObjectFrame[1].get()), nullptr);
    EXPECT_EQ(ObjectLight[1].Enabled, 0);
    EXPECT_EQ(FogKeyCount, 0);
    EXPECT_TRUE(FogKeys.empty());
    EXPECT_EQ(AnimateFog, 0.0f);
    // The old body stops before the stored cone, so the spot keeps the 0.4 umbra it gets when
    // created, not the saved 0.25.
    EXPECT_EQ(FirstLightOf(LightFrame[2].get())->GetUmbra(), 0.4f);   // the light's own cone

    headless::QueuePress("MESSAGE", ui::IdOk);
    LoadScene(Context(), dir + "newer.scn");
    EXPECT_EQ(headless::MessageTexts(),
              std::vector<std::string>{"Scene file is newer than your version of Morvalendrix! Visit our site to "
                                       "download upgrades.\r\n"});
    ExpectEmptyScene();
}

TEST_F(LoadTest, NoFogKeysGiveAnEmptyList) {
    PlaceObject(1, Cube("a.x"), {0, 0, 10});
    // One leftover fog key sits in the list while the count is 0. The save must write no fog keys,
    // and the load must return an empty list.
    FogKeys.assign(1, FogKey{7, 0, 0, 0, 0, {}});
    FogKeyCount = 0;
    const std::string path = Saved("nofog.scn");
    // The header is copied out by value, because a reference to a field of a packed struct could
    // be misaligned.
    const SceneHeader header = Image(path)->Header;   // packed: compare a copy
    // With no fog keys the body is exactly the base length, with nothing after it.
    EXPECT_EQ(uint32_t(header.BodyLength), SCENE_BODY_BASE);
    LoadScene(Context(), path);
    EXPECT_EQ(FogKeyCount, 0);
    EXPECT_TRUE(FogKeys.empty());
}

TEST_F(LoadTest, DamagedFilesLeaveTheEmptySceneAndSayWhy) {
    BuildScene();
    const std::vector<uint8_t> good = Bytes(Saved("good.scn"));
    auto image = Image(dir + "good.scn");
    std::vector<uint8_t> body = BuildSceneBody(image->Records);
    std::memcpy(body.data(), image->ObjectFileName, sizeof image->ObjectFileName);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // The last byte of the file acts as a trailer. Dropping a byte, adding a byte or flipping one
    // bit of the last byte must each be reported the same way.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1), grown = good, changed = good;
    grown.push_back(0);
    changed.back() ^= 1;
    // The stream is whole but holds only 100000 bytes of body, while the header claims the full
    // body size. The message names the short count.
    std::vector<uint8_t> short_body(body.begin(), body.begin() + 100000);
    const Case cases[] = {
        {"cut by a byte", cut, "its last byte does not match its length"},
        {"a byte added", grown, "its last byte does not match its length"},
        {"trailer changed", changed, "its last byte does not match its length"},
        // A whole stream, but of a body shorter than the header says.
        {"short body", SceneFileBytes(0.9f, short_body, uint32_t(body.size())), "expands to 100000 of the"},
        {"only a header", std::vector<uint8_t>(good.begin(), good.begin() + SCENE_HEADER_SIZE), "ends after its header"},
    };
    for (const Case& c : cases) {
        // The scene is rebuilt before each case, so ExpectEmptyScene proves that each failed load
        // cleared a full scene.
        BuildScene();
        WriteBytes(dir + "bad.scn", c.bytes);
        headless::ClearRecords();
        headless::QueuePress("MESSAGE", ui::IdOk);
        LoadScene(Context(), dir + "bad.scn");
        ASSERT_EQ(headless::MessageTexts().size(), 1u) << c.name;
        const std::string text = headless::MessageTexts()[0];
        EXPECT_EQ(text.rfind(kDamaged, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
        ExpectEmptyScene();
        EXPECT_EQ(Loading, 0);
        EXPECT_EQ(Playing, 0);
    }
    // Not a scene file at all, and no file.
    WriteBytes(dir + "text.scn", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
    headless::ClearRecords();
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    // Plain text gets the invalid-file message and a path that does not exist gets the cannot-load
    // message, one queued answer each.
    LoadScene(Context(), dir + "text.scn");
    LoadScene(Context(), dir + "none.scn");
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"Invalid scene file !!\r\n", "Can not Load Selected Scene !!\r\n"}));
}

TEST_F(LoadTest, MissingObjectFilesAreNamedInOneMessage) {
    BuildScene();
    const std::string path = Saved("scene.scn");
    // Both cube files are deleted, so the load finds neither object. Both names must appear
    // together in a single message.
    std::filesystem::remove(cube1);
    std::filesystem::remove(cube3);
    headless::QueuePress("MESSAGE", ui::IdOk);
    LoadScene(Context(), path);
    ASSERT_EQ(headless::MessageTexts().size(), 1u);
    const std::string text = headless::MessageTexts()[0];
    EXPECT_NE(text.find(cube1), std::string::npos) << text;
    EXPECT_NE(text.find(cube3), std::string::npos) << text;
    EXPECT_FALSE(ObjectSlotInUse(1) || ObjectSlotInUse(3));
    // The rest of the scene is there; the track still names its slot.
    EXPECT_NE(FirstLightOf(LightFrame[2].get()), nullptr);
    // Object track 1 keeps slot 1 even though the slot stayed empty.
    EXPECT_EQ(ObjectTrack[1].Slot, 1);

    // A package says nothing.
    headless::ClearRecords();
    // In package mode the same missing files are passed over without a message, and the slots stay
    // empty.
    PackageMode = 1;
    LoadScene(Context(), path);
    PackageMode = 0;
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_FALSE(ObjectSlotInUse(1));
}

TEST_F(LoadTest, NamesFromOtherSystemsResolveBesideTheScene) {
    // The files beside the scene in another letter case than the scene names them.
    const std::string crate = Cube("crate.x");
    PlaceObject(1, crate, {0, 0, 10});
    // A real bitmap is copied in so the texture actually loads and can be found on the mesh's
    // first face.
    WriteBytes(dir + "wood.bmp", Bytes(std::string(MRVX_BINARY_DIR) + "/demo.bmp"));
    Write(dir + "Song.Mid", "MThd");
    SceneRecords records;
    CollectSceneRecords(Context(), records);
    // The whole field is cleared first, so nothing from the longer earlier path remains after the
    // terminator of the shorter name.
    std::memset(ObjectFileName[1], 0, NAME_LENGTH);
    // These paths use drive letters, backslashes and capitals that none of the files on disk have.
    // The load must find each file beside the scene by its base name, in any letter case.
    std::strcpy(ObjectFileName[1], "C:\\MODELS\\CRATE.X");
    std::strcpy(ObjectTextureName[1], "C:\\TEXTURES\\WOOD.BMP");
    std::strcpy(MusicFileName, "D:\\MUSIC\\SONG.MID");
    const std::vector<uint8_t> body = BuildSceneBody(records);
    WriteBytes(dir + "foreign.scn", SceneFileBytes(0.9f, body, uint32_t(body.size())));
    // The renamed file, Crate.X, matches neither the recorded name nor the name written into the
    // file. The resolved name must be the one actually on disk.
    std::filesystem::rename(crate, dir + "Crate.X");

    LoadScene(Context(), dir + "foreign.scn");
    EXPECT_TRUE(headless::MessageTexts().empty()) << headless::MessageTexts().front();
    ASSERT_TRUE(ObjectSlotInUse(1));
    EXPECT_EQ(std::string(ObjectFileName[1]), dir + "Crate.X");
    rm::MeshBuilder* mb = GetMeshBuilder(ObjectFrame[1].get());
    ASSERT_NE(mb, nullptr);
    ASSERT_NE(mb->GetFace(0), nullptr);
    EXPECT_TRUE(mb->GetFace(0)->texture);
    EXPECT_EQ(std::string(ObjectTextureName[1]), dir + "wood.bmp");
    // The music is found too: playing it says nothing about a missing file.
    PlayMusic(MusicFileName);
    EXPECT_TRUE(headless::MessageTexts().empty()) << headless::MessageTexts().front();
}

TEST_F(LoadTest, RebuiltDeviceTakesTheLiveViewSettings) {
    struct Case {
        float back, front, field;
        float want_back, want_front, want_field;
    } cases[] = {
        {800, 2, 0.7f, 800, 2, 0.7f},
        {-650, 1, 0.5f, 650, 1, 0.5f},   // a changed value, not yet made positive
        {0, 0, 0, 5000, 1, 0.5f},        // nothing usable: the start values
    };
    for (const Case& c : cases) {
        ViewBack = c.back;
        ViewFront = c.front;
        ViewField = c.field;
        headless::ClearRecords();
        SetDisplayMode(window, Context(), 800, 600, 2, 16);
        EXPECT_TRUE(headless::MessageTexts().empty()) << c.back;
        ASSERT_TRUE(Context()->viewport);
        EXPECT_EQ(Context()->viewport->GetBack(), c.want_back);
        EXPECT_EQ(Context()->viewport->GetFront(), c.want_front);
        EXPECT_EQ(Context()->viewport->GetField(), c.want_field);
    }
}

}  // namespace
}  // namespace persist_test

namespace persist_test {
namespace {

// A scene named on the command line opens while the device is made, and plays on and on.
TEST_F(LoadTest, ASceneOnTheCommandLineOpensAndPlaysInALoop) {
    BuildScene();
    const std::string path = Saved("start.scn");
    // The device is shut down so that creating the main window starts from nothing, with the scene
    // path taken as the command argument.
    ShutDown();
    CommandArgument = path;
    window = CreateMainWindow(1);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(headless::MessageTexts().empty()) << headless::MessageTexts().front();
    ASSERT_TRUE(ObjectSlotInUse(1) && ObjectSlotInUse(3));
    ASSERT_TRUE(Context()->device && Context()->viewport);
    EXPECT_EQ(Context()->viewport->GetBack(), 2500.0f);
    EXPECT_EQ(Playing, 1);
    // Played to its end, it starts again from its first key.
    float highest = 0;
    bool restarted = false;
    // At most 200 frames are rendered. The loop stops as soon as playback has passed time 2.5 and
    // then dropped below 1.5, which means it went back to its first key.
    for (int frame = 0; frame < 200 && !restarted; ++frame) {
        ASSERT_EQ(RenderFrame(), 1);
        highest = std::max(highest, AnimationTime);
        restarted = highest > 2.5f && AnimationTime < 1.5f;
    }
    EXPECT_TRUE(restarted) << "AnimationTime reached " << highest;
    // After going back to the start the animation keeps playing, so the loop continues instead of
    // stopping at its last key.
    EXPECT_EQ(Playing, 1);
    EXPECT_TRUE(ObjectSlotInUse(1));
}

}  // namespace
}  // namespace persist_test
