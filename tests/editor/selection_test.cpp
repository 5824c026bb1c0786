// Picking, the white outline of the pick, the undo ring and finding the next object or light.
#include <cmath>
#include "editor_fixture.h"
#include "scene/lights.h"

namespace editor_test {
namespace {

using SelectionTest = EditorTest;

// Every corner of the octagon lies this far from the axis: its sides lie at the radius.
const float kCorner = 1 / std::cos(float(M_PI) / 8);

// The outline on a frame: the one visual that is a frozen mesh, or null.
rm::MeshBuilder* Outline(rm::Frame* frame) {
    rm::MeshBuilder* found = nullptr;
    for (const rm::Ref<rm::Object>& v : frame->GetVisuals())
        if (v->kind == rm::ObjectKind::Mesh) {
            EXPECT_EQ(found, nullptr) << "two outlines";
            found = rm::AsGeometry(v.get());
        }
    return found;
}

void ExpectBox(const rm::Box& b, rm::Vector min, rm::Vector max) {
    EXPECT_PRED_FORMAT2(NearVec, b.min, min);
    EXPECT_PRED_FORMAT2(NearVec, b.max, max);
}

// Distance of p from the line through a along the unit direction d.
float FromAxis(rm::Vector p, rm::Vector a, rm::Vector d) {
    const rm::Vector w = p - a;
    return rm::Modulus(w - d * rm::DotProduct(w, d));
}

// Every face turns the same side outwards (away from the centre of the solid).
void ExpectFacesWoundAlike(const rm::MeshBuilder& mb, rm::Vector centre) {
    int outward = 0, inward = 0;
    for (const rm::Face& f : mb.faces) {
        ASSERT_GE(f.vertices.size(), 3u);
        const rm::Vector v0 = mb.vertices[f.vertices[0]], v1 = mb.vertices[f.vertices[1]],
                         v2 = mb.vertices[f.vertices[2]];
        const rm::Vector n = rm::CrossProduct(v1 - v0, v2 - v0);
        (rm::DotProduct(n, v0 - centre) > 0 ? outward : inward) += 1;
    }
    EXPECT_TRUE(outward == 0 || inward == 0) << outward << " faces one way, " << inward << " the other";
}

TEST_F(SelectionTest, RodsAndConesAreRegularOctagonsAroundTheirAxisInEveryDirection) {
    struct Case {
        const char* name;
        rm::Vector a, b;
    } cases[] = {
        {"along x", {0, 0, 0}, {3, 0, 0}},          {"along -y", {1, 2, 3}, {1, -2, 3}},
        {"along z", {0, 0, 1}, {0, 0, 5}},          {"in the xz plane", {0, 0, 0}, {2, 0, 2}},
        {"slanted", {-1, 1, 0}, {2, 3, 4}},         {"y and z", {0, 0, 0}, {0, 1, -1}},
    };
    const float r = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rm::Vector d = rm::Normalize(c.b - c.a);
        rm::Ref<rm::MeshBuilder> rod = rm::CreateMeshBuilder();
        AddRod(rod.get(), r, c.a, c.b);
        ASSERT_EQ(rod->vertices.size(), 16u);
        ASSERT_EQ(rod->faces.size(), 10u);
        for (int k = 0; k < 16; ++k) {
            const rm::Vector end = k < 8 ? c.a : c.b;
            EXPECT_NEAR(rm::DotProduct(rod->vertices[k] - end, d), 0, 1e-4f) << k;   // in the end's plane
            EXPECT_NEAR(rm::Modulus(rod->vertices[k] - end), r * kCorner, 1e-4f) << k;
            // Neighbours around the octagon are one side apart: 2 r tan(22.5 degrees).
            const int next = k < 8 ? (k + 1) % 8 : 8 + (k - 7) % 8;
            EXPECT_NEAR(rm::Modulus(rod->vertices[next] - rod->vertices[k]), 2 * r * std::tan(float(M_PI) / 8), 1e-4f);
        }
        for (const rm::Vector& n : rod->normals) {
            EXPECT_NEAR(rm::Modulus(n), 1, 1e-4f);
            EXPECT_NEAR(rm::DotProduct(n, d), 0, 1e-4f);
        }
        ExpectFacesWoundAlike(*rod, (c.a + c.b) * 0.5f);

        rm::Ref<rm::MeshBuilder> cone = rm::CreateMeshBuilder();
        AddCone(cone.get(), r, c.a, c.b);
        ASSERT_EQ(cone->vertices.size(), 9u);
        ASSERT_EQ(cone->faces.size(), 9u);
        EXPECT_PRED_FORMAT2(NearVec, cone->vertices[8], c.b);   // the tip
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(FromAxis(cone->vertices[k], c.a, d), r * kCorner, 1e-4f);
        ExpectFacesWoundAlike(*cone, c.a + (c.b - c.a) * 0.25f);
    }
}

TEST_F(SelectionTest, ArrowOfABoxStartingAtItsOriginRunsOneUnitPastItsFrontTippedByAConeSixTenthsLong) {
    // A mesh whose box reaches from its origin to (2, 1, 3).
    const std::string corner = Write(root / "corner.x",
                                     "xof 0302txt 0032\nMesh corner {\n 4;\n 0.0;0.0;0.0;, 2.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;3.0;;\n"
                                     " 4;\n 3;0,2,1;, 3;0,1,3;, 3;0,3,2;, 3;1,2,3;;\n}\n");
    int s = 0;
    ASSERT_EQ(LoadObject(corner, window, TheRenderContext, {0, 10, 0}, 0, {0, 0, 1}, {0, 1, 0}, 0, 0, &s), 1);
    rm::Frame* frame = ObjectFrame[s].get();
    ASSERT_NE(GetMeshBuilder(frame), nullptr);
    ExpectBox(GetMeshBuilder(frame)->GetBox(), {0, 0, 0}, {2, 1, 3});
    ShowBoxes = 1;
    Select(frame);
    rm::MeshBuilder* outline = Outline(frame);
    ASSERT_NE(outline, nullptr);
    // The edges stand 0.05 proud of the box; the cone around the z axis 0.2 below x and y.
    ExpectBox(outline->GetBox(), {-0.2f, -0.2f, -0.05f}, {2.05f, 1.05f, 4.6f});
    int tips = 0, rod_end = 0, cone_base = 0;
    for (const rm::Vector& v : outline->vertices) {
        const float off_axis = std::hypot(v.x, v.y);
        if (std::fabs(v.z - 4.6f) < 1e-4f) {
            ++tips;
            EXPECT_LT(off_axis, 1e-5f);
        }
        if (std::fabs(v.z - 4) < 1e-4f) {
            if (std::fabs(off_axis - 0.05f * kCorner) < 1e-4f) ++rod_end;
            if (std::fabs(off_axis - 0.2f * kCorner) < 1e-4f) ++cone_base;
        }
    }
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(rod_end, 8);     // the arrow's shaft ends at max.z + 1
    EXPECT_EQ(cone_base, 8);   // where the cone's base stands
    for (const rm::Face& f : outline->faces) EXPECT_EQ(f.color & 0xFFFFFF, 0xFFFFFFu);
    ShowBoxes = 0;
}

TEST_F(SelectionTest, BoundingBoxesOutlineTheCurrentPickAtOnceAndOnlyWhileOn) {
    const int a = LoadBox({-4, 10, 0});
    const int b = LoadBox({4, 10, 0});
    rm::Frame* fa = ObjectFrame[a].get();
    rm::Frame* fb = ObjectFrame[b].get();
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(fa, x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    ASSERT_EQ(PickedFrame.get(), fa);
    EXPECT_EQ(fa->GetVisuals().size(), 1u);   // off: picking adds nothing

    ASSERT_TRUE(Press('B', false, false, true));
    ASSERT_NE(Outline(fa), nullptr);
    const rm::Box mesh = GetMeshBuilder(fa)->GetBox();
    ExpectBox(Outline(fa)->GetBox(), mesh.min - rm::Vector{0.05f, 0.05f, 0.05f},
              {mesh.max.x + 0.05f, mesh.max.y + 0.05f, mesh.max.z + 1.6f});
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 105), 1);

