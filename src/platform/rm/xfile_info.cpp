// Summaries of a read X file: the flattened bounding box and the xinfo JSON report.
#include "platform/rm/xfile.h"

#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rm::x {
namespace {

using Mat = std::array<float, 16>;

// Row vectors: a child's world matrix is its own matrix followed by its parent's.
Mat Mul(const Mat& a, const Mat& b) {
    // Row-major product a × b.
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

// A vertex is a row vector times w: rows 0 to 2 scale and turn, and entries 12 to 14 translate.
// With translation (5, 0, 0), the vertex (1, 2, 3) becomes (6, 2, 3). The first vertex seeds lo
// and hi, so the box need not contain the origin.
void Grow(const Frame& f, const Mat& parent, bool& any, Vec3& lo, Vec3& hi) {
    Mat w = Mul(f.matrix, parent);
    for (const Mesh& m : f.meshes)
        for (const Vec3& v : m.vertices) {
            float x = v.x * w[0] + v.y * w[4] + v.z * w[8] + w[12];
            float y = v.x * w[1] + v.y * w[5] + v.z * w[9] + w[13];
            float z = v.x * w[2] + v.y * w[6] + v.z * w[10] + w[14];
            if (!any) {
                lo = hi = {x, y, z};
                any = true;
            }
            lo = {std::fmin(lo.x, x), std::fmin(lo.y, y), std::fmin(lo.z, z)};
            hi = {std::fmax(hi.x, x), std::fmax(hi.y, y), std::fmax(hi.z, z)};
        }
    for (const Frame& c : f.children) Grow(c, w, any, lo, hi);
}

void Str(std::string& o, std::string_view s) { plat::JsonString(o, s); }
void Num(std::string& o, float v) { plat::JsonNumber(o, v); }
void Nums(std::string& o, std::initializer_list<float> v) { plat::JsonNumbers(o, v); }

// Lists the names of every frame below the root, in depth-first order, as one flat list. first is
// shared across the recursion so commas fall only between items.
void Frames(const Frame& f, std::string& o, bool& first) {
    for (const Frame& c : f.children) {
        if (!first) o += ',';
        first = false;
        Str(o, c.name);
        Frames(c, o, first);
    }
}

// Writes one object per mesh, tagged with the name of the frame that holds it, so top-level meshes
// carry the root's name.
void Meshes(const Frame& f, std::string& o, bool& first) {
    for (const Mesh& m : f.meshes) {
        if (!first) o += ',';
        first = false;
        o += "{\"name\":";
        Str(o, m.name);
        o += ",\"frame\":";
        Str(o, f.name);
        o += ",\"vertices\":" + std::to_string(m.vertices.size());
        o += ",\"faces\":" + std::to_string(m.faces.size());
        o += ",\"materials\":" + std::to_string(m.materials.size()) + "}";
    }
    for (const Frame& c : f.children) Meshes(c, o, first);
}

// Writes one object per material list entry, not per definition, so a material used twice appears
// twice. Every entry is used as an index into doc.materials, as Parse leaves them once references
// are resolved.
void Materials(const Document& doc, const Frame& f, std::string& o, bool& first) {
    for (const Mesh& m : f.meshes)
        for (uint32_t entry : m.materials) {
            const Material& mat = doc.materials[entry];
            if (!first) o += ',';
            first = false;
            o += "{\"name\":";
            Str(o, mat.name);
            o += ",\"color\":";
            Nums(o, {mat.face.r, mat.face.g, mat.face.b, mat.face.a});
            o += ",\"power\":";
            Num(o, mat.power);
            o += ",\"specular\":";
            Nums(o, {mat.specular.x, mat.specular.y, mat.specular.z});
            o += ",\"emissive\":";
            Nums(o, {mat.emissive.x, mat.emissive.y, mat.emissive.z});
            o += ",\"textures\":[";
            for (size_t i = 0; i < mat.textures.size(); ++i) {
                if (i) o += ',';
                Str(o, mat.textures[i]);
            }
            o += "]}";
        }
    for (const Frame& c : f.children) Materials(doc, c, o, first);
}

}  // namespace

// min and max are zeroed first, so both read as zero when false is returned. The root's own matrix
// is applied as well.
bool BoundingBox(const Document& doc, Vec3& min, Vec3& max) {
    bool any = false;
    min = max = {};
    Grow(doc.root, Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, any, min, max);
    return any;
}

// first is reset before each array. The bounding box is null for a document without vertices, and
// the texture list keeps duplicates in material list order. The report ends with a newline.
std::string XInfoJson(const Document& doc, const std::string& file) {
    std::string o = "{\"file\":";
    Str(o, file);
    o += ",\"format\":";
    o += doc.format == Format::Binary ? "\"binary\"" : "\"text\"";
    o += ",\"compressed\":";
    o += doc.compressed ? "true" : "false";
    o += ",\"float_bits\":" + std::to_string(doc.float_bits);
    bool first = true;
    o += ",\"frames\":[";
    Frames(doc.root, o, first);
    o += "],\"meshes\":[";
    first = true;
    Meshes(doc.root, o, first);
    o += "],\"bounding_box\":";
    Vec3 lo, hi;
    if (BoundingBox(doc, lo, hi)) {
        o += "{\"min\":";
        Nums(o, {lo.x, lo.y, lo.z});
        o += ",\"max\":";
        Nums(o, {hi.x, hi.y, hi.z});
        o += '}';
    } else {
        o += "null";
    }
    o += ",\"materials\":[";
    first = true;
    Materials(doc, doc.root, o, first);
    o += "],\"textures\":[";
    first = true;
    for (const std::string& t : TextureNames(doc)) {
        if (!first) o += ',';
        first = false;
        Str(o, t);
    }
    o += "]}\n";
    return o;
}

}  // namespace rm::x
