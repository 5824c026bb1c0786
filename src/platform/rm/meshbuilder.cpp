// Mesh builders: geometry editing, flattening frames, bounding box and normal generation.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include "platform/rm/rm.h"

namespace rm {

// Edits a builder's parallel arrays: vertices with one texture coordinate each and optional
// per-vertex colours, a separate normal list, and faces that index into both. AddFaces and Append
// offset incoming indices by the current sizes, so merged geometry keeps pointing at its own
// vertices and normals. AddFrame walks a frame tree and appends each geometry visual through the
// transforms accumulated from the starting frame. GenerateNormals rebuilds the whole normal list
// from face geometry, joining corners by exact position. Copies share materials and textures with
// the source.
Ref<MeshBuilder> CreateMeshBuilder() { return Ref<MeshBuilder>::Adopt(new MeshBuilder); }

int MeshBuilder::AddVertex(Vector v) {
    vertices.push_back(v);
    // Texture coordinates stay the same length as vertices; colours are extended only once the
    // builder uses them.
    texcoords.push_back({});
    if (!vertex_colors.empty()) vertex_colors.push_back(0xFFFFFFFF);
    return int(vertices.size() - 1);
}

int MeshBuilder::AddNormal(Vector n) {
    normals.push_back(n);
    return int(normals.size() - 1);
}

int MeshBuilder::AddFaces(const std::vector<Vector>& verts, const std::vector<Vector>& norms,
                          const std::vector<uint32_t>& face_data) {
    // Parse everything before changing anything, so bad data leaves the builder as it was.
    const uint32_t vbase = uint32_t(vertices.size()), nbase = uint32_t(normals.size());
    const bool with_normals = !norms.empty();
    std::vector<Face> added;
    size_t i = 0;
    while (i < face_data.size() && face_data[i] != 0) {
        uint32_t n = face_data[i++];
        size_t per = with_normals ? 2 : 1;
        // Fewer than three corners or too little data left is rejected; comparing the remaining
        // size avoids overflowing i.
        if (n < 3 || face_data.size() - i < size_t(n) * per) return ErrBadValue;
        Face f;
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t v = face_data[i++];
            // Indices refer to the verts passed in and are shifted by vbase, where they will land
            // once appended.
            if (v >= verts.size()) return ErrBadValue;
            f.vertices.push_back(vbase + v);
            if (with_normals) {
                uint32_t nn = face_data[i++];
                if (nn >= norms.size()) return ErrBadValue;
                f.normals.push_back(nbase + nn);
            }
        }
        added.push_back(std::move(f));
    }
    // Going through AddVertex keeps texture coordinates and colours aligned with the new vertices.
    for (Vector v : verts) AddVertex(v);
    normals.insert(normals.end(), norms.begin(), norms.end());
    for (auto& f : added) faces.push_back(std::move(f));
    return Ok;
}

// Appends src with every point taken through m (normals through its inverse transpose).
// Room for n more, growing geometrically so that many appends stay linear.
template <class V>
static void Grow(V& v, size_t n) {
    // Reserving at least double the capacity keeps a long run of appends linear overall.
    if (v.capacity() < v.size() + n) v.reserve(std::max(v.size() + n, 2 * v.capacity()));
}