    // A pick elsewhere takes the outline along; the numeric pad's plus rebuilds it larger.
    ASSERT_TRUE(PointOn(fb, x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    EXPECT_EQ(Outline(fa), nullptr);
    ASSERT_NE(Outline(fb), nullptr);
    const float width = Outline(fb)->GetBox().max.x;
    Key(ui::KeyAdd, true);
    Key(ui::KeyAdd, false);
    ASSERT_NE(Outline(fb), nullptr);
    EXPECT_NEAR(Outline(fb)->GetBox().max.x, GetMeshBuilder(fb)->GetBox().max.x + 0.05f, 1e-4f);
    EXPECT_GT(Outline(fb)->GetBox().max.x, width);

    // Clicking into the sky deselects and takes the outline away.
    ASSERT_TRUE(EmptyPoint(x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    EXPECT_FALSE(PickedFrame);
    EXPECT_EQ(Outline(fb), nullptr);

    ASSERT_TRUE(PointOn(fb, x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    ASSERT_NE(Outline(fb), nullptr);
    ASSERT_TRUE(Press('B', false, false, true));
    EXPECT_EQ(Outline(fb), nullptr);   // off: gone at once
    EXPECT_EQ(fb->GetVisuals().size(), 1u);
    EXPECT_EQ(PickedFrame.get(), fb);   // the pick itself stays
    EXPECT_EQ(ui::IsMenuItemChecked(ui::GetMenu(window), 105), 0);
}

TEST_F(SelectionTest, APickInsideAnObjectWorksOnTheWholeObjectUntilTheNextPress) {
    const int s = LoadBox({0, 10, 0});
    rm::Frame* object = ObjectFrame[s].get();
    // A part of the object in a frame of its own, in front of the object's own mesh.
    rm::Ref<rm::Frame> part = rm::CreateFrame(object);
    part->SetPosition(object, 0, 0, -3);
    rm::Ref<rm::MeshBuilder> mesh = rm::CreateMeshBuilder();
    mesh->AddMeshBuilder(GetMeshBuilder(object));
    part->AddVisual(mesh.get());
    ShowBoxes = 1;
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(part.get(), x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    EXPECT_EQ(PickedFrame, part);              // the outline marks the part
    EXPECT_NE(Outline(part.get()), nullptr);
    EXPECT_EQ(SelectionHeld, 1);
    Post(0);   // any message: the held selection is not replaced by the pick
    EXPECT_EQ(SelectedFrame.get(), object);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    EXPECT_EQ(std::string(KeyBarStatus), "Selected object : box");

    // The next press starts afresh: a click into the sky lets go of both.
    ASSERT_TRUE(EmptyPoint(x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    EXPECT_EQ(SelectionHeld, 0);
    Post(0);
    EXPECT_FALSE(SelectedFrame);
    EXPECT_EQ(Outline(part.get()), nullptr);
}

TEST_F(SelectionTest, SavingTheSelectedObjectLeavesTheOutlineOut) {
    const int s = ClickedBox();
    SetShowBoxes(1);
    ASSERT_NE(Outline(ObjectFrame[s].get()), nullptr);
    const std::string saved = (root / "saved.x").string();
    headless::QueueFile(saved);
    Post(40005);
    rm::Ref<rm::MeshBuilder> back = rm::CreateMeshBuilder();
    ASSERT_EQ(back->Load(saved, nullptr, nullptr), rm::Ok);
    EXPECT_EQ(back->vertices.size(), GetMeshBuilder(ObjectFrame[s].get())->vertices.size());
    EXPECT_NE(Outline(ObjectFrame[s].get()), nullptr);   // and it is back afterwards
    SetShowBoxes(0);
}

class UndoTest : public EditorTest {
protected:
    // Drags the object once with the right button; false when it could not be clicked.
    bool Drag(rm::Frame* frame, int dx, int dy) {
        int x = 0, y = 0;
        if (!PointOn(frame, x, y)) return false;
        Mouse(ui::MsgRButtonDown, x, y, ui::MouseRight);
        Mouse(ui::MsgMouseMove, CentreX(dx), CentreY(dy), ui::MouseRight);
        Mouse(ui::MsgMouseMove, CentreX(dx), CentreY(dy), ui::MouseRight);
        Mouse(ui::MsgRButtonUp, CentreX(dx), CentreY(dy), 0);
        return true;
    }
};

TEST_F(UndoTest, TwentyOneDragsThenTwentyOneUndosTakeBackTheLastTwentyInReverse) {
    const int s = LoadBox({-6, 12, 0});
    rm::Frame* box = ObjectFrame[s].get();
    std::vector<rm::Vector> before;   // where the box stood before each drag, then at the end
    for (int i = 0; i < 21; ++i) {
        before.push_back(Pos(box));
        // Right and down alternately, so that every place differs from every other.
        ASSERT_TRUE(Drag(box, i % 2 ? 0 : 30, i % 2 ? 14 : 0)) << i;
        ASSERT_FALSE(anim_test::Near(Pos(box), before.back())) << i;
    }
    for (int k = 1; k <= 20; ++k) {
        SceneModified = 0;
        Post(40080);
        EXPECT_PRED_FORMAT2(NearVec, Pos(box), before[21 - k]) << "undo " << k;
        EXPECT_EQ(SceneModified, 1);
    }
    // The first drag fell out of the ring: the last undo does nothing.
    SceneModified = 0;
    Post(40080);
    EXPECT_PRED_FORMAT2(NearVec, Pos(box), before[1]);
    EXPECT_EQ(SceneModified, 0);
    EXPECT_EQ(UndoHead, UndoTail);
}

TEST_F(UndoTest, UndoOfADeletedObjectsStepDoesNothingEvenWhenItsSlotIsFilledAgain) {
    const int keep = LoadBox({-5, 10, 0});
    const int gone = LoadBox({5, 10, 0});
    const rm::Vector keep_at = Pos(ObjectFrame[keep].get());
    ASSERT_TRUE(Drag(ObjectFrame[keep].get(), 30, 0));
    ASSERT_TRUE(Drag(ObjectFrame[gone].get(), 30, 0));
    const rm::Ref<rm::Frame> old = ObjectFrame[gone];
    const rm::Vector old_at = Pos(old.get());
    Post(103);   // Delete
    ASSERT_EQ(ObjectFileName[gone][0], 0);
    // A new object takes the freed slot where it loads.
    ASSERT_EQ(LoadBox({0, 5, 0}), gone);
    const rm::Vector new_at = Pos(ObjectFrame[gone].get());

    Post(40080);   // the deleted object's step: nothing moves
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[gone].get()), new_at);
    EXPECT_PRED_FORMAT2(NearVec, Pos(old.get()), old_at);
    Post(40080);   // the step before still works
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[keep].get()), keep_at);
    EXPECT_PRED_FORMAT2(NearVec, Pos(ObjectFrame[gone].get()), new_at);
}

TEST_F(SelectionTest, FindNextObjectWalksTheOccupiedSlotsAndWrapsAroundWithoutAnOutline) {
    int slots[5];
    for (int i = 0; i < 5; ++i) slots[i] = LoadBox({float(3 * i - 6), 10, 0});
    // Keep slots[1] and slots[3] only.
    for (int i : {0, 2, 4}) {
        Select(ObjectFrame[slots[i]].get());
        Post(103);
    }
    Deselect();
    Post(0);   // any message: the working selection follows
    ASSERT_FALSE(SelectedFrame);
    SetShowBoxes(1);

    // Nothing selected: the lowest occupied slot.
    ASSERT_TRUE(Press('O', false, false, true));
    EXPECT_EQ(SelectedFrame, ObjectFrame[slots[1]]);
    EXPECT_EQ(PickedFrame, ObjectFrame[slots[1]]);
    EXPECT_EQ(SelectedVisual.get(), FirstVisual(ObjectFrame[slots[1]].get()));
    EXPECT_EQ(FlyToActive, 1);
    EXPECT_PRED_FORMAT2(NearVec, Pos(FlyToTarget.get()), Pos(ObjectFrame[slots[1]].get()));
    EXPECT_EQ(std::string(KeyBarStatus), "Selected object : box");
    EXPECT_EQ(Outline(ObjectFrame[slots[1]].get()), nullptr);   // found, not picked: no outline

    // A clicked object loses its outline when the next one is found; then the walk wraps.
    int x = 0, y = 0;
    ASSERT_TRUE(PointOn(ObjectFrame[slots[1]].get(), x, y));
    Mouse(ui::MsgLButtonDown, x, y, ui::MouseLeft);
    Mouse(ui::MsgLButtonUp, x, y, 0);
    ASSERT_NE(Outline(ObjectFrame[slots[1]].get()), nullptr);
    ASSERT_TRUE(Press('O', false, false, true));
    EXPECT_EQ(SelectedFrame, ObjectFrame[slots[3]]);
    EXPECT_EQ(Outline(ObjectFrame[slots[1]].get()), nullptr);
    EXPECT_EQ(Outline(ObjectFrame[slots[3]].get()), nullptr);
    ASSERT_TRUE(Press('O', false, false, true));
    EXPECT_EQ(SelectedFrame, ObjectFrame[slots[1]]);
    SetShowBoxes(0);
}

TEST_F(SelectionTest, FindNextObjectWithTheOnlyObjectSelectedChangesNothing) {
    const int s = ClickedBox();
    FlyToActive = 0;
    const rm::Vector target = Pos(FlyToTarget.get());
    ASSERT_TRUE(Press('O', false, false, true));
    EXPECT_EQ(SelectedFrame, ObjectFrame[s]);
    EXPECT_EQ(PickedFrame, ObjectFrame[s]);
    EXPECT_EQ(FlyToActive, 0);
    EXPECT_PRED_FORMAT2(NearVec, Pos(FlyToTarget.get()), target);
}

TEST_F(SelectionTest, FindNextLightCyclesOverTheLightsInSlotOrderAndNeverSelectsAnObject) {
    // More objects than lights, so that slots with an object and no light exist.
    for (float x : {-6.0f, -2.0f, 2.0f, 6.0f}) LoadBox({x, 10, 0});
    Post(303);   // a point light
    Post(304);   // a spot light
    std::vector<int> lights;
    for (int i = 1; i < SLOT_ROWS; ++i)
        if (LightLabel[i][0]) lights.push_back(i);
    ASSERT_EQ(lights.size(), 2u);
    const char* const status[] = {"Selected 'Point' light", "Selected 'Spot' light"};
    for (int round = 0; round < 5; ++round) {
        const int i = round % 2;
        ASSERT_TRUE(Press('L', false, false, true));
        EXPECT_EQ(SelectedFrame, LightFrame[lights[i]]) << round;
        EXPECT_EQ(ObjectSlotOfFrame(SelectedFrame.get()), -1) << round;
        EXPECT_EQ(std::string(KeyBarStatus), status[i]) << round;
        ASSERT_FALSE(LightFrame[lights[i]]->GetLights().empty());
        EXPECT_EQ(PickedLight, LightFrame[lights[i]]->GetLights().front().get()) << round;
    }
}

TEST_F(SelectionTest, TheCameraFliesToTheFoundObjectAndStopsBetweenFourteenAndSixteenUnitsFacingIt) {
    const int s = LoadBox({20, 0, 30});
    rm::Frame* box = ObjectFrame[s].get();
    ASSERT_TRUE(Press('O', false, false, true));
    ASSERT_EQ(FlyToActive, 1);
    // The flight is the camera's per-tick work: scene ticks without drawing.
    for (int ticks = 0; FlyToActive && ticks < 3000; ++ticks) scene->Move(1);
    EXPECT_EQ(FlyToActive, 0);
    const rm::Vector to_box = Pos(box) - Pos(Camera());
    EXPECT_GT(rm::Modulus(to_box), 14);
    EXPECT_LT(rm::Modulus(to_box), 16);
    EXPECT_GT(rm::DotProduct(rm::Normalize(to_box), Dir(Camera())), 0.99f);
    // The view record followed the flight.
    EXPECT_PRED_FORMAT2(NearVec, (rm::Vector{CameraViews[1].PosX, CameraViews[1].PosY, CameraViews[1].PosZ}),
                        Pos(Camera()));
}

}  // namespace
}  // namespace editor_test
