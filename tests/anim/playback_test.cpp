// Playing recorded keys: once, looping, ping-pong, paused, browsed key by key; objects,
// lights and the camera on their paths.
#include <algorithm>
#include "anim_fixture.h"
#include "persist/persist.h"
#include "support/allocation_counter.h"

namespace anim_test {
namespace {

bool HasMoveCallback(rm::Frame* frame, rm::MoveCallback fn) {
    for (const auto& hook : frame->move_callbacks)
        if (hook->fn == fn) return true;
    return false;
}

// Where a track's curves put an object at time t: its position and the direction and up
// vector rebuilt from the target and up points.
struct Pose {
    rm::Vector pos, dir, up;
};
Pose TrackPose(int t, float time) {
    Pose p;
    rm::Vector target, up;
    EXPECT_TRUE(ObjectPositionAnimation[t]->Evaluate(time, p.pos));
    EXPECT_TRUE(ObjectTargetAnimation[t]->Evaluate(time, target));
    EXPECT_TRUE(ObjectUpAnimation[t]->Evaluate(time, up));
    p.dir = rm::Normalize(target - p.pos);
    p.up = up - p.pos;
    p.up = rm::Normalize(p.up - p.dir * rm::DotProduct(p.up, p.dir));
    return p;
}

// Keys 1 and 2 recorded in record mode: the box from the left, facing +z, to the right,
// turned a quarter towards +x. Add New Key leaves CurrentKey 3 and LastKey 4.
class PlaybackTest : public AnimTest {
protected:
    int s = 0;
    void RecordTwoKeys() {
        s = LoadBox({-6, 0, 0});
        Select(ObjectFrame[s].get());
        StartRecording();
        ASSERT_TRUE(Press('Q'));
        Place(ObjectFrame[s].get(), {6, 2, 0}, 1.5707964f);
        ASSERT_TRUE(Press('Q'));
        ASSERT_EQ(CurrentKey, 3);
        ASSERT_EQ(LastKey, 4);
        ASSERT_EQ(PausedTime, 3.0f);
    }
};

TEST_F(PlaybackTest, PlayOnceRunsFromKeyOneUntilPastThreeAndStopsAtKeyThree) {
    RecordTwoKeys();
    ASSERT_TRUE(Press('U'));
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(PlaybackMode, 0);
    EXPECT_EQ(AnimationTime, 1.0f);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_TRUE(HasMoveCallback(Camera(), PlaybackTick));
    EXPECT_TRUE(HasMoveCallback(ObjectFrame[s].get(), ObjectTrackTick));

    std::vector<float> times;
    bool checked_middle = false;
    while (Playing && times.size() < 500) {
        Frame();
        times.push_back(AnimationTime);
        if (!checked_middle && AnimationTime >= 1.5f) {
            // On its way the box stands where the curves put it, turned from the
            // interpolated target and up points.
            checked_middle = true;
            const Pose want = TrackPose(1, AnimationTime);
            EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), want.pos);
            EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), want.dir);
            EXPECT_PRED_FORMAT2(NearVec, Up(ObjectFrame[s].get()), want.up);
            EXPECT_GT(Dir(ObjectFrame[s].get()).x, 0.1f);   // half turned
            EXPECT_GT(Dir(ObjectFrame[s].get()).z, 0.1f);
            EXPECT_EQ(CurrentKey, 1);
        }
    }
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(checked_middle);
    EXPECT_NEAR(times.front(), 1.02f, 1e-5f);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.02f, 1e-4f) << i;
    for (size_t i = 0; i + 1 < times.size(); ++i) EXPECT_LE(times[i], 3.0f) << i;
    EXPECT_GT(times.back(), 3.0f);
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(CurrentKey, 3);
    EXPECT_EQ(TickAttached, 0);
    EXPECT_FALSE(HasMoveCallback(Camera(), PlaybackTick));
    // At rest on the last key, turned as key 2 was.
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{6, 2, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), (rm::Vector{1, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Up(ObjectFrame[s].get()), (rm::Vector{0, 1, 0}));
    Frame();
    EXPECT_FALSE(HasMoveCallback(ObjectFrame[s].get(), ObjectTrackTick));
}

