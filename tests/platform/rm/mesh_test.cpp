// Mesh builders: editing, flattening frames, boxes, normals, wraps, picking.
#include <cmath>
#include "helpers.h"

using namespace rm;
using rm_test::ExpectNear;
using rm_test::UnitQuad;

namespace {

TEST(MeshBuilderTest, AddFacesOffsetsIndicesAndRejectsBadData) {
    // UnitQuad starts the builder with 4 vertices and one face.
    auto mb = UnitQuad();
    ASSERT_EQ(mb->GetFaceCount(), 1u);
    // Indices count within each call's own arrays.
    EXPECT_EQ(mb->AddFaces({{0, 0, 1}, {0, 1, 1}, {1, 0, 1}}, {{0, 0, -1}}, {3, 0, 0, 1, 0, 2, 0, 0}), Ok);
    ASSERT_EQ(mb->GetFaceCount(), 2u);
    EXPECT_EQ(mb->faces[1].vertices, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(mb->faces[1].normals, (std::vector<uint32_t>{0, 0, 0}));
    const std::vector<std::vector<uint32_t>> bad = {
        {3, 0, 1, 3, 0},   // vertex index out of range
        {3, 0, 1},         // cut short
        {2, 0, 1, 0},      // not a polygon
    };
    // Each bad list is rejected whole: no face and none of its three vertices are kept, so counts
    // stay at 2 faces and 7 vertices.
    for (auto& data : bad) {
        EXPECT_EQ(mb->AddFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, data), ErrBadValue);
        EXPECT_EQ(mb->GetFaceCount(), 2u);
        EXPECT_EQ(mb->GetVertexCount(), 7u);
    }
}

TEST(MeshBuilderTest, BoxFollowsScaleAndTranslate) {
    auto mb = UnitQuad();
    mb->AddFaces({{0, 0, 2}, {0, 1, 2}, {1, 0, 2}}, {}, {3, 0, 1, 2, 0});
    // Scale (2, 3, -1) turns x [-0.5, 1] into [-1, 2], y [-0.5, 1] into [-1.5, 3] and z [0, 2]
    // into [-2, 0]. The translation then gives x [9, 12] and z [-1, 1].
    mb->Scale(2, 3, -1);
    mb->Translate(10, 0, 1);
    Box b = mb->GetBox();
    ExpectNear(b.min, {9, -1.5f, -1});
    ExpectNear(b.max, {12, 3, 1});
    // An empty builder's box is all zeros rather than an inverted or infinite range.
    Box empty = CreateMeshBuilder()->GetBox();
    ExpectNear(empty.min, {0, 0, 0});
    ExpectNear(empty.max, {0, 0, 0});
}

TEST(MeshBuilderTest, AddFrameFlattensTheHierarchyInTheFramesOwnSpace) {
    auto top = CreateFrame(nullptr);
    top->AddTranslation(Combine::Replace, 1000, 0, 0);   // the frame's own placement is left out
    auto child = CreateFrame(top.get());
    child->AddScale(Combine::Replace, 2, 2, 2);
    // Combine::After applies the translation after the scale, so a point is doubled and then moved
    // 10 along x: quad corner (-0.5, -0.5, 0) lands at (9, -1, 0).
    child->AddTranslation(Combine::After, 10, 0, 0);
    auto grandchild = CreateFrame(child.get());
    grandchild->AddRotation(Combine::Replace, 0, 1, 0, 3.14159265f / 2);
    auto mat = CreateMaterial(7);
    auto quad = UnitQuad();
    quad->SetColor(0x80112233);
    quad->SetMaterial(mat.get());
    auto tri = CreateMeshBuilder();
    tri->AddFaces({{0, 0, 1}, {0, 1, 1}, {1, 0, 1}}, {{0, 0, -1}}, {3, 0, 0, 1, 0, 2, 0, 0});
    // The same quad is a visual of both top and child, so it is flattened twice, once for each
    // placement.
    top->AddVisual(quad.get());
    child->AddVisual(quad.get());
    grandchild->AddVisual(tri.get());

    auto mb = CreateMeshBuilder();
    // Faces come out in frame order: top's quad, the child's quad, then the grandchild's triangle.
    ASSERT_EQ(mb->AddFrame(top.get()), Ok);
    ASSERT_EQ(mb->GetFaceCount(), 3u);
    // Faces keep their order, colour and material.
    EXPECT_EQ(mb->faces[0].color, 0x80112233u);
    EXPECT_EQ(mb->faces[0].material.get(), mat.get());
    ExpectNear(mb->vertices[mb->faces[0].vertices[0]], {-0.5f, -0.5f, 0});
    ExpectNear(mb->vertices[mb->faces[1].vertices[0]], {9, -1, 0});   // scaled, moved
    // The grandchild's turn by 90 degrees about y sends +z to +x, then the child's transform.
    ExpectNear(mb->vertices[mb->faces[2].vertices[0]], {12, 0, 0});
    ExpectNear(mb->vertices[mb->faces[2].vertices[1]], {12, 2, 0});
    // The normal (0, 0, -1) turns with the vertices to (-1, 0, 0) and keeps unit length despite
    // the scale of 2.
    ExpectNear(mb->normals[mb->faces[2].normals[0]], {-1, 0, 0});
}

// Cube of side 2 around the origin, 8 shared vertices (index bits: x, y, z), each face
// wound clockwise seen from outside.
Ref<MeshBuilder> Cube() {
    std::vector<Vector> v;
    // Bit 0 of i picks x, bit 1 y and bit 2 z, so vertex 5 is (1, -1, 1).
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    auto mb = CreateMeshBuilder();
    // Six quads in the order -z, +z, -x, +x, -y, +y, matching outward in the test below, closed by
    // a 0.
    mb->AddFaces(v, {}, {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5, 4, 0, 1, 5, 4, 4, 2, 6, 7, 3, 0});
    return mb;
}

TEST(MeshBuilderTest, GenerateNormalsKeepsEdgesSharperThanTheCrease) {
    const Vector outward[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    auto hard = Cube();
    // 0.5 rad is less than the cube's 90-degree edges, so no normal is shared across faces. Each
    // face's four corners share one normal, six in all.
    ASSERT_EQ(hard->GenerateNormals(0.5f, UseCreaseAngle), Ok);
    for (size_t f = 0; f < 6; ++f)
        for (uint32_t n : hard->faces[f].normals) ExpectNear(hard->normals[n], outward[f]);
    EXPECT_EQ(hard->normals.size(), 6u);

    auto smooth = Cube();
    // 3.2 rad is more than π, so the three faces meeting at a corner are averaged into the
    // corner's own direction, one normal per vertex, eight in all.
    ASSERT_EQ(smooth->GenerateNormals(3.2f, UseCreaseAngle), Ok);
    for (const Face& f : smooth->faces)
        for (size_t k = 0; k < f.vertices.size(); ++k)
            ExpectNear(smooth->normals[f.normals[k]], Normalize(smooth->vertices[f.vertices[k]]));
    EXPECT_EQ(smooth->normals.size(), 8u);
}

TEST(MeshBuilderTest, CloneAndMeshAreIndependentCopies) {
    auto mb = UnitQuad();
    // Clone copies vertices and colours, so moving and recolouring the copy leaves the original's
    // box top at 0.5 and its face white.
    auto copy = mb->Clone();
    copy->Translate(0, 100, 0);
    copy->SetColorRGB(1, 0, 0);
    EXPECT_EQ(mb->GetBox().max.y, 0.5f);
    EXPECT_EQ(mb->faces[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(copy->faces[0].color, 0xFFFF0000u);
    // CreateMesh gives geometry that is not a builder, so AsMeshBuilder returns null for it but
    // returns the builder itself unchanged.
    auto mesh = mb->CreateMesh();
    EXPECT_EQ(AsMeshBuilder(mesh.get()), nullptr);
    EXPECT_EQ(AsGeometry(mesh.get()), mesh.get());
    EXPECT_EQ(AsMeshBuilder(mb.get()), mb.get());
}

TEST(WrapTest, FlatWrapMapsTheUnitQuadOntoTheTexture) {
    // z and y are passed as the wrap's axes. With offsets 0.5 and scale 1 in the upright case, u =
    // x + 0.5 and v = 0.5 - y, so corner 0 maps to (0, 1).
    struct Case { Vector z, y; TexCoord corner0, corner2; };
    // Corner 0 is (-0.5, -0.5, 0), corner 2 is (0.5, 0.5, 0).
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 1}, {1, 0}},    // upright: image top at +y
        {{0, 0, -1}, {0, 1, 0}, {1, 1}, {0, 0}},   // seen from behind: u mirrored
        {{0, 0, 1}, {1, 0, 0}, {1, 1}, {0, 0}},    // y axis along x: a quarter turn
    };
    for (const Case& c : cases) {
        auto mb = UnitQuad();
        auto w = CreateWrap(WrapType::Flat, nullptr, 0, 0, 0, c.z.x, c.z.y, c.z.z, c.y.x, c.y.y, c.y.z,
                            0.5f, 0.5f, 1, 1);
        ASSERT_EQ(w->Apply(mb.get()), Ok);
        EXPECT_NEAR(mb->texcoords[0].u, c.corner0.u, 1e-5f);
        EXPECT_NEAR(mb->texcoords[0].v, c.corner0.v, 1e-5f);
        EXPECT_NEAR(mb->texcoords[2].u, c.corner2.u, 1e-5f);
        EXPECT_NEAR(mb->texcoords[2].v, c.corner2.v, 1e-5f);
    }
}

TEST(WrapTest, ApplyRelativeUsesTheFrameAndReferencePlacement) {
    auto root = CreateFrame(nullptr);
    auto obj = CreateFrame(root.get());
    obj->SetPosition(nullptr, 5, 0, 0);
    auto ref = CreateFrame(root.get());
    ref->SetPosition(nullptr, 5, 0.5f, 0);
    auto mb = UnitQuad();
    // Tiled twice, scrolled by a quarter.
    auto w = CreateWrap(WrapType::Flat, ref.get(), 0, 0, 0, 0, 0, 1, 0, 1, 0, 0.25f, 0, 2, 2);
    // Quad corner 0 sits at (-0.5, -1) from the reference frame's origin, so u = 2 × -0.5 + 0.25 =
    // -0.75 and v = 2 × 1 = 2. Corner 2 at (0.5, 0) gives v = 0.
    ASSERT_EQ(w->ApplyRelative(obj.get(), mb.get()), Ok);
    EXPECT_NEAR(mb->texcoords[0].u, 0.25f - 1, 1e-5f);
    EXPECT_NEAR(mb->texcoords[0].v, 2, 1e-5f);    // 1 below the reference origin
    EXPECT_NEAR(mb->texcoords[2].v, 0, 1e-5f);
}

TEST(PickTest, NearestFaceThroughNestedTransformedFrames) {
    auto root = CreateFrame(nullptr);
    auto far_frame = CreateFrame(root.get());
    far_frame->SetPosition(nullptr, 0, 0, 20);
    auto quad = UnitQuad();
    // A 4 × 4 quad at z = 20 lies across the ray behind the nearer mesh.
    quad->Scale(4, 4, 1);
    far_frame->AddVisual(quad.get());
    auto holder = CreateFrame(root.get());
    holder->AddScale(Combine::Replace, 2, 2, 2);
    holder->AddRotation(Combine::After, 0, 1, 0, 0.3f);
    holder->SetPosition(nullptr, 0, 0, 10);
    auto inner = CreateFrame(holder.get());
    inner->SetPosition(nullptr, 0, 0, 10);   // still 10 in world, inside a scaled parent
    auto near_mesh = CreateMeshBuilder();
    near_mesh->AddFaces({{5, 5, 0}, {5, 6, 0}, {6, 6, 0}}, {}, {3, 0, 1, 2, 0});   // off the ray
    // Face 1, a 2 × 2 square, is the one the ray meets. The inherited scale of 2 and turn of 0.3
    // about y leave its centre on the ray at z = 10.
    near_mesh->AddFaces({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {}, {4, 0, 1, 2, 3, 0});
    inner->AddVisual(near_mesh.get());

    // The direction has length 2, but distances are reported in world units: the hit at z = 10
    // reads 10, not 5.
    auto hits = RayPick(root.get(), nullptr, {{0, 0.1f, 0}, {0, 0, 2}});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].visual.get(), near_mesh.get());
    EXPECT_EQ(hits[0].face, 1u);
    ASSERT_EQ(hits[0].path.size(), 3u);
    EXPECT_EQ(hits[0].path[0].get(), root.get());
    // The path runs from the root given to RayPick down through holder to inner, the frame that
    // holds the visual.
    EXPECT_EQ(hits[0].path.back().get(), inner.get());
    EXPECT_NEAR(hits[0].distance, 10, 1e-3f);
    EXPECT_EQ(hits[1].visual.get(), quad.get());
    EXPECT_NEAR(hits[1].distance, 20, 1e-3f);
    EXPECT_TRUE(RayPick(root.get(), nullptr, {{50, 0, 0}, {0, 0, 1}}).empty());
    EXPECT_TRUE(RayPick(root.get(), nullptr, {{0, 0, 30}, {0, 0, 1}}).empty());   // all behind

    // Through a viewport: the camera looks along +z from the origin.
    auto cam = CreateFrame(root.get());
    Ref<Viewport> vp;
    // A 200 × 100 viewport whose camera frame sits untransformed at the origin, so pixel (100, 50)
    // is its centre.
    ASSERT_EQ(CreateViewport(nullptr, cam.get(), 0, 0, 200, 100, vp), Ok);
    vp->SetBack(1000);
    auto center = vp->Pick(100, 50);
    ASSERT_FALSE(center.empty());
    EXPECT_EQ(center[0].visual.get(), near_mesh.get());
    EXPECT_TRUE(vp->Pick(0, 0).empty());   // the corner sees past every face
    // Transform and InverseTransform agree.
    Vector4 s = vp->Transform({1, 2, 10});
    // Worked: x / z = 1 / 10 = 0.1, divided by 0.5 gives 0.2 of the 100-pixel half width, so 20
    // pixels right of centre, 120.
    EXPECT_NEAR(s.x, 100 + 1.0f / 10 / 0.5f * 100, 1e-3f);
    ExpectNear(vp->InverseTransform(s.x, s.y, s.z), {1, 2, 10}, 1e-3f);
}

}  // namespace
