// Animations and the frame interpolator.
#include <cmath>
#include "helpers.h"

using namespace rm;
using rm_test::ExpectNear;

namespace {

// Open spline flag set; open animations hold the first and last key values outside the key range.
constexpr uint32_t kOpenSpline = AnimOpen | AnimSplinePosition | AnimScaleAndRotation | AnimPosition;

// Keys at times 1, 2, 3 with positions (0,0,0), (5,0,1), (0,10,0), added in the order 3, 1, 2 so
// the results depend on keys being kept sorted by time.
Ref<Animation> ThreeKeys(uint32_t options) {
    auto a = CreateAnimation();
    a->SetOptions(options);
    a->AddPositionKey(3, 0, 10, 0);   // out of order on purpose
    a->AddPositionKey(1, 0, 0, 0);
    a->AddPositionKey(2, 5, 0, 1);
    return a;
}

TEST(AnimationTest, CurvePassesThroughEveryKey) {
    for (uint32_t options : {kOpenSpline, uint32_t(AnimOpen | AnimLinearPosition | AnimPosition),
                             uint32_t(AnimClosed | AnimSplinePosition | AnimPosition)}) {
        SCOPED_TRACE(options);
        auto a = ThreeKeys(options);
        Vector v;
        ASSERT_TRUE(a->Evaluate(1, v));
        ExpectNear(v, {0, 0, 0});
        ASSERT_TRUE(a->Evaluate(2, v));
        ExpectNear(v, {5, 0, 1});
        // A closed animation treats time 3 as the start of the next cycle, so (0,10,0) at 3 is
        // checked only for open ones.
        if (options & AnimOpen) {
            ASSERT_TRUE(a->Evaluate(3, v));
            ExpectNear(v, {0, 10, 0});
        }
    }
    // Between keys the spline bends, the lines do not.
    Vector spline, line;
    ThreeKeys(kOpenSpline)->Evaluate(1.5f, spline);
    ThreeKeys(AnimOpen | AnimLinearPosition | AnimPosition)->Evaluate(1.5f, line);
    // Straight-line halfway between (0,0,0) and (5,0,1) is (2.5, 0, 0.5); the spline must differ
    // from it.
    ExpectNear(line, {2.5f, 0, 0.5f});
    EXPECT_GT(std::fabs(spline.y - line.y) + std::fabs(spline.x - line.x), 0.01f);
    // With no keys there is nothing to evaluate and Evaluate reports false.
    EXPECT_FALSE(CreateAnimation()->Evaluate(1, spline));
}

TEST(AnimationTest, OpenHoldsTheEndsAndClosedRepeats) {
    auto open = ThreeKeys(kOpenSpline);
    Vector v;
    open->Evaluate(-5, v);
    ExpectNear(v, {0, 0, 0});
    open->Evaluate(40, v);
    ExpectNear(v, {0, 10, 0});

    auto closed = ThreeKeys(AnimClosed | AnimSplinePosition | AnimPosition);
    Vector inside, later, earlier;
    // Keys run from 1 to 3, a period of 2, so 1.4 + 6 and 1.4 - 2 fall at the same phase as 1.4.
    closed->Evaluate(1.4f, inside);
    closed->Evaluate(1.4f + 2 * 3, later);    // period: last key time - first key time
    closed->Evaluate(1.4f - 2, earlier);
    ExpectNear(later, inside);
    ExpectNear(earlier, inside);
    closed->Evaluate(3, v);   // the end of the cycle is its start
    ExpectNear(v, {0, 0, 0});
}

TEST(AnimationTest, KeysAreReplacedAndDeletedExactly) {
    auto a = ThreeKeys(kOpenSpline);
    // A key at an existing time replaces that key instead of adding a fourth.
    a->AddPositionKey(2, 7, 7, 7);
    ASSERT_EQ(a->position_keys.size(), 3u);
    Vector v;
    a->Evaluate(2, v);
    ExpectNear(v, {7, 7, 7});
    // Deletion matches times exactly, so 2.5 finds no key.
    EXPECT_EQ(a->DeleteKey(2.5f), ErrNotFound);
    EXPECT_EQ(a->DeleteKey(2), Ok);
    ASSERT_EQ(a->position_keys.size(), 2u);
    EXPECT_EQ(a->position_keys[0].time, 1);
    EXPECT_EQ(a->position_keys[1].time, 3);
    // With only (0,0,0) at 1 and (0,10,0) at 3 left, x stays 0 at time 2 whatever curve is used.
    a->Evaluate(2, v);   // now between 1 and 3 only
    EXPECT_NEAR(v.x, 0, 1e-5f);
}

TEST(AnimationTest, SetTimePlacesTheFrameInItsParent) {
    auto root = CreateFrame(nullptr);
    auto parent = CreateFrame(root.get());
    parent->SetPosition(nullptr, 100, 0, 0);
    auto f = CreateFrame(parent.get());
    f->AddRotation(Combine::Replace, 0, 1, 0, 0.5f);
    auto a = ThreeKeys(kOpenSpline);
    // SetTime needs a frame to move and returns ErrBadValue without one.
    EXPECT_EQ(a->SetTime(2), ErrBadValue);   // no frame yet
    a->SetFrame(f.get());
    ASSERT_EQ(a->SetTime(2), Ok);
    // Keys place the frame relative to its parent, so the parent's offset of 100 shows only in
    // world coordinates.
    ExpectNear(f->GetPosition(parent.get()), {5, 0, 1});
    ExpectNear(f->GetPosition(nullptr), {105, 0, 1});
    Vector dir, up;
    f->GetOrientation(parent.get(), dir, up);   // position keys leave the orientation alone
    // The expected direction is +z turned 0.5 about y, the rotation added to f before the
    // animation ran.
    ExpectNear(dir, TransformDirection({0, 0, 1}, RotationMatrix({0, 1, 0}, 0.5f)));
}

// Fog keys at 1 and 3; recording ends with the index at 4, one past the last key.
Ref<FrameInterpolator> FogKeys() {
    auto in = CreateFrameInterpolator();
    // Each SetIndex picks the key time that the following Set calls record under.
    in->SetIndex(1);
    in->SetSceneFogColor(0xFF000000);
    in->SetSceneFogParams(10, 100, 1);
    in->SetIndex(3);
    in->SetSceneFogColor(0xFFFF0000);
    in->SetSceneFogParams(30, 300, 1);
    // Leaves the index one past the last key; the closed test uses 4 as the end of its period.
    in->SetIndex(4);
    return in;
}

TEST(InterpolatorTest, OpenBlendsBetweenKeysAndHoldsTheEnds) {
    auto scene = CreateFrame(nullptr);
    auto in = FogKeys();
    in->AttachObject(scene.get());
    struct Case { float at, start, end; Color color; };
    // At 2, halfway, start and end are 20 and 200 and the colour byte that is 0x00 and 0xFF at the
    // keys becomes 0x80; outside 1..3 the nearest key holds.
    const Case cases[] = {
        {1, 10, 100, 0xFF000000}, {2, 20, 200, 0xFF800000}, {3, 30, 300, 0xFFFF0000},
        {-7, 10, 100, 0xFF000000}, {9, 30, 300, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // A null target is accepted here because the interpolator was attached to the scene before
        // the loop.
        ASSERT_EQ(in->Interpolate(c.at, nullptr, InterpOpen | InterpSpline), Ok);
        float s, e, d;
        scene->GetSceneFogParams(s, e, d);
        EXPECT_NEAR(s, c.start, 1e-3f);
        EXPECT_NEAR(e, c.end, 1e-3f);
        EXPECT_EQ(scene->GetSceneFogColor(), c.color);
    }
}

TEST(InterpolatorTest, ClosedWrapsFromTheLastKeyBackToTheFirst) {
    auto scene = CreateFrame(nullptr);
    auto in = FogKeys();
    struct Case { float at, start; };
    // Period 3 (from key 1 to index 4): 3..4 blends back to key 1.
    const Case cases[] = {{2, 20}, {3.5f, 20}, {4, 10}, {5, 20}, {-1, 20}, {6, 30}};
    // Times shift by whole periods of 3: 5 and -1 map to 2 (start 20), 6 to 3 (30) and 4 to 1
    // (10), while 3.5 is halfway from key 3 back to key 1, (30 + 10) / 2 = 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(in->Interpolate(c.at, scene.get(), InterpClosed | InterpSpline), Ok);
        float s, e, d;
        scene->GetSceneFogParams(s, e, d);
        EXPECT_NEAR(s, c.start, 1e-3f);
    }
}

TEST(InterpolatorTest, KindsOfValueKeepTheirOwnKeys) {
    auto scene = CreateFrame(nullptr);
    scene->SetSceneFogColor(0xFF123456);
    auto in = CreateFrameInterpolator();
    in->SetIndex(5);
    // Only fog parameters get a key, so Interpolate must leave the scene's colour as set before.
    in->SetSceneFogParams(1, 2, 1);   // no colour recorded at all
    in->Interpolate(5, scene.get(), InterpOpen);
    EXPECT_EQ(scene->GetSceneFogColor(), 0xFF123456u);
    float s, e, d;
    scene->GetSceneFogParams(s, e, d);
    // The end distance is the single key's value 2.
    EXPECT_EQ(e, 2);
}

}  // namespace
