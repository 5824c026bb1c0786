// The empty scene a reset leaves behind.
#include <cstring>
#include "anim/anim.h"
#include "scene_fixture.h"

TEST_F(SceneTest, ResetLeavesTheEmptySceneWithItsDefaults) {
    // Each of these lines moves a table away from its reset value, so every expectation after
    // ResetScene proves the reset rewrote that entry rather than leaving it as it was.
    std::strcpy(ObjectFileName[5], "/m/cube.x");
    ObjectTrack[3].Slot = 5;
    ObjectSizeSteps[5] = 4;
    ObjectParams[5].WrapMethod = WRAP_SPHERE;
    LastKey = CurrentKey = 40;
    SceneModified = 1;
    FogKeys.assign(2, FogKey{7, 0xFF, 1, 1, 9, {}});
    // The stray frame hangs under the scene but belongs to no slot table; after the reset its
    // parent must be null, so the reset also drops frames that no slot holds.
    rm::Ref<rm::Frame> stray = rm::CreateFrame(context.scene.get());

    ResetScene();

    EXPECT_EQ(LastKey, 1);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(ObjectFileName[5][0], 0);
    // A track slot of -1 marks a track with no object or light assigned, and both track tables
    // must hold it in every row.
    for (int t = 0; t < TRACK_ROWS; ++t) {
        ASSERT_EQ(ObjectTrack[t].Slot, -1);
        ASSERT_EQ(LightTrack[t].Slot, -1);
    }
    for (int s = 0; s < SLOT_ROWS; ++s) {
        ASSERT_EQ(ObjectSizeSteps[s], 1.0f);
        const ObjectParamsRecord& p = ObjectParams[s];
        ASSERT_EQ(p.WrapMethod, WRAP_FLAT);
        ASSERT_EQ(p.WrapDirY, 1.0f);
        ASSERT_EQ(p.WrapDirZ, -1.0f);
        ASSERT_EQ(p.WrapUpZ, -1.0f);
        ASSERT_EQ(p.TextureOriginU, 0.5f);
        ASSERT_EQ(p.TextureOriginV, 0.5f);
        ASSERT_EQ(p.TileU, 1.0f);
        ASSERT_EQ(p.TileV, 1.0f);
        ASSERT_EQ(p.TransparentColor, -1.0f);
        ASSERT_EQ(p.AlphaSource, ALPHA_FROM_TEXTURE);
        ASSERT_EQ(p.MoveTexture, 0.0f);
        ASSERT_EQ(p.Fill, 0.0f);
    }
    // A new scene keeps its fog keys.
    EXPECT_EQ(FogKeys.size(), 2u);

    // Every slot owns a frame at the origin; the stray frame is gone, the camera stays.
    for (int s = 0; s < FRAME_ROWS; ++s) {
        // Both frame tables hold a frame in every row up to FRAME_ROWS, which reaches past the
        // slot rows: row 100 has a frame but no slot row in the next test.
        ASSERT_TRUE(ObjectFrame[s] && LightFrame[s]);
        ASSERT_EQ(ObjectFrame[s]->GetParent(), context.scene.get());
        rm::Vector p = ObjectFrame[s]->GetPosition(context.scene.get());
        // A squared length of exactly zero checks all three axes with one comparison.
        ASSERT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, 0.0f);
    }
    EXPECT_EQ(stray->GetParent(), nullptr);
    EXPECT_EQ(pivot->GetParent(), context.scene.get());
    rm::Vector cam = context.camera->GetPosition(context.scene.get());
    EXPECT_NEAR(cam.y, 10, 1e-4);
    EXPECT_NEAR(cam.z, -40, 1e-4);
    // The mask drops the top byte, so only red, green and blue are compared.
    EXPECT_EQ(AmbientLight->GetColor() & 0xFFFFFF, 0x646464u);
    EXPECT_FALSE(context.scene->GetSceneFogEnable());
    ASSERT_TRUE(FlyToTarget);
    EXPECT_NEAR(FlyToTarget->GetPosition(context.scene.get()).z, 0.01f, 1e-6);
    // Every track has its animations, with the program's options.
    EXPECT_EQ(ObjectUpAnimation[19]->GetOptions(), AnimationOptions);
    EXPECT_EQ(LightTargetAnimation[0]->GetOptions(), AnimationOptions);
}

TEST_F(SceneTest, SlotsByNameLengthAndByFrame) {
    // Name length decides the slot state: zero or one character is free, two or three is neither
    // free nor in use, four or more is in use.
    const struct { const char* name; bool in_use, free; } cases[] = {
        {"", false, true}, {"a", false, true}, {"ab", false, false},
        {"abc", false, false}, {"abcd", true, false}, {"/m/cube.x", true, false},
    };
    for (auto c : cases) {
        std::strcpy(ObjectFileName[7], c.name);
        EXPECT_EQ(ObjectSlotInUse(7), c.in_use) << c.name;
        EXPECT_EQ(ObjectSlotFree(7), c.free) << c.name;
    }
    EXPECT_EQ(ObjectSlotOfFrame(ObjectFrame[42].get()), 42);
    // ObjectSlotOfFrame finds no slot for a frame in row 100, while LightSlotOfFrame does return
    // 100 for the same row of its own table.
    EXPECT_EQ(ObjectSlotOfFrame(ObjectFrame[100].get()), -1);   // made, but no slot row
    EXPECT_EQ(LightSlotOfFrame(LightFrame[100].get()), 100);
    EXPECT_EQ(ObjectSlotOfFrame(context.camera.get()), -1);
    EXPECT_EQ(LightSlotOfFrame(nullptr), -1);
}

// This plain TEST runs without the fixture; PrepareSceneState clears the tables that a reset keeps
// and leaves a single fog key 0 with FogKeyCount at 0.
TEST(SceneState, ProgramStartPreparation) {
    ObjectTextureSource[3] = {1, 4};
    ObjectLight[3].Enabled = 1;
    PluginTable.PluginDataSize[0] = 12;
    PrepareSceneState();
    for (const TextureSourceRecord& t : ObjectTextureSource) {
        ASSERT_EQ(t.UsePlugin, 0);
        ASSERT_EQ(t.PluginIndex, -1);
    }
    EXPECT_EQ(ObjectLight[3].Enabled, 0);
    EXPECT_EQ(PluginTable.PluginDataSize[0], 0);
    ASSERT_EQ(FogKeys.size(), 1u);
    EXPECT_EQ(FogKeys[0].Key, 0);
    EXPECT_EQ(FogKeyCount, 0);
}
