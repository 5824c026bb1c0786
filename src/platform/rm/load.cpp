// X documents to frames and mesh builders and back; the file search path.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>
#include "platform/rm/rm.h"
#include "platform/rm/xfile.h"

namespace rm {

namespace {
// Finds X files through a search path, reads them into an x::Document, and turns its meshes and
// frames into MeshBuilders and Frames, or writes one MeshBuilder back out. Loading goes FindFile,
// ReadDocument, then BuildMesh for each X mesh: BuildFrame and LoadObjects keep each mesh as a
// separate builder, while MeshBuilder::Load merges them all through Flatten. One LoadContext per
// load carries the document, the texture callback and the textures already obtained by name. An
// error in any mesh ends the load before any object is handed to the callback or any builder is
// changed. The search path is one list shared by every load.
std::vector<std::string> g_search_path;
}

// Directories are tried in the order they were added; adding one twice keeps both entries.
void AddSearchPath(const std::string& dir) { g_search_path.push_back(dir); }
void SetSearchPath(const std::vector<std::string>& dirs) { g_search_path = dirs; }
const std::vector<std::string>& GetSearchPath() { return g_search_path; }

std::string FindFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty()) return "";
    // A path that already names a regular file, relative to the working directory or absolute, is
    // used without consulting the search path.
    if (fs::is_regular_file(path, ec)) return path;
    // An absolute path that is not a file is never joined onto the search directories.
    if (fs::path(path).is_absolute()) return "";
    // The first directory holding the file wins; filesystem errors go into ec, so a directory that
    // cannot be read counts as not holding it.
    for (const std::string& dir : g_search_path) {
        fs::path p = fs::path(dir) / path;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

namespace {

// Clamps to [0, 1] before scaling, so 1.2 gives 255 and 0.5 gives lround(127.5) = 128.
uint32_t Byte(float v) {
    v = std::fmin(1.0f, std::fmax(0.0f, v));
    return uint32_t(std::lround(v * 255));
}

// Packs alpha into the top byte, then red, green and blue, the same layout CreateColorRGBA
// produces.
Color ToColor(const x::Color4& c) { return Byte(c.a) << 24 | Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b); }

x::Color4 FromColor(Color c) { return {GetRed(c), GetGreen(c), GetBlue(c), GetAlpha(c)}; }

Matrix ToMatrix(const std::array<float, 16>& a) {
    Matrix m;
    // The 16 floats are taken row by row: element i lands in row i / 4, column i % 4, so elements
    // 12 to 14 form row 3, the translation.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = a[size_t(i)];
    return m;
}

struct LoadContext {
    const x::Document& doc;
    TextureCallback tcb;
    void* targ;
    // Every texture name asked for in this load with what the callback gave, so that
    // materials naming the same picture share one texture instead of a copy each.
    std::unordered_map<std::string, Ref<Texture>> textures;
};

// The callback's texture for a name, asked once per load; null when it had none. Names
// are compared as the callback receives them: up to a NUL a binary string may hold.
Ref<Texture> TextureFor(const std::string& name, LoadContext& ctx) {
    // The key is cut at the first NUL, and fresh is true only the first time a name is seen, so
    // the callback runs at most once per distinct name even when it yields no texture.
    auto [it, fresh] = ctx.textures.try_emplace(std::string(name.c_str()));
    if (fresh && ctx.tcb) {
        Ref<Texture> t;
        // Only a zero return stores the texture; any other result leaves a null entry cached for
        // the rest of the load.
        if (ctx.tcb(it->first.c_str(), ctx.targ, t) == 0) it->second = t;
    }
    return it->second;
}

// One X mesh as a builder of its own.
int BuildMesh(const x::Mesh& xm, LoadContext& ctx, Ref<MeshBuilder>& out) {
    auto mb = CreateMeshBuilder();
    mb->name = xm.name;
    mb->vertices.reserve(xm.vertices.size());
    mb->texcoords.reserve(xm.vertices.size());
    mb->normals.reserve(xm.normals.size());
    for (size_t i = 0; i < xm.vertices.size(); ++i) {
        mb->vertices.push_back({xm.vertices[i].x, xm.vertices[i].y, xm.vertices[i].z});
        // Texture coordinates stay one per vertex, zero for vertices beyond the X mesh's uv list.
        mb->texcoords.push_back(i < xm.uvs.size() ? TexCoord{xm.uvs[i].u, xm.uvs[i].v} : TexCoord{});
    }
    if (!xm.vertex_colors.empty()) {
        // Vertices beyond the X colour list stay white, and colours beyond the vertex count are
        // ignored.
        mb->vertex_colors.assign(mb->vertices.size(), 0xFFFFFFFF);
        for (size_t i = 0; i < xm.vertex_colors.size() && i < mb->vertices.size(); ++i)
            mb->vertex_colors[i] = ToColor(xm.vertex_colors[i]);
    }
    for (auto& n : xm.normals) mb->normals.push_back({n.x, n.y, n.z});
    // Every texture name goes through the callback, once per load.
    struct Made { Color color; Ref<Material> material; Ref<Texture> texture; };
    std::vector<Made> made;
    made.reserve(xm.materials.size());
    for (uint32_t entry : xm.materials) {
        // A mesh material entry indexes the document's material list; one out of range rejects the
        // whole file.
        if (entry >= ctx.doc.materials.size()) return ErrBadFile;
        const x::Material& xmat = ctx.doc.materials[entry];
        Made md;
        md.color = ToColor(xmat.face);
        md.material = CreateMaterial(xmat.power);
        md.material->name = xmat.name;
        md.material->specular = {xmat.specular.x, xmat.specular.y, xmat.specular.z};
        md.material->emissive = {xmat.emissive.x, xmat.emissive.y, xmat.emissive.z};
        for (const std::string& tn : xmat.textures) {
            Ref<Texture> t = TextureFor(tn, ctx);
            // The first non-null texture among the material's names is used; later names still go
            // through the callback and the cache.
            if (t && !md.texture) md.texture = t;
        }
        made.push_back(std::move(md));
    }
    // Normals per face go with the faces in step while both lists last.
    auto fn = xm.face_normals.begin();
    const auto fn_end = xm.face_normals.end();
    // Reserves only for faces with three or more corners, the only ones kept.
    mb->faces.reserve(size_t(std::count_if(xm.faces.sizes.begin(), xm.faces.sizes.end(), [](uint32_t k) { return k >= 3; })));
    size_t fi = 0;
    for (std::span<const uint32_t> xf : xm.faces) {
        std::span<const uint32_t> xn;
        // The face normal list advances once per X face, skipped ones included, so normals stay
        // paired with their faces.
        if (fn != fn_end) {
            xn = *fn;
            ++fn;
        }
        // this_face counts every X face, so face_materials stays indexed by the X face number
        // after points and lines are skipped.
        const size_t this_face = fi++;
        if (xf.size() < 3) continue;   // points and lines have no surface
        Face f;
        for (uint32_t v : xf)
            if (v >= mb->vertices.size()) return ErrBadFile;
        f.vertices.assign(xf.begin(), xf.end());
        // Per-face normals are kept only when they match the corner count; otherwise the face has
        // no normals.
        if (xn.size() == xf.size()) {
            for (uint32_t n : xn)
                if (n >= mb->normals.size()) return ErrBadFile;
            f.normals.assign(xn.begin(), xn.end());
        }
        // A face without a valid material index keeps the Face defaults for colour, material and
        // texture.
        if (this_face < xm.face_materials.size() && xm.face_materials[this_face] < made.size()) {
            const Made& md = made[xm.face_materials[this_face]];
            f.color = md.color;
            f.material = md.material;
            f.texture = md.texture;
        }
        mb->faces.push_back(std::move(f));
    }
    out = mb;
    return Ok;
}

// m is the accumulated matrix from the document root to xf, applied to each of xf's meshes as it
// is appended to dst.
int Flatten(MeshBuilder& dst, const x::Frame& xf, const Matrix& m, LoadContext& ctx) {
    for (const x::Mesh& xm : xf.meshes) {
        Ref<MeshBuilder> part;
        if (int r = BuildMesh(xm, ctx, part)) return r;
        dst.AddMeshBuilder(part.get(), m);
    }
    for (const x::Frame& c : xf.children)
        if (int r = Flatten(dst, c, Multiply(ToMatrix(c.matrix), m), ctx)) return r;
    return Ok;
}

// Frames are built detached and each child is attached only once it is complete, so an error
// returns before the partial tree is handed out.
int BuildFrame(const x::Frame& xf, LoadContext& ctx, Ref<Frame>& out) {
    auto f = CreateFrame(nullptr);
    f->name = xf.name;
    f->transform = ToMatrix(xf.matrix);
    for (const x::Mesh& xm : xf.meshes) {
        Ref<MeshBuilder> mb;
        if (int r = BuildMesh(xm, ctx, mb)) return r;
        // Each X mesh becomes a visual of its own rather than being merged.
        f->AddVisual(mb.get());
    }
    for (const x::Frame& c : xf.children) {
        Ref<Frame> child;
        if (int r = BuildFrame(c, ctx, child)) return r;
        f->AddChild(child.get());
    }
    out = f;
    return Ok;
}

int ReadDocument(const std::string& path, x::Document& doc) {
    std::string found = FindFile(path);
    if (found.empty()) return ErrFileNotFound;
    std::string error;
    // The parser's error text is dropped; any read failure is reported as ErrBadFile.
    if (!x::ReadFile(found, doc, error)) return ErrBadFile;
    return Ok;
}

}  // namespace

