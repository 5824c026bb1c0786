// conv3ds: a 3D model to an X file.
//   conv3ds -m -oOUT IN
// Any format Assimp reads (3DS, OBJ, glTF, FBX, COLLADA, PLY, STL, ...); the input's
// extension names the format. Assimp reads the model, turned left-handed (x right, y up,
// z forward, clockwise faces, texture v downwards) as the X reader expects; our own X
// writer writes it, beside the target first and then renamed over it. Meshes keep
// Assimp's face order and their materials with colours and texture names; node
// transforms stay as frames with their matrices (the loader flattens them).
//
// Textures end up beside the X file under bare names, where the program and packages
// look for them: pictures embedded in the model are written as PNG files named after the
// output, and outside pictures the model names are copied there when they are missing.
// Nothing is written outside the output's directory, and nothing there is replaced but
// the output and its own embedded pictures. Exit code 0 on success, 1 with the reason on
// stderr.
#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"

// A model that claims billions of vertices makes its reader ask for impossible blocks.
// Every allocation of this process (Assimp's too) comes through here: one larger than
// any real model needs fails as bad_alloc, which the readers turn into an error, before
// the allocator is asked. The address-space limit in main bounds the sum.
constexpr size_t kLargestAllocation = size_t(1) << 30;

static void* Allocate(size_t n) {
    void* p = n <= kLargestAllocation ? std::malloc(n ? n : 1) : nullptr;
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

#if defined(__SANITIZE_ADDRESS__)
// Assimp leaves some of a half-read scene behind when a reader gives up; that is not
// ours to report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so"; }
#endif

namespace {

namespace x = rm::x;

// Every file the model is made of (the model, its buffers, its material library) is at
// most this large; the X file the program reads is far smaller still.
constexpr uint64_t kLargestPart = uint64_t(256) << 20;
// What the converter may map in all: a model that claims billions of vertices fails
// with a message instead of taking the machine's memory.
constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
constexpr int kLargestPicture = 8192;

int Fail(const std::string& why) {
    std::fprintf(stderr, "conv3ds: %s\n", why.c_str());
    return 1;
}

void Warn(const std::string& what) { std::fprintf(stderr, "conv3ds: warning: %s\n", what.c_str()); }

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The real directory of a path, ending in "/"; empty when it cannot be resolved.
std::string RealDir(const std::string& path) {
    const std::string dir = sys::SplitPath(path).dir;
    char* real = realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (!real) return std::string();
    std::string out = real;
    std::free(real);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

// True when path resolves to a regular file inside root (a real directory ending in "/").
bool InsideAsRegularFile(const std::string& path, const std::string& root) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string r = real;
    std::free(real);
    struct stat st;
    return r.compare(0, root.size(), root) == 0 && stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           uint64_t(st.st_size) <= kLargestPart;
}

// Assimp opens the model's other parts (glTF buffers and pictures, OBJ material
// libraries) by names the model gives. Only regular files of a bounded size inside the
// model's own directory tree are opened, and only for reading: a name like "/dev/zero",
// a FIFO or "../../secret" is simply not there.
class ModelFiles : public Assimp::DefaultIOSystem {
public:
    explicit ModelFiles(std::string root) : root_(std::move(root)) {}
    bool Exists(const char* file) const override { return file && InsideAsRegularFile(file, root_); }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (!file || !mode || std::string(mode).find_first_of("wa+") != std::string::npos) return nullptr;
        if (!InsideAsRegularFile(file, root_)) return nullptr;
        return DefaultIOSystem::Open(file, mode);
    }

private:
    std::string root_;
};

// A name a texture may have beside the X file: one plain file name.
bool PlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == '/' || c == '\\'; });
}

struct Textures {
    const aiScene* scene = nullptr;
    std::string model_dir;   // real, ends in "/"
    std::string out_dir;     // as given, ends in "/" or empty
    std::string out_stem;
    std::map<std::string, std::string> names;   // name in the model -> name beside the X file
};

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

bool WritePng(const std::string& path, const uint8_t* rgba, int w, int h) {
    std::vector<uint8_t> png;
    return stbi_write_png_to_func(AppendBytes, &png, w, h, 4, rgba, w * 4) && !png.empty() &&
           sys::WriteFileAtomic(path, png.data(), png.size());
}