TEST_F(PlaybackTest, LoopingWrapsToKeyOneAsSoonAsTimePassesLastKeyMinusOne) {
    RecordTwoKeys();
    Speed = 0.05f;
    ASSERT_TRUE(Press('I'));
    float previous = AnimationTime;
    int wraps = 0;
    for (int i = 0; i < 100; ++i) {
        Frame();
        if (previous + Speed > LastKey - 1) {
            EXPECT_EQ(AnimationTime, 1.0f) << i;
            ++wraps;
        } else {
            EXPECT_NEAR(AnimationTime, previous + Speed, 1e-4f) << i;
        }
        EXPECT_LE(AnimationTime, 3.0f);
        previous = AnimationTime;
    }
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(PlaybackMode, 1);
}

TEST_F(PlaybackTest, PingPongTurnsPastLastKeyMinusOnePointOneAndBelowOnePointOne) {
    RecordTwoKeys();
    Speed = 0.05f;
    ASSERT_TRUE(Press('O'));
    EXPECT_EQ(PlaybackMode, 2);
    float previous = AnimationTime, highest = 0, lowest = 10;
    int direction = 1, turns = 0;
    for (int i = 0; i < 120; ++i) {
        Frame();
        int expected = previous > LastKey - 1.1 ? -1 : previous < 1.1 ? 1 : direction;
        turns += expected != direction;
        direction = expected;
        EXPECT_NEAR(AnimationTime, previous + direction * Speed, 1e-4f) << i;
        highest = std::max(highest, AnimationTime);
        lowest = std::min(lowest, AnimationTime);
        previous = AnimationTime;
    }
    EXPECT_GE(turns, 2);
    EXPECT_GT(highest, 2.9f);
    EXPECT_LE(highest, 2.9f + 0.05f + 1e-4f);
    EXPECT_LT(lowest, 1.1f);
    EXPECT_GE(lowest, 1.1f - 0.05f - 1e-4f);
    EXPECT_EQ(Playing, 1);
}

// Browsing beyond LastKey - 1 ends at once, so the scene is lengthened first: key 3 is
// copied to key 6, which makes LastKey 6 and leaves the editor on key 3.
class BrowseTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        RecordTwoKeys();
        Place(ObjectFrame[s].get(), {0, -4, 0});
        headless::QueueSetText("COPYTOKEY", IDC_COPY_KEY_TO, "5");
        headless::QueuePress("COPYTOKEY", ui::IdOk);
        ASSERT_TRUE(Press('V', false, true));
        ASSERT_EQ(LastKey, 6);
        ASSERT_EQ(CurrentKey, 3);
        ASSERT_EQ(PausedTime, 3.0f);
        ASSERT_EQ(ObjectKeys[1][6].Set, 1.0f);
    }
};

TEST_F(BrowseTest, NextFromKeyThreeGlidesSeventeenFramesToKeyFour) {
    ASSERT_TRUE(Press('R'));
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(BrowseTarget, 4.0f);
    EXPECT_EQ(AnimationTime, 3.0f);
    float previous = AnimationTime;
    int frames = 0;
    while (Playing && frames < 100) {
        Frame();
        ++frames;
        if (Playing) {
            EXPECT_NEAR(AnimationTime - previous, 0.06f, 1e-4f) << frames;
        }
        previous = AnimationTime;
    }
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(CurrentKey, 4);
    EXPECT_EQ(AnimationTime, 4.0f);
    EXPECT_EQ(BrowseTarget, 0.0f);
    EXPECT_EQ(PlaybackMode, 0);
    EXPECT_FALSE(HasMoveCallback(Camera(), PlaybackTick));
    // Arrived, the box stands where the curves put it at key 4.
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), TrackPose(1, 4).pos);
}

TEST_F(BrowseTest, NextDuringTheGlideJumpsToKeyFourAndGlidesOnToKeyFive) {
    Post(40011);
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_NEAR(AnimationTime, 3.3f, 1e-4f);
    ASSERT_EQ(CurrentKey, 3);
    ASSERT_TRUE(Press(ui::KeyPageDown));
    EXPECT_EQ(CurrentKey, 4);
    EXPECT_EQ(AnimationTime, 4.0f);
    EXPECT_EQ(PausedTime, 4.0f);
    EXPECT_EQ(BrowseTarget, 5.0f);
    EXPECT_EQ(Playing, 1);
    Frame();
    EXPECT_NEAR(AnimationTime, 4.06f, 1e-4f);
    EXPECT_EQ(FramesUntilStopped(), 16);
    EXPECT_EQ(CurrentKey, 5);
    EXPECT_EQ(AnimationTime, 5.0f);
}