int MeshBuilder::Load(const std::string& path, TextureCallback cb, void* arg) {
    x::Document doc;
    if (int r = ReadDocument(path, doc)) return r;
    LoadContext ctx{doc, cb, arg, {}};
    // Building into a separate builder leaves this one unchanged on failure; only the geometry
    // arrays are moved in, so its name and other settings stay.
    MeshBuilder fresh;
    // Unlike LoadObjects, this applies the root frame's own matrix too.
    if (int r = Flatten(fresh, doc.root, ToMatrix(doc.root.matrix), ctx)) return r;
    vertices = std::move(fresh.vertices);
    texcoords = std::move(fresh.texcoords);
    vertex_colors = std::move(fresh.vertex_colors);
    normals = std::move(fresh.normals);
    faces = std::move(fresh.faces);
    return Ok;
}

int LoadObjects(const std::string& path, LoadCallback cb, void* arg, TextureCallback tcb, void* targ) {
    x::Document doc;
    if (int r = ReadDocument(path, doc)) return r;
    LoadContext ctx{doc, tcb, targ, {}};
    // Build everything before handing anything out, so a bad file delivers nothing.
    std::vector<Ref<Object>> objects;
    // Meshes directly on the root become loose builders and root children become frames; the
    // root's own matrix is not applied to either.
    for (const x::Mesh& xm : doc.root.meshes) {
        Ref<MeshBuilder> mb;
        if (int r = BuildMesh(xm, ctx, mb)) return r;
        objects.push_back(mb);
    }
    for (const x::Frame& xf : doc.root.children) {
        Ref<Frame> f;
        if (int r = BuildFrame(xf, ctx, f)) return r;
        objects.push_back(f);
    }
    // The objects vector still holds a reference to each object while the callback runs.
    if (cb)
        for (auto& o : objects) cb(o.get(), arg);
    return Ok;
}