// A picture carried inside the model, written as a PNG file beside the output.
std::string WriteEmbedded(Textures& t, const aiTexture& texture, unsigned index) {
    const std::string name = t.out_stem + "-" + std::to_string(index) + ".png";
    if (!PlainName(name)) return std::string();
    if (texture.mHeight == 0) {
        // Compressed (PNG, JPEG, ...): mWidth bytes.
        if (texture.mWidth == 0 || texture.mWidth > kLargestPart) return std::string();
        int w = 0, h = 0, n = 0;
        const auto* bytes = reinterpret_cast<const stbi_uc*>(texture.pcData);
        if (!stbi_info_from_memory(bytes, int(texture.mWidth), &w, &h, &n) || w <= 0 || h <= 0 ||
            w > kLargestPicture || h > kLargestPicture)
            return Warn("embedded picture " + std::to_string(index) + " cannot be read"), std::string();
        stbi_uc* rgba = stbi_load_from_memory(bytes, int(texture.mWidth), &w, &h, &n, 4);
        if (!rgba) return Warn("embedded picture " + std::to_string(index) + " cannot be read"), std::string();
        const bool ok = WritePng(t.out_dir + name, rgba, w, h);
        stbi_image_free(rgba);
        return ok ? name : std::string();
    }
    if (texture.mWidth > unsigned(kLargestPicture) || texture.mHeight > unsigned(kLargestPicture) || !texture.pcData)
        return std::string();
    std::vector<uint8_t> rgba(size_t(texture.mWidth) * texture.mHeight * 4);
    for (size_t i = 0; i < size_t(texture.mWidth) * texture.mHeight; ++i) {
        const aiTexel& p = texture.pcData[i];
        rgba[i * 4] = p.r, rgba[i * 4 + 1] = p.g, rgba[i * 4 + 2] = p.b, rgba[i * 4 + 3] = p.a;
    }
    return WritePng(t.out_dir + name, rgba.data(), int(texture.mWidth), int(texture.mHeight)) ? name : std::string();
}

// An outside picture the model names, found in the model's directory tree; copied beside
// the output when no file of that name is there yet.
std::string PlaceOutside(const Textures& t, std::string given) {
    std::replace(given.begin(), given.end(), '\\', '/');
    if (given.rfind("file://", 0) == 0) given = given.substr(7);
    const sys::PathParts parts = sys::SplitPath(given);
    const std::string name = parts.name + parts.ext;
    if (!PlainName(name)) return std::string();
    const std::string beside = t.out_dir + name;
    if (sys::PathExists(beside)) return name;
    const std::string source = !given.empty() && given[0] == '/' ? given : t.model_dir + given;
    std::string found = sys::FindCaseInsensitive(source);
    if (found.empty()) found = sys::FindCaseInsensitive(t.model_dir + name);
    if (found.empty() || !InsideAsRegularFile(found, t.model_dir)) {
        Warn("the texture " + given + " is not beside the model");
        return name;
    }
    // Never over a file of that name (O_EXCL); a copy that fails halfway is removed.
    if (!sys::CopyFileNew(found, beside)) Warn("the texture " + name + " cannot be copied beside the output");
    return name;
}

std::string TextureName(Textures& t, const std::string& given) {
    auto known = t.names.find(given);
    if (known != t.names.end()) return known->second;
    std::string name;
    if (const aiTexture* embedded = t.scene->GetEmbeddedTexture(given.c_str())) {
        unsigned index = 0;
        while (index < t.scene->mNumTextures && t.scene->mTextures[index] != embedded) ++index;
        name = WriteEmbedded(t, *embedded, index);
    } else {
        name = PlaceOutside(t, given);
    }
    t.names[given] = name;
    return name;
}

x::Material ConvertMaterial(Textures& t, const aiMaterial& m, unsigned index) {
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
    // glTF keeps its colour picture as the base colour; older formats as the diffuse one.
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR})
        if (m.GetTextureCount(type) > 0 && m.GetTexture(type, 0, &texture) == AI_SUCCESS && texture.length) {
            const std::string placed = TextureName(t, texture.C_Str());
            if (!placed.empty()) out.textures.push_back(placed);
            break;
        }
    return out;
}

