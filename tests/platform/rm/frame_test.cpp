// Frames: placement relative to other frames, per-tick motion, move callbacks, LookAt.
#include <cmath>
#include "helpers.h"
#include "support/allocation_counter.h"

using namespace rm;
using rm_test::ExpectNear;

namespace {

// root
//  +- a: moved, turned about y, scaled by 2
//  |   +- b: turned about x, moved, scaled by 0.5
//  |       +- c: turned about an oblique axis
//  +- d: turned about z, moved
struct Scene {
    // Members are initialised in declaration order, so each parent exists before its child is
    // created.
    Ref<Frame> root = CreateFrame(nullptr);
    Ref<Frame> a = CreateFrame(root.get());
    Ref<Frame> b = CreateFrame(a.get());
    Ref<Frame> c = CreateFrame(b.get());
    Ref<Frame> d = CreateFrame(root.get());
    // Each frame gets its own mix of scale, turn and offset, scales of 2 and 0.5 and turns about
    // y, x, an oblique axis and z, so conversions between any two frames must go through every
    // step correctly.
    Scene() {
        a->AddScale(Combine::Replace, 2, 2, 2);
        a->AddRotation(Combine::After, 0, 1, 0, 0.7f);
        a->AddTranslation(Combine::After, 1, 2, 3);
        b->AddScale(Combine::Replace, 0.5f, 0.5f, 0.5f);
        b->AddRotation(Combine::After, 1, 0, 0, 0.3f);
        b->AddTranslation(Combine::After, 0, -1, 5);
        c->AddRotation(Combine::Replace, 1, 1, 0, 1.1f);
        d->AddRotation(Combine::Replace, 0, 0, 1, -0.4f);
        d->AddTranslation(Combine::After, -4, 0, 2);
    }
    Frame* Get(char n) {
        switch (n) {
        case 'r': return root.get();
        case 'a': return a.get();
        case 'b': return b.get();
        case 'c': return c.get();
        case 'd': return d.get();
        }
        // Any other letter, such as '-', gives nullptr, which the tests use as the world.
        return nullptr;   // '-' : the world
    }
};

TEST(FrameTest, ValuesSetRelativeToAFrameReadBackRelativeToIt) {
    // moved frame, reference frame ('-' the world); never a reference that moves along
    const char* cases[] = {"a-", "b-", "c-", "ca", "cb", "cd", "dc", "dr", "ba", "db", "bd"};
    for (const char* cs : cases) {
        SCOPED_TRACE(cs);
        Scene s;
        Frame* f = s.Get(cs[0]);
        Frame* ref = s.Get(cs[1]);
        const float k = std::sqrt(0.5f);
        // Direction then up: (0,k,k) and (0,k,-k) are unit length and perpendicular, since k * k -
        // k * k = 0.
        f->SetOrientation(ref, 0, k, k, 0, k, -k);
        f->SetPosition(ref, 3, -2, 7);
        // The axis (0, 0.6, 0.8) is already unit length, so it must read back unchanged.
        f->SetRotation(ref, 0, 0.6f, 0.8f, 0.05f);
        f->SetVelocity(ref, 1, 2, -3, false);
        ExpectNear(f->GetPosition(ref), {3, -2, 7});
        Vector dir, up;
        f->GetOrientation(ref, dir, up);
        ExpectNear(dir, {0, k, k});
        ExpectNear(up, {0, k, -k});
        Vector axis;
        float angle;
        f->GetRotation(ref, axis, angle);
        ExpectNear(axis, {0, 0.6f, 0.8f});
        EXPECT_FLOAT_EQ(angle, 0.05f);
        ExpectNear(f->GetVelocity(ref), {1, 2, -3});
    }
}

TEST(FrameTest, PlacementIsExpressedInTheReferenceAxes) {
    auto root = CreateFrame(nullptr);
    auto parent = CreateFrame(root.get());
    parent->AddRotation(Combine::Replace, 0, 1, 0, 3.14159265f / 2);   // parent's +z is world +x
    parent->SetPosition(nullptr, 10, 0, 0);
    auto child = CreateFrame(parent.get());
    child->SetPosition(parent.get(), 0, 0, 5);
    // (0,0,5) in the parent's axes is 5 along world x, plus the parent's offset of 10, giving (15,
    // 0, 0).
    ExpectNear(child->GetPosition(nullptr), {15, 0, 0});
    child->SetOrientation(nullptr, 0, 0, 1, 0, 1, 0);
    Vector dir, up;
    child->GetOrientation(parent.get(), dir, up);
    // After the parent's quarter turn, world +z is the parent's -x, so the direction reads back as
    // (-1, 0, 0).
    ExpectNear(dir, {-1, 0, 0});
    ExpectNear(up, {0, 1, 0});
}

TEST(FrameTest, RotationAndVelocityAccumulatePerTick) {
    auto root = CreateFrame(nullptr);
    auto parent = CreateFrame(root.get());
    parent->AddRotation(Combine::Replace, 0, 1, 0, 1.0f);
    auto f = CreateFrame(parent.get());
    f->AddRotation(Combine::Replace, 0, 0, 1, 0.4f);
    f->SetRotation(parent.get(), 1, 0, 0, 0.1f);   // about the parent's x axis, not f's own
    f->SetVelocity(parent.get(), 1, 0, 0.5f, false);
    // Ticks add up to 1 + 1 + 3 = 5: the position becomes 5 x (1, 0, 0.5) = (5, 0, 2.5) and the
    // spin totals 5 x 0.1 = 0.5 about x.
    root->Move(1);
    root->Move(1);
    root->Move(3);   // a delta of 3 ticks counts three times
    ExpectNear(f->GetPosition(parent.get()), {5, 0, 2.5f});
    Vector dir, up;
    f->GetOrientation(parent.get(), dir, up);
    // The expected turn combines the original 0.4 about z with the accumulated 0.5 about x in the
    // order Multiply gives them.
    const Matrix turned = Multiply(RotationMatrix({0, 0, 1}, 0.4f), RotationMatrix({1, 0, 0}, 0.5f));
    ExpectNear(dir, TransformDirection({0, 0, 1}, turned));
    ExpectNear(up, TransformDirection({0, 1, 0}, turned));
    // A zero axis or angle stops the spin without upsetting anything.
    f->SetRotation(nullptr, 0, 0, 0, 0);
    // One more tick after stopping must leave the orientation as it was.
    root->Move(1);
    f->GetOrientation(parent.get(), dir, up);
    ExpectNear(dir, TransformDirection({0, 0, 1}, turned));
}

struct Counter {
    int runs = 0;
    float last_delta = 0;
};

// Move callback that counts its runs and keeps the last delta it was given.
void Count(Frame*, void* arg, float delta) {
    auto* c = static_cast<Counter*>(arg);
    ++c->runs;
    c->last_delta = delta;
}

TEST(FrameTest, MoveRunsEveryCallbackOfTheTreeOncePerCall) {
    auto root = CreateFrame(nullptr);
    auto a = CreateFrame(root.get());
    auto b = CreateFrame(a.get());
    Counter c1, c2, c3;
    root->AddMoveCallback(Count, &c1);
    a->AddMoveCallback(Count, &c2);
    b->AddMoveCallback(Count, &c3);
    // A Move on the root reaches the callbacks of every descendant, each passed the same delta.
    root->Move(1);
    root->Move(0.5f);
    EXPECT_EQ(c1.runs, 2);
    EXPECT_EQ(c2.runs, 2);
    EXPECT_EQ(c3.runs, 2);
    EXPECT_FLOAT_EQ(c3.last_delta, 0.5f);
    EXPECT_EQ(a->DeleteMoveCallback(Count, &c2), Ok);
    // The pair is already gone, so a second deletion finds nothing.
    EXPECT_EQ(a->DeleteMoveCallback(Count, &c2), ErrNotFound);
    root->Move(1);
    EXPECT_EQ(c1.runs, 3);
    EXPECT_EQ(c2.runs, 2);
}

// Arguments for one callback that, in a single run, removes itself, removes a callback on another
// frame and deletes a child frame.
struct Saboteur {
    Frame* victim_frame;
    Counter* victim;        // its callback is removed before it runs
    Frame* doomed_parent;   // a child of this frame is deleted
    Frame* doomed;
    int runs = 0;
};

void Sabotage(Frame* self, void* arg, float) {
    auto* s = static_cast<Saboteur*>(arg);
    ++s->runs;
    // Removing itself keeps it from running on the second Move, so runs stays 1.
    self->DeleteMoveCallback(Sabotage, arg);
    s->victim_frame->DeleteMoveCallback(Count, s->victim);
    s->doomed_parent->DeleteChild(s->doomed);   // drops the last reference to it
}

TEST(FrameTest, CallbacksMayRemoveCallbacksAndFramesWhileMoveRuns) {
    auto root = CreateFrame(nullptr);
    auto first = CreateFrame(root.get());
    auto later = CreateFrame(root.get());
    Counter victim, doomed_count, bystander;
    later->AddMoveCallback(Count, &victim);
    later->AddMoveCallback(Count, &bystander);
    // The temporary Ref dies at the end of this statement, so the raw pointer stays usable only
    // while later keeps the child.
    Frame* doomed = CreateFrame(later.get()).get();   // held only by its parent
    doomed->AddMoveCallback(Count, &doomed_count);
    Saboteur s{later.get(), &victim, later.get(), doomed};
    // first was added to root before later, and the expected counts of 0 for victim and
    // doomed_count show Sabotage runs before the callbacks under later.
    first->AddMoveCallback(Sabotage, &s);
    root->Move(1);
    root->Move(1);
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(victim.runs, 0);
    EXPECT_EQ(doomed_count.runs, 0);
    // The bystander on the same frame as the removed callback still runs on both Moves.
    EXPECT_EQ(bystander.runs, 2);
    EXPECT_TRUE(later->GetChildren().empty());
}

struct Nest {
    Ref<Frame> root;   // the only reference the test keeps
    int depth = 0;
    int runs = 0;
};

// The first run re-enters Move on the scene root while depth is 0; the nested run sees depth 1 and
// does not recurse. Each run then resets depth and drops the test's reference to the root.
void Reenter(Frame* self, void* arg, float) {
    auto* n = static_cast<Nest*>(arg);
    ++n->runs;
    if (n->depth++ == 0) self->GetScene()->Move(1);
    n->depth = 0;
    n->root.reset();
}

TEST(FrameTest, MoveMayBeCalledAgainFromACallbackAndOutlivesItsLastReference) {
    Nest n;
    n.root = CreateFrame(nullptr);
    auto child = CreateFrame(n.root.get());
    Counter sibling;
    child->AddMoveCallback(Reenter, &n);
    child->AddMoveCallback(Count, &sibling);
    Frame* root = n.root.get();
    root->Move(1);   // the callback lets the root go while its Move still runs
    // Two Moves, the outer one and the nested one, each run both callbacks once.
    EXPECT_EQ(n.runs, 2);
    EXPECT_EQ(sibling.runs, 2);
    EXPECT_FALSE(n.root);
    EXPECT_EQ(child->GetParent(), nullptr);   // the root is gone, its child stays ours
}

TEST(FrameTest, MovingATreeAgainAllocatesNothing) {
    auto root = CreateFrame(nullptr);
    Counter c;
    std::vector<Ref<Frame>> frames;
    // Odd i hangs under frame i - 1 and even i under root, giving ten two-level chains.
    for (int i = 0; i < 20; ++i) {
        frames.push_back(CreateFrame(i % 2 ? frames.back().get() : root.get()));
        frames.back()->AddMoveCallback(Count, &c);
        frames.back()->SetRotation(nullptr, 0, 1, 0, 0.1f);
    }
    // The first Move is left out of the count so any one-time setup it does is excluded.
    root->Move(1);
    const long before = AllocationCount();
    for (int i = 0; i < 10; ++i) root->Move(1);
    EXPECT_EQ(AllocationCount() - before, 0);
    // 20 callbacks over 1 + 10 Moves.
    EXPECT_EQ(c.runs, 20 * 11);
}

// Destroy callback that counts destructions into the int it is given.
void CountDestroy(Object*, void* arg) { ++*static_cast<int*>(arg); }

TEST(FrameTest, TreeOwnershipAndDestroyCallbacks) {
    int destroyed = 0;
    auto root = CreateFrame(nullptr);
    auto a = CreateFrame(root.get());
    auto b = CreateFrame(a.get());
    b->AddDestroyCallback(CountDestroy, &destroyed);
    EXPECT_EQ(b->GetScene(), root.get());
    // a is b's parent, so making a a child of b would form a cycle.
    EXPECT_EQ(b->AddChild(a.get()), ErrBadValue);   // no cycles
    // Re-parenting keeps the local transform.
    b->SetPosition(a.get(), 1, 2, 3);
    auto other = CreateFrame(nullptr);
    other->AddTranslation(Combine::Replace, 100, 0, 0);
    // Adding b to other takes it from a; its position (1, 2, 3) now reads relative to other and
    // gains other's 100 along world x.
    other->AddChild(b.get());
    EXPECT_EQ(b->GetParent(), other.get());
    EXPECT_TRUE(a->GetChildren().empty());
    ExpectNear(b->GetPosition(other.get()), {1, 2, 3});
    ExpectNear(b->GetPosition(nullptr), {101, 2, 3});
    // b stays alive while other holds it as a child; dropping other destroys it and fires the
    // callback once.
    b.reset();
    EXPECT_EQ(destroyed, 0);   // the parent still holds it
    other.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(FrameTest, LookAtTurnsTowardsTheTarget) {
    auto root = CreateFrame(nullptr);
    auto cam = CreateFrame(root.get());
    auto target = CreateFrame(root.get());
    cam->SetPosition(nullptr, 0, 0, -10);
    target->SetPosition(nullptr, 10, 5, 0);
    cam->AddRotation(Combine::Before, 0, 0, 1, 0.5f);   // rolled
    // Target minus camera is (10, 5, 10), the expected direction once normalised.
    cam->LookAt(target.get(), root.get(), Constraint::Z);
    Vector dir, up;
    cam->GetOrientation(root.get(), dir, up);
    ExpectNear(dir, Normalize({10, 5, 10}));
    EXPECT_NEAR(CrossProduct(up, dir).y, 0, 1e-5f);   // constraint Z: no roll, x stays level
    EXPECT_GT(up.y, 0);
    EXPECT_NEAR(DotProduct(dir, up), 0, 1e-5f);
}

// Fog and background set through a child are stored on the scene root and read back from it.
TEST(FrameTest, SceneSettingsLiveOnTheRoot) {
    auto root = CreateFrame(nullptr);
    auto child = CreateFrame(root.get());
    child->SetSceneFogParams(5, 50, 0.5f);
    child->SetSceneBackground(0xFF102030);
    float s, e, d;
    root->GetSceneFogParams(s, e, d);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 50);
    EXPECT_EQ(d, 0.5f);
    EXPECT_EQ(root->GetSceneBackground(), 0xFF102030u);
}

}  // namespace
