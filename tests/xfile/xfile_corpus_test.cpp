// Every X file of the corpus against Assimp as an independent reader.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/rm/xfile.h"
#include "support/corpus.h"

namespace {

const std::string kCorpus = CorpusPath("x/");

// Running totals for one side of the comparison: faces, corners and the axis-aligned bounds of
// every transformed vertex that was visited.
struct Totals {
    size_t faces = 0;
    size_t corners = 0;  // face vertex references: what Assimp's unshared vertices count
    bool any = false;
    rm::x::Vec3 lo, hi;
    void Add(float x, float y, float z) {
        // The first point seeds both corners, so lo and hi never keep their default values once
        // any is true.
        if (!any) lo = hi = {x, y, z};
        any = true;
        lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
        hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
    }
};

using Mat = std::array<float, 16>;

// Our side: only vertices that faces use, since Assimp keeps no others.
void Ours(const rm::x::Frame& f, const Mat& parent, Totals& t) {
    // Row-vector convention, w = local * parent: a point is multiplied as v * w, with the
    // translation in w[12..14]. For example, a frame with 10 at index 12 under an identity parent
    // moves every vertex 10 along x.
    Mat w{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) w[i * 4 + j] += f.matrix[i * 4 + k] * parent[k * 4 + j];
    for (const auto& m : f.meshes)
        for (std::span<const uint32_t> face : m.faces) {
            ++t.faces;
            t.corners += face.size();
            // Each corner adds its vertex again, so a vertex that several faces share counts once
            // per use; vertices that no face names are never seen.
            for (uint32_t i : face) {
                const auto& v = m.vertices[i];
                t.Add(v.x * w[0] + v.y * w[4] + v.z * w[8] + w[12], v.x * w[1] + v.y * w[5] + v.z * w[9] + w[13],
                      v.x * w[2] + v.y * w[6] + v.z * w[10] + w[14]);
            }
        }
    for (const auto& c : f.children) Ours(c, w, t);
}

void Theirs(const aiScene* s, const aiNode* n, const aiMatrix4x4& parent, Totals& t) {
    // Assimp matrices act on column vectors, so the parent goes on the left and the product maps
    // node space straight to world space.
    aiMatrix4x4 w = parent * n->mTransformation;
    for (unsigned i = 0; i < n->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[n->mMeshes[i]];
        t.faces += m->mNumFaces;
        // mNumVertices is compared with our corner count because Assimp's vertices are not shared
        // between faces.
        t.corners += m->mNumVertices;
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            aiVector3D p = w * m->mVertices[v];
            t.Add(p.x, p.y, p.z);
        }
    }
    for (unsigned i = 0; i < n->mNumChildren; ++i) Theirs(s, n->mChildren[i], w, t);
}

std::vector<std::string> XFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(kCorpus)) {
        std::string ext = e.path().extension().string();
        // Both cases of the extension are accepted; the sort gives a fixed order, so failures name
        // the same files on every run.
        if (ext == ".x" || ext == ".X") out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(XCorpus, EveryFileLoadsAndAgreesWithAssimp) {
    ASSERT_TRUE(InCorpus("x"));
    std::vector<std::string> files = XFiles();
    // At least twenty files must be found, so an emptied or wrong folder fails instead of passing
    // with nothing checked.
    ASSERT_GE(files.size(), 20u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        rm::x::Document doc;
        std::string error;
        ASSERT_TRUE(rm::x::ReadFile(kCorpus + name, doc, error)) << error;
        Totals ours;
        // A row-major identity is the parent of the root frame.
        Ours(doc.root, Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, ours);
        ASSERT_GT(ours.faces, 0u);

        if (name == "malformed_skinweights_oob.x") {
            // Assimp writes out of bounds on this file's bad skin weights, so it cannot be
            // the check here; the mesh itself is a plain 24-vertex, 12-triangle cube.
            ASSERT_EQ(doc.root.children.size(), 1u);
            const auto& mesh = doc.root.children[0].children.at(0).meshes.at(0);
            EXPECT_EQ(mesh.vertices.size(), 24u);
            EXPECT_EQ(mesh.faces.size(), 12u);
            continue;
        }
        Assimp::Importer imp;
        // ConvertToLeftHanded puts Assimp's output in a left-handed frame, and the comparison of
        // bounds with our reader relies on that.
        const aiScene* s = imp.ReadFile(kCorpus + name, aiProcess_ConvertToLeftHanded);
        if (!s || !s->mRootNode) {
            // Assimp refuses this file: nothing independent to compare beyond loading.
            ADD_FAILURE() << "Assimp cannot read " << name << ": " << imp.GetErrorString();
            continue;
        }
        Totals theirs;
        Theirs(s, s->mRootNode, aiMatrix4x4(), theirs);
        EXPECT_EQ(ours.faces, theirs.faces);
        EXPECT_EQ(ours.corners, theirs.corners);
        // The tolerance scales with the largest extent and has a floor of 1e-3, so a flat or
        // point-sized model still gets a nonzero tolerance. A model 200 units across allows 0.02.
        float size = std::max({ours.hi.x - ours.lo.x, ours.hi.y - ours.lo.y, ours.hi.z - ours.lo.z, 1e-3f});
        float tol = size * 1e-4f;
        EXPECT_NEAR(ours.lo.x, theirs.lo.x, tol);
        EXPECT_NEAR(ours.lo.y, theirs.lo.y, tol);
        EXPECT_NEAR(ours.lo.z, theirs.lo.z, tol);
        EXPECT_NEAR(ours.hi.x, theirs.hi.x, tol);
        EXPECT_NEAR(ours.hi.y, theirs.hi.y, tol);
        EXPECT_NEAR(ours.hi.z, theirs.hi.z, tol);

        // Sets ignore order and duplicates, since several materials may name the same texture.
        std::set<std::string> our_tex, their_tex;
        for (const std::string& t : rm::x::TextureNames(doc)) our_tex.insert(t);
        for (unsigned i = 0; i < s->mNumMaterials; ++i) {
            aiString path;
            // Only the first diffuse texture of each material is compared, and only when its path
            // is not empty.
            if (s->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS && path.length)
                their_tex.insert(path.C_Str());
        }
        EXPECT_EQ(our_tex, their_tex);
    }
}

TEST(XCorpus, DamagedCompressedFileIsRefused) {
    ASSERT_TRUE(InCorpus("x/OV_GetNextToken"));
    rm::x::Document doc;
    std::string error;
    // The file must be refused, the error must say it is damaged, and the document must be left
    // with no frames or meshes.
    EXPECT_FALSE(rm::x::ReadFile(kCorpus + "OV_GetNextToken", doc, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_TRUE(doc.root.children.empty() && doc.root.meshes.empty());
}

}  // namespace