TEST_F(PlaybackTest, NextAtLastKeyOnlyBeeps) {
    RecordTwoKeys();
    Post(40011);   // from key 3 the glide ends as soon as it passes LastKey - 1
    EXPECT_EQ(FramesUntilStopped(), 1);
    EXPECT_EQ(CurrentKey, 3);
    Post(40011);
    Post(40011);   // during the glide: on to key 4, which is LastKey
    EXPECT_EQ(CurrentKey, 4);
    FramesUntilStopped();
    ASSERT_EQ(CurrentKey, 4);
    headless::ClearRecords();
    Post(40011);
    EXPECT_EQ(Playing, 0);
    ASSERT_EQ(headless::Beeps().size(), 1u);
    EXPECT_EQ(headless::Beeps()[0].frequency, 100u);
    EXPECT_EQ(headless::Beeps()[0].duration_ms, 100u);
}

TEST_F(PlaybackTest, PreviousGlidesBackAndBeepsAtKeyOne) {
    RecordTwoKeys();
    ASSERT_TRUE(Press('E'));
    EXPECT_EQ(BrowseTarget, 2.0f);
    EXPECT_EQ(FramesUntilStopped(), 17);
    EXPECT_EQ(CurrentKey, 2);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{6, 2, 0}));
    Post(40014);
    headless::ClearRecords();
    Post(40012);
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(Beeps(100), 1u);
}

TEST_F(PlaybackTest, PauseFreezesTimeAndContinueRunsOnceToTheEnd) {
    RecordTwoKeys();
    Post(40066);   // looping
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_TRUE(Press('Y'));
    EXPECT_EQ(Playing, 0);
    const float paused = AnimationTime;
    EXPECT_EQ(PausedTime, paused);
    const rm::Vector there = Pos(ObjectFrame[s].get());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(AnimationTime, paused);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), there);

    ASSERT_TRUE(Press('Y'));
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(PlaybackMode, 0);
    EXPECT_EQ(AnimationTime, paused);
    Frame();
    EXPECT_NEAR(AnimationTime, paused + 0.02f, 1e-4f);
    FramesUntilStopped();
    EXPECT_GT(AnimationTime, 3.0f);   // a single run now: no wrap
    EXPECT_EQ(Playing, 0);
}

TEST_F(PlaybackTest, FirstAndLastShowTheirKeys) {
    RecordTwoKeys();
    Place(ObjectFrame[s].get(), {3, 5, 7});   // moved, not recorded
    Post(40012);   // Previous, stopped at once by First
    ASSERT_TRUE(Press(ui::KeyHome));
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(AnimationTime, 1.0f);
    EXPECT_EQ(PausedTime, 1.0f);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{-6, 0, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), (rm::Vector{0, 0, 1}));
    Frame();
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(AnimationTime, 1.0f);

    ASSERT_TRUE(Press(ui::KeyEnd));
    EXPECT_EQ(CurrentKey, 3);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), (rm::Vector{6, 2, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), (rm::Vector{1, 0, 0}));
}

TEST_F(PlaybackTest, APlayedProjectAsksForItsNextSceneShortlyBeforeTheEnd) {
    RecordTwoKeys();
    Post(40068);
    EXPECT_EQ(SequencePosition, -1);   // a play command is no project run
    SequencePosition = 0;              // as the project sequence starts a scene
    std::memset(SceneList, 0, sizeof SceneList);
    float asked_at = 0;
    while (Playing) {
        const float t = AnimationTime;
        Frame();
        if (SequencePosition == -1 && asked_at == 0) asked_at = t;
    }
    // An empty scene list ends the sequence; the request came once the time was
    // within 1.1 keys of LastKey.
    EXPECT_GT(asked_at, LastKey - 1.1f - 0.02f);
    EXPECT_LE(asked_at, LastKey - 1.1f + 0.02f);
}

TEST_F(PlaybackTest, LastWithNothingRecordedStaysOnKeyOne) {
    Post(40013);
    EXPECT_EQ(CurrentKey, 1);
    EXPECT_EQ(AnimationTime, 1.0f);
    Post(40068);   // fewer than two keys: nothing plays
    EXPECT_EQ(Playing, 0);
}