int MeshBuilder::Save(const std::string& path, XFormat format, uint32_t options) const {
    x::Document doc;
    x::Mesh xm;
    xm.name = name;
    for (const Vector& v : vertices) xm.vertices.push_back({v.x, v.y, v.z});
    for (const Face& f : faces) xm.faces.Add(f.vertices);
    // Normals are written only when every face has one normal per corner, so the file never pairs
    // a partial normal list with the faces.
    bool all_normals = !normals.empty();
    for (const Face& f : faces) all_normals = all_normals && f.normals.size() == f.vertices.size();
    if ((options & SaveNormals) && all_normals) {
        for (const Vector& n : normals) xm.normals.push_back({n.x, n.y, n.z});
        for (const Face& f : faces) xm.face_normals.Add(f.normals);
    }
    // Texture coordinates are all or nothing, controlled by SaveTexCoords alone.
    if (options & SaveTexCoords)
        for (const TexCoord& t : texcoords) xm.uvs.push_back({t.u, t.v});
    // Vertex colours are written whatever the options.
    for (Color c : vertex_colors) xm.vertex_colors.push_back(FromColor(c));
    if (options & (SaveMaterials | SaveTextureNames)) {
        // One X material per distinct look, in order of first use, so face 0 keeps its own.
        std::map<std::tuple<Color, const Material*, const Texture*>, uint32_t> index_of;
        for (const Face& f : faces) {
            auto key = std::make_tuple(f.color, f.material.get(), f.texture.get());
            // Looks are keyed by colour and by material and texture identity: faces with looks A,
            // B, A get X materials 0, 1, 0, and two distinct Material objects with equal values
            // still get two entries.
            auto [it, fresh] = index_of.try_emplace(key, uint32_t(xm.materials.size()));
            if (fresh) {
                x::Material xmat;
                xmat.face = FromColor(f.color);
                if (f.material && (options & SaveMaterials)) {
                    xmat.name = f.material->name;
                    xmat.power = f.material->power;
                    xmat.specular = {f.material->specular.r, f.material->specular.g, f.material->specular.b};
                    xmat.emissive = {f.material->emissive.r, f.material->emissive.g, f.material->emissive.b};
                }
                if (f.texture && (options & SaveTextureNames)) {
                    // The texture's name is preferred; its file is used only when the name is
                    // empty, and a texture with neither adds no name.
                    const std::string& tn = f.texture->name.empty() ? f.texture->file : f.texture->name;
                    if (!tn.empty()) xmat.textures.push_back(tn);
                }
                // With a single mesh in the document, the mesh's material entry and the document
                // material index are the same number.
                xm.materials.push_back(uint32_t(doc.materials.size()));
                doc.materials.push_back(std::move(xmat));
            }
            xm.face_materials.push_back(it->second);
        }
    }
    doc.root.meshes.push_back(std::move(xm));
    std::string error;
    if (!x::WriteFile(path, doc, format == XFormat::Binary ? x::Format::Binary : x::Format::Text, error))
        return ErrWriteFailed;
    return Ok;
}

}  // namespace rm