static void Append(MeshBuilder& dst, const MeshBuilder& src, const Matrix& m) {
    const uint32_t vbase = uint32_t(dst.vertices.size()), nbase = uint32_t(dst.normals.size());
    Matrix inv = Inverse(m);
    Grow(dst.vertices, src.vertices.size());
    Grow(dst.texcoords, src.vertices.size());
    Grow(dst.normals, src.normals.size());
    Grow(dst.faces, src.faces.size());
    // The first source with colours gives the existing destination vertices white, so the colour
    // list stays aligned with vertices.
    if (!src.vertex_colors.empty() && dst.vertex_colors.empty())
        dst.vertex_colors.assign(dst.vertices.size(), 0xFFFFFFFF);
    // Vertex transforms use all of m, translation included.
    for (size_t i = 0; i < src.vertices.size(); ++i) {
        dst.vertices.push_back(TransformPoint(src.vertices[i], m));
        dst.texcoords.push_back(i < src.texcoords.size() ? src.texcoords[i] : TexCoord{});
        if (!dst.vertex_colors.empty())
            dst.vertex_colors.push_back(i < src.vertex_colors.size() ? src.vertex_colors[i] : 0xFFFFFFFF);
    }
    // Normals use only the 3x3 part of the inverse, so translation does not affect them.
    for (Vector n : src.normals) {
        // Row-vector inverse transpose: n' = M^-1 * n as a column.
        Vector t{inv.m[0][0] * n.x + inv.m[0][1] * n.y + inv.m[0][2] * n.z,
                 inv.m[1][0] * n.x + inv.m[1][1] * n.y + inv.m[1][2] * n.z,
                 inv.m[2][0] * n.x + inv.m[2][1] * n.y + inv.m[2][2] * n.z};
        // Renormalised, since scaling in m changes the length.
        dst.normals.push_back(Normalize(t));
    }
    for (const Face& f : src.faces) {
        Face g = f;
        // Source indices are shifted past what dst held before, e.g. a source face 0, 1, 2
        // appended after 8 vertices becomes 8, 9, 10.
        for (auto& v : g.vertices) v += vbase;
        for (auto& n : g.normals) n += nbase;
        dst.faces.push_back(std::move(g));
    }
}

static void AppendFrame(MeshBuilder& dst, const Frame& f, const Matrix& m) {
    for (auto& v : f.visuals)
        if (MeshBuilder* g = AsGeometry(v.get())) {
            // A builder found among the frame's own visuals is copied first, because appending
            // grows the arrays it would be reading.
            if (g == &dst) {
                MeshBuilder copy;   // appending to itself would read what it writes
                Append(copy, *g, Identity());
                Append(dst, copy, m);
            } else {
                Append(dst, *g, m);
            }
        }
    // Each child's own matrix is applied before the accumulated one.
    for (auto& c : f.children) AppendFrame(dst, *c, Multiply(c->transform, m));
}

int MeshBuilder::AddFrame(const Frame* frame) {
    if (!frame) return ErrBadValue;
    // The starting frame's own transform is not applied; geometry comes out in its local space.
    AppendFrame(*this, *frame, Identity());
    return Ok;
}

int MeshBuilder::AddMeshBuilder(const MeshBuilder* other, const Matrix& transform) {
    if (!other) return ErrBadValue;
    // Appending a builder to itself goes through a copy for the same reason as in AppendFrame.
    if (other == this) {
        MeshBuilder copy;
        Append(copy, *other, Identity());
        Append(*this, copy, transform);
    } else {
        Append(*this, *other, transform);
    }
    return Ok;
}

static Ref<MeshBuilder> CopyOf(const MeshBuilder& src, ObjectKind kind) {
    auto mb = Ref<MeshBuilder>::Adopt(new MeshBuilder(kind));
    mb->name = src.name;
    mb->app_data = src.app_data;
    mb->vertices = src.vertices;
    mb->texcoords = src.texcoords;
    mb->vertex_colors = src.vertex_colors;
    mb->normals = src.normals;
    // Vector copies of faces copy the references, so the copy's faces point at the same Material
    // and Texture objects.
    mb->faces = src.faces;   // materials and textures are shared, as the faces point at them
    mb->quality = src.quality;
    mb->perspective = src.perspective;
    return mb;
}

Ref<MeshBuilder> MeshBuilder::Clone() const { return CopyOf(*this, kind); }
Ref<MeshBuilder> MeshBuilder::CreateMesh() const { return CopyOf(*this, ObjectKind::Mesh); }

void MeshBuilder::Scale(float sx, float sy, float sz) {
    // A zero factor flattens the vertices but leaves the normals untouched.
    for (auto& v : vertices) v = {v.x * sx, v.y * sy, v.z * sz};
    // Normals scale inversely; a zero factor flattens, where the old normal stays best.
    if (sx != 0 && sy != 0 && sz != 0)
        for (auto& n : normals) n = Normalize({n.x / sx, n.y / sy, n.z / sz});
}

void MeshBuilder::Translate(float dx, float dy, float dz) {
    for (auto& v : vertices) v = v + Vector{dx, dy, dz};
}