TEST_F(PlaybackTest, AnObjectNotAlignedToItsPathFollowsItButKeepsItsSpin) {
    const int spinning = LoadBox({-6, 0, 0}), aligned = LoadBox({-6, 4, 0});
    for (int slot : {spinning, aligned}) {
        Select(ObjectFrame[slot].get());
        headless::QueueSetText("ROTATE", 1045, "0");
        headless::QueueSetText("ROTATE", 1046, "1");
        headless::QueueSetText("ROTATE", 1047, "0");
        headless::QueueSetText("ROTATE", 1048, "300");
        headless::QueuePress("ROTATE", ui::IdOk);
        ASSERT_TRUE(Press('R', true));   // Shift+R: Set Rotation
    }
    Select(ObjectFrame[spinning].get());
    Post(40125);
    ASSERT_EQ(ObjectParams[spinning].PositionOnly, 1.0f);
    StartRecording();
    for (float x : {-6.0f, 6.0f}) {
        Place(ObjectFrame[spinning].get(), {x, 0, 0});
        Place(ObjectFrame[aligned].get(), {x, 4, 0});
        AddKeyForFrame(ObjectFrame[aligned].get());   // as a drag's end would
        Post(40009);
    }
    Post(40068);
    rm::Vector last_dir = Dir(ObjectFrame[spinning].get());
    int turned = 0, frames = 0;
    float last_x = -7;
    while (Playing) {
        Frame();
        ++frames;
        const rm::Vector p = Pos(ObjectFrame[spinning].get()), d = Dir(ObjectFrame[spinning].get());
        EXPECT_NEAR(p.y, 0, 1e-3f);
        EXPECT_NEAR(p.z, 0, 1e-3f);
        EXPECT_GE(p.x, last_x - 1e-4f);
        last_x = p.x;
        turned += !Near(d, last_dir, 1e-3f);
        last_dir = d;
        // The aligned twin is turned by its path, which faces +z all the way.
        EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[aligned].get()), (rm::Vector{0, 0, 1}));
        EXPECT_NEAR(Pos(ObjectFrame[aligned].get()).x, p.x, 1e-3f);
    }
    EXPECT_GT(frames, 90);
    EXPECT_GT(turned, frames - 3);
    EXPECT_NEAR(last_x, 6, 1e-3f);
}

TEST_F(PlaybackTest, AnObjectThatLooksAtTheCameraFacesItOnEveryFrame) {
    const int s = LoadBox({0, 0, 0});
    ObjectParams[s].LookAtCamera = 1.0f;   // as "Look At Camera" sets it
    Select(ObjectFrame[s].get());
    StartRecording();
    Post(40009);                             // key 1: box at the origin, camera at (0, 10, -40)
    Place(ObjectFrame[s].get(), {10, 0, 10});
    Camera()->SetPosition(scene, -20, 5, -30);
    Post(40009);                             // key 2: both moved
    Post(40068);
    int frames = 0;
    while (Playing) {
        Frame();
        ++frames;
        const rm::Vector to_camera = rm::Normalize(Pos(Camera()) - Pos(ObjectFrame[s].get()));
        EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), to_camera);
    }
    EXPECT_GT(frames, 90);
}

TEST_F(PlaybackTest, WhenTheFirstCameraKeyIsKeyFiveTheCameraStartsThere) {
    StartRecording();
    ASSERT_TRUE(Press('S', false, false, true));   // Alt+S: the camera is not keyed
    for (int i = 0; i < 4; ++i) Post(40009);
    ASSERT_EQ(CurrentKey, 5);
    ASSERT_TRUE(Press('S', false, false, true));
    Camera()->SetPosition(scene, 10, 20, -30);
    Camera()->SetOrientation(scene, 0, -0.5f, 1, 0, 1, 0);
    Post(40009);                                    // camera key 5
    Camera()->SetPosition(scene, 0, 10, -40);
    Camera()->SetOrientation(scene, 0, 0, 1, 0, 1, 0);
    Post(40009);                                    // camera key 6
    ASSERT_EQ(CameraKeys[1].Set, 0.0f);
    ASSERT_EQ(CameraKeys[5].Set, 1.0f);
    Camera()->SetPosition(scene, 50, 50, 50);       // somewhere else when play starts

    Post(40068);
    EXPECT_EQ(std::memcmp(&CameraKeys[1], &CameraKeys[5], sizeof(CameraKey)), 0);
    Frame();
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{10, 20, -30}));
    rm::Vector d = rm::Normalize({0, -0.5f, 1});
    EXPECT_TRUE(Near(Dir(Camera()), d, 1e-2f));
    // From key 5 it moves on to key 6.
    FramesUntilStopped();
    EXPECT_PRED_FORMAT2(NearVec, Pos(Camera()), (rm::Vector{0, 10, -40}));
}