bool ConvertMesh(const aiMesh& m, uint32_t material_count, x::Mesh& out) {
    out.name = m.mName.C_Str();
    if (!m.mVertices && m.mNumVertices) return false;
    out.vertices.reserve(m.mNumVertices);
    for (unsigned v = 0; v < m.mNumVertices; ++v) out.vertices.push_back({m.mVertices[v].x, m.mVertices[v].y, m.mVertices[v].z});
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        if (face.mNumIndices < 3) continue;   // points and lines are no faces
        for (unsigned i = 0; i < face.mNumIndices; ++i)
            if (face.mIndices[i] >= m.mNumVertices) return false;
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
    return true;
}

// Assimp's matrices act on column vectors; the X file's on row vectors: transposed.
std::array<float, 16> RowMatrix(const aiMatrix4x4& m) {
    return {m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
}

// Node trees deeper than this are no model anyone made; they would only exhaust the stack.
constexpr int kDeepestNode = 256;

// False with the reason when the tree is too deep or a mesh is inconsistent.
bool ConvertNode(const aiScene& scene, const aiNode& node, x::Frame& out, int depth, size_t& faces, std::string& why) {
    if (depth > kDeepestNode) return why = "its node tree is deeper than " + std::to_string(kDeepestNode), false;
    out.name = node.mName.C_Str();
    out.matrix = RowMatrix(node.mTransformation);
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        if (node.mMeshes[i] < scene.mNumMeshes) {
            x::Mesh mesh;
            if (!ConvertMesh(*scene.mMeshes[node.mMeshes[i]], scene.mNumMaterials, mesh))
                return why = "a face of " + std::string(node.mName.C_Str()) + " names a vertex it does not have", false;
            faces += mesh.faces.size();
            if (!mesh.faces.empty()) out.meshes.push_back(std::move(mesh));
        }
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
        out.children.emplace_back();
        if (!ConvertNode(scene, *node.mChildren[i], out.children.back(), depth + 1, faces, why)) return false;
    }
    return true;
}

int Usage() { return Fail("usage: conv3ds -m -oOUT IN"); }

int Convert(const std::string& in, const std::string& out) {
    const std::string ext = Lower(sys::SplitPath(in).ext);
    const std::string kind = Upper(ext.empty() ? std::string("?") : ext.substr(1));
    Assimp::Importer importer;
    if (ext.size() < 2 || !importer.IsExtensionSupported(ext))
        return Fail(in + ": Assimp does not read " + (ext.empty() ? std::string("files without an extension") : ext + " files"));
    std::vector<uint8_t> probe;
    std::string error;
    // The same checks as every reader of outside files: a regular file of bounded size.
    if (!sys::ReadFileBytes(in, probe, kLargestPart, error)) return Fail(in + ": " + error);
    if (probe.empty()) return Fail(in + ": not a readable " + kind + " model (the file is empty)");
    probe.clear();
    probe.shrink_to_fit();

    const std::string model_dir = RealDir(in);
    if (model_dir.empty()) return Fail(in + ": its directory cannot be read");
    importer.SetIOHandler(new ModelFiles(model_dir));
    const aiScene* scene = importer.ReadFile(in, aiProcess_ConvertToLeftHanded | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return Fail(in + ": not a readable " + kind + " model (" + importer.GetErrorString() + ")");

    Textures t;
    t.scene = scene;
    t.model_dir = model_dir;
    const sys::PathParts o = sys::SplitPath(out);
    t.out_dir = o.dir;
    t.out_stem = o.name;

    x::Document doc;
    size_t faces = 0;
    doc.root.children.emplace_back();
    if (!ConvertNode(*scene, *scene->mRootNode, doc.root.children.back(), 0, faces, error))
        return Fail(in + ": not a readable " + kind + " model (" + error + ")");
    if (faces == 0) return Fail(in + ": not a readable " + kind + " model (it holds no faces)");
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) doc.materials.push_back(ConvertMaterial(t, *scene->mMaterials[i], i));
    if (!x::WriteFile(out, doc, x::Format::Text, error)) return Fail(error);
    return 0;
}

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
    if (!sys::IsDirectory(sys::SplitPath(out).dir.empty() ? "." : sys::SplitPath(out).dir))
        return Fail(out + ": its directory does not exist");

#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer reserves terabytes of shadow memory up front.)
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
#endif
    try {
        return Convert(in, out);
    } catch (const std::bad_alloc&) {
        return Fail(in + ": the model needs more memory than a model may take");
    } catch (const std::exception& e) {
        return Fail(in + ": not a readable model (" + e.what() + ")");
    }
}
