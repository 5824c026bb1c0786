// conv3ds: a 3DS model to an X file.
//   conv3ds -m -oOUT IN
// Assimp reads the model, turned left-handed (x right, y up, z forward, clockwise
// faces, texture v downwards) as the X reader expects; our own X writer writes it,
// beside the target first and then renamed over it. Meshes keep Assimp's face order
// and their materials with colours and texture names. Exit code 0 on success, 1 with
// the reason on stderr.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <string>
#include <vector>
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"

namespace {

namespace x = rm::x;

constexpr uint64_t kLargest3ds = uint64_t(256) << 20;

x::Material ConvertMaterial(const aiMaterial& m, unsigned index) {
    x::Material out;
    aiString name;
    out.name = m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length ? name.C_Str() : "material" + std::to_string(index);
    aiColor4D c;
    if (m.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) out.face = {c.r, c.g, c.b, 1};
    float opacity = 1;
    if (m.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) out.face.a = opacity;
    float shininess = 0;
    if (m.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS) out.power = shininess;
    if (m.Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) out.specular = {c.r, c.g, c.b};
    if (m.Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) out.emissive = {c.r, c.g, c.b};
    aiString texture;
    if (m.GetTextureCount(aiTextureType_DIFFUSE) > 0 && m.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS &&
        texture.length)
        out.textures.push_back(texture.C_Str());
    return out;
}

x::Mesh ConvertMesh(const aiMesh& m, uint32_t material_count) {
    x::Mesh out;
    out.name = m.mName.C_Str();
    out.vertices.reserve(m.mNumVertices);
    for (unsigned v = 0; v < m.mNumVertices; ++v) out.vertices.push_back({m.mVertices[v].x, m.mVertices[v].y, m.mVertices[v].z});
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices < 3) continue;   // points and lines are no faces
        out.faces.Add(std::span<const uint32_t>(face.mIndices, face.mNumIndices));
    }
    if (m.HasNormals()) {
        for (unsigned v = 0; v < m.mNumVertices; ++v) out.normals.push_back({m.mNormals[v].x, m.mNormals[v].y, m.mNormals[v].z});
        out.face_normals = out.faces;
    }
    if (m.HasTextureCoords(0))
        for (unsigned v = 0; v < m.mNumVertices; ++v) out.uvs.push_back({m.mTextureCoords[0][v].x, m.mTextureCoords[0][v].y});
    if (m.mMaterialIndex < material_count) {
        out.materials.push_back(m.mMaterialIndex);
        out.face_materials.assign(out.faces.size(), 0);
    }
    return out;
}

// Assimp's matrices act on column vectors; the X file's on row vectors: transposed.
std::array<float, 16> RowMatrix(const aiMatrix4x4& m) {
    return {m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
}

void ConvertNode(const aiScene& scene, const aiNode& node, x::Frame& out) {
    out.name = node.mName.C_Str();
    out.matrix = RowMatrix(node.mTransformation);
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        if (node.mMeshes[i] < scene.mNumMeshes) {
            x::Mesh mesh = ConvertMesh(*scene.mMeshes[node.mMeshes[i]], scene.mNumMaterials);
            if (!mesh.faces.empty()) out.meshes.push_back(std::move(mesh));
        }
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
        out.children.emplace_back();
        ConvertNode(scene, *node.mChildren[i], out.children.back());
    }
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "conv3ds: %s\n", why.c_str());
    return 1;
}

int Usage() { return Fail("usage: conv3ds -m -oOUT IN"); }

}  // namespace

int main(int argc, char** argv) {
    std::string out, in;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-m") continue;
        if (a.rfind("-o", 0) == 0 && a.size() > 2) out = a.substr(2);
        else if (!a.empty() && a[0] == '-') return Usage();
        else if (in.empty()) in = a;
        else return Usage();
    }
    if (in.empty() || out.empty()) return Usage();
    if (!sys::IsRegularFile(in)) return Fail(in + ": no such file");

    std::vector<uint8_t> data;
    std::string error;
    if (!sys::ReadFileBytes(in, data, kLargest3ds, error)) return Fail(in + ": " + error);
    Assimp::Importer importer;
    // Read from memory with the format named, so a damaged file is not taken for another kind.
    const aiScene* scene = importer.ReadFileFromMemory(data.data(), data.size(), aiProcess_ConvertToLeftHanded, "3ds");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return Fail(in + ": not a readable 3DS model (" + importer.GetErrorString() + ")");

    x::Document doc;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) doc.materials.push_back(ConvertMaterial(*scene->mMaterials[i], i));
    doc.root.children.emplace_back();
    ConvertNode(*scene, *scene->mRootNode, doc.root.children.back());
    if (!x::WriteFile(out, doc, x::Format::Text, error)) return Fail(error);
    return 0;
}