TEST_F(PlaybackTest, ALightFollowsItsPathAndLooksAtItsTarget) {
    int light = 0;
    rm::Ref<rm::Frame> frame = CreateLight(LIGHT_SPOT, TheRenderContext, {-5, 5, 0}, {0, 0, 1}, {0, 1, 0},
                                           LIGHT_SLOT_FREE, 0xFFFFFF, &light);
    ASSERT_TRUE(frame);
    Select(frame.get());
    StartRecording();
    Post(40009);
    Place(frame.get(), {5, 5, 0}, 1.5707964f);
    Post(40009);
    Post(40068);
    bool seen_middle = false;
    while (Playing) {
        Frame();
        rm::Vector p, target;
        ASSERT_TRUE(LightPositionAnimation[1]->Evaluate(AnimationTime, p));
        ASSERT_TRUE(LightTargetAnimation[1]->Evaluate(AnimationTime, target));
        EXPECT_PRED_FORMAT2(NearVec, Pos(frame.get()), p);
        EXPECT_PRED_FORMAT2(NearVec, Dir(frame.get()), rm::Normalize(target - p));
        seen_middle |= std::fabs(Pos(frame.get()).x) < 1;
    }
    EXPECT_TRUE(seen_middle);
    EXPECT_PRED_FORMAT2(NearVec, Pos(frame.get()), (rm::Vector{5, 5, 0}));
    EXPECT_PRED_FORMAT2(NearVec, Dir(frame.get()), (rm::Vector{1, 0, 0}));
}

TEST_F(PlaybackTest, OneArmedStepAfterLoadingPutsEverythingOnKeyOneAndStops) {
    RecordTwoKeys();
    Place(ObjectFrame[s].get(), {30, 30, 30});
    ArmOneStepFromKeyOne();   // what the scene loader leaves armed
    Frame();
    // One step: the time moved on by Speed, everything stands there, playback is over.
    EXPECT_EQ(Playing, 0);
    EXPECT_FALSE(HasMoveCallback(Camera(), PlaybackTick));
    EXPECT_NEAR(AnimationTime, 1.02f, 1e-5f);
    const Pose want = TrackPose(1, AnimationTime);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[s].get()), want.pos);
    EXPECT_PRED_FORMAT2(NearVec, Dir(ObjectFrame[s].get()), want.dir);
    EXPECT_TRUE(Near(Pos(ObjectFrame[s].get()), {-6, 0, 0}, 0.3f));
    Frame();
    EXPECT_FALSE(HasMoveCallback(ObjectFrame[s].get(), ObjectTrackTick));
}

TEST_F(PlaybackTest, PlayingARecordedSceneAllocatesNothingPerFrame) {
    // Three boxes, a light, the camera and the fog, all animated over three keys.
    int boxes[3];
    for (int i = 0; i < 3; ++i) boxes[i] = LoadBox({float(4 * i - 4), 0, 0});
    int light = 0;
    ASSERT_TRUE(CreateLight(LIGHT_POINT, TheRenderContext, {0, 8, 0}, {0, 0, 1}, {0, 1, 0}, LIGHT_SLOT_FREE, 0xFFFFFF,
                            &light));
    StartRecording();
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            Place(ObjectFrame[boxes[i]].get(), {float(4 * i - 4), float(2 * k), float(k)}, 0.7f * float(k + i));
            AddKeyForFrame(ObjectFrame[boxes[i]].get());
        }
        Place(LightFrame[light].get(), {float(3 * k), 8, 0});
        AddKeyForFrame(LightFrame[light].get());
        Camera()->SetPosition(scene, float(2 * k), 10, -40);
        Post(40009);
    }
    FogKeys = {FogKey{1, 0xFF102030, 1, 5, 60, {}}, FogKey{3, 0xFF405060, 1, 20, 90, {}}};
    FogKeyCount = 2;
    FogClosed = 1;
    AnimateFog = 1;
    BuildFogInterpolator();
    Speed = 0.04f;
    Post(40066);   // looping, through the wrap
    PlayMode = 1;  // full screen, as a package plays
    Frame();
    const rm::Vector start = Pos(ObjectFrame[boxes[1]].get());
    const float start_fog = scene->scene.fog_start;
    int failures = 0;
    const long before = AllocationCount();
    for (int i = 0; i < 100; ++i) failures += RenderFrame() != 1;
    const long allocations = AllocationCount() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Playing, 1);
    // The frames did play: things moved and the loop came round.
    EXPECT_FALSE(Near(Pos(ObjectFrame[boxes[1]].get()), start, 0.01f));
    EXPECT_NE(scene->scene.fog_start, start_fog);
    EXPECT_LT(AnimationTime, 3.0f);
}

}  // namespace
}  // namespace anim_test
