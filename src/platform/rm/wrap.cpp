// Wraps: texture coordinates from a projection of the vertices (see rm.h for the maps).
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// The axes are stored as given, without normalizing, and Map normalizes them on every call. ou,
// ov, su and sv are applied last, as (ou + su u, ov + sv v).
Ref<Wrap> CreateWrap(WrapType type, Frame* reference, float ox, float oy, float oz,
                     float dx, float dy, float dz, float ux, float uy, float uz,
                     float ou, float ov, float su, float sv) {
    auto w = Ref<Wrap>::Adopt(new Wrap);
    w->type = type;
    w->reference = Ref<Frame>(reference);
    w->origin = {ox, oy, oz};
    w->z_axis = {dx, dy, dz};
    w->y_axis = {ux, uy, uz};
    w->ou = ou;
    w->ov = ov;
    w->su = su;
    w->sv = sv;
    return w;
}

// x is y × z and y is then recomputed as z × x, giving axes at right angles. Flat example: q = (2,
// 3, 0) with the standard axes gives u 2 and v -3.
TexCoord Wrap::Map(Vector point, Vector normal) const {
    Vector z = Normalize(z_axis);
    Vector x = Normalize(CrossProduct(y_axis, z));
    Vector y = CrossProduct(z, x);   // square to z even when the given y is not
    float u = 0, v = 0;
    if (type == WrapType::Chrome) {
        // The reference frame is the eye: reflect the view ray about the normal.
        Vector view = Normalize(point);
        Vector n = Normalize(normal);
        Vector r = view - n * (2 * DotProduct(view, n));
        // The reflected direction is scaled by half, so a unit r gives u and v within -0.5 to 0.5.
        u = r.x / 2;
        v = -r.y / 2;
    } else {
        Vector q = point - origin;
        float px = DotProduct(q, x), py = DotProduct(q, y), pz = DotProduct(q, z);
        switch (type) {
        case WrapType::Flat:
            u = px;
            v = -py;
            break;
        case WrapType::Cylinder:
            // atan2 of px and pz spans a full turn, mapped to -0.5 to 0.5. A point on the x axis
            // gives 0.25, and a point on the cylinder's axis itself gets 0.
            u = (px == 0 && pz == 0) ? 0 : std::atan2(px, pz) / (2 * kPi);
            v = -py;
            break;
        case WrapType::Sphere: {
            float len = Modulus(q);
            u = (px == 0 && pz == 0) ? 0 : std::atan2(px, pz) / (2 * kPi);
            // v runs from -0.5 at the top (py = len) through 0 at the equator to 0.5 at the
            // bottom. The clamp keeps rounding from pushing the ratio past ±1, which would make
            // acos return NaN.
            v = len > 0 ? std::acos(std::fmax(-1.0f, std::fmin(1.0f, py / len))) / kPi - 0.5f : 0;
            break;
        }
        case WrapType::Chrome: break;
        }
    }
    return {ou + su * u, ov + sv * v};
}

// One normal per vertex: the mean of the corner normals that use it.
static std::vector<Vector> VertexNormals(const MeshBuilder& mb) {
    // Corner normals are summed per vertex, skipping out-of-range indices. A vertex that no face
    // normal reaches is given its own direction from the origin instead.
    std::vector<Vector> n(mb.vertices.size());
    for (const Face& f : mb.faces)
        for (size_t k = 0; k < f.vertices.size() && k < f.normals.size(); ++k)
            if (f.vertices[k] < n.size() && f.normals[k] < mb.normals.size())
                n[f.vertices[k]] = n[f.vertices[k]] + mb.normals[f.normals[k]];
    for (size_t i = 0; i < n.size(); ++i) {
        n[i] = Normalize(n[i]);
        if (Modulus(n[i]) == 0) n[i] = Normalize(mb.vertices[i]);   // no normals: point outwards
    }
    return n;
}

// m takes mesh coordinates to world, and then into the reference frame's space when there is one.
// Only Chrome needs normals, which go through the 3 × 3 part of inv without translation; other
// types pass a zero normal that Map does not use. texcoords get exactly one entry per vertex.
static int ApplyWith(const Wrap& w, const Matrix& to_world, MeshBuilder* mb) {
    if (!mb) return ErrBadValue;
    Matrix m = to_world;
    if (w.reference) m = Multiply(m, Inverse(w.reference->WorldTransform()));
    Matrix inv = Inverse(m);
    std::vector<Vector> normals;
    if (w.type == WrapType::Chrome) normals = VertexNormals(*mb);
    mb->texcoords.resize(mb->vertices.size());
    for (size_t i = 0; i < mb->vertices.size(); ++i) {
        Vector p = TransformPoint(mb->vertices[i], m);
        Vector n;
        if (w.type == WrapType::Chrome) {
            Vector a = normals[i];
            n = {inv.m[0][0] * a.x + inv.m[0][1] * a.y + inv.m[0][2] * a.z,
                 inv.m[1][0] * a.x + inv.m[1][1] * a.y + inv.m[1][2] * a.z,
                 inv.m[2][0] * a.x + inv.m[2][1] * a.y + inv.m[2][2] * a.z};
        }
        mb->texcoords[i] = w.Map(p, n);
    }
    return Ok;
}

// The mesh's own coordinates are treated as world coordinates.
int Wrap::Apply(MeshBuilder* mb) const { return ApplyWith(*this, Identity(), mb); }

int Wrap::ApplyRelative(const Frame* frame, MeshBuilder* mb) const {
    if (!frame) return ErrBadValue;
    return ApplyWith(*this, frame->WorldTransform(), mb);
}

}  // namespace rm