Box MeshBuilder::GetBox() const {
    Box b;
    // An empty builder returns a default Box.
    if (vertices.empty()) return b;
    b.min = b.max = vertices[0];
    for (const Vector& v : vertices) {
        b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
        b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
    }
    return b;
}

void MeshBuilder::SetColor(Color c) {
    for (auto& f : faces) f.color = c;
    // Vertex colours are overwritten too, so the whole mesh shows the one colour.
    for (auto& vc : vertex_colors) vc = c;
}

void MeshBuilder::SetColorRGB(float r, float g, float b) { SetColor(CreateColorRGB(r, g, b)); }

void MeshBuilder::SetMaterial(Material* m) {
    // Every face takes a reference to the same material; a null pointer leaves faces without one.
    for (auto& f : faces) f.material = Ref<Material>(m);
}

void MeshBuilder::SetTexture(Texture* t) {
    for (auto& f : faces) f.texture = Ref<Texture>(t);
}

void MeshBuilder::SetTextureCoordinates(size_t vertex, float u, float v) {
    // An index past the vertex list is ignored.
    if (vertex < texcoords.size()) texcoords[vertex] = {u, v};
}

// Newell's method: robust for any planar (or nearly planar) polygon.
static Vector FaceNormal(const MeshBuilder& mb, const Face& f) {
    Vector n;
    // Each edge from a to the next corner b adds its projected area terms; the wrap at the end
    // closes the polygon.
    for (size_t i = 0; i < f.vertices.size(); ++i) {
        Vector a = mb.vertices[f.vertices[i]];
        Vector b = mb.vertices[f.vertices[(i + 1) % f.vertices.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // Clockwise seen from the front, as this left-handed space draws faces, gives the
    // normal pointing at the viewer with the ordinary cross product.
    return Normalize(n);
}

int MeshBuilder::GenerateNormals(float crease, uint32_t flags) {
    const bool use_crease = flags & UseCreaseAngle;
    // The crease angle is clamped to [0, pi]; a crease of pi/2 gives a threshold of 0, so faces
    // more than 90 degrees apart do not smooth together.
    const float cos_crease = std::cos(std::min(std::max(crease, 0.0f), 3.14159265f));
    std::vector<Vector> fn(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) fn[i] = FaceNormal(*this, faces[i]);
    // Corners meet where positions are equal, so split vertices (seams) still smooth.
    using Key = std::tuple<float, float, float>;
    // Positions are keyed by exact float equality; corners that differ by rounding do not meet.
    std::map<Key, std::vector<size_t>> faces_at;
    for (size_t i = 0; i < faces.size(); ++i)
        for (uint32_t v : faces[i].vertices) {
            Vector p = vertices[v];
            auto& list = faces_at[{p.x, p.y, p.z}];
            // Faces are visited in order, so a face's entries in one list are adjacent and this
            // check drops every repeat of it.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    std::vector<Vector> out;
    std::map<Key, uint32_t> index_of;
    for (size_t i = 0; i < faces.size(); ++i) {
        Face& f = faces[i];
        // Any normals the face had are replaced.
        f.normals.assign(f.vertices.size(), 0);
        for (size_t k = 0; k < f.vertices.size(); ++k) {
            Vector p = vertices[f.vertices[k]];
            Vector sum;
            for (size_t j : faces_at[{p.x, p.y, p.z}])
                if (!use_crease || j == i || DotProduct(fn[i], fn[j]) >= cos_crease) sum = sum + fn[j];
            Vector n = Normalize(sum);
            // Opposing face normals can cancel to zero; the face's own normal is used then.
            if (Modulus(n) == 0) n = fn[i];
            // Bit-equal normals share one entry, so flat regions produce a single normal.
            auto [it, fresh] = index_of.try_emplace({n.x, n.y, n.z}, uint32_t(out.size()));
            if (fresh) out.push_back(n);
            f.normals[k] = it->second;
        }
    }
    // The whole list is replaced, and every face was just rewritten, so no face keeps an index
    // into the old list.
    normals = std::move(out);
    return Ok;
}

}  // namespace rm
