// Viewport geometry (projection both ways), the device record and ray picking.
#include <algorithm>
#include <cmath>
#include "platform/rm/rm.h"

namespace rm {

// The device holds a reference to the target and copies its width and height as they are at this
// call. A null target returns ErrBadValue and leaves out as it was.
int CreateDeviceFromSurface(dd::Surface* target, Ref<Device>& out) {
    if (!target) return ErrBadValue;
    auto d = Ref<Device>::Adopt(new Device);
    d->target = Ref<dd::Surface>(target);
    d->width = target->width;
    d->height = target->height;
    out = d;
    return Ok;
}

// Only the camera and the size are checked, so a null device is stored as is. out is set only on
// success.
int CreateViewport(Device* device, Frame* camera, int x, int y, int width, int height,
                   Ref<Viewport>& out) {
    if (!camera || width <= 0 || height <= 0) return ErrBadValue;
    auto v = Ref<Viewport>::Adopt(new Viewport);
    v->device = Ref<Device>(device);
    v->camera = Ref<Frame>(camera);
    v->x = x;
    v->y = y;
    v->width = width;
    v->height = height;
    out = v;
    return Ok;
}

// Pixels per unit of the plane at distance 1 (perspective) or of any plane (orthographic).
static float PixelScale(const Viewport& v) { return float(v.width) / 2 / v.field; }

// Camera space comes from the inverse of the camera's world transform. With width 200 and field 1,
// k is 100. A camera-space point (1, 0, 2) in perspective then has w 0.5 and lands 50 pixels right
// of the centre. Screen y grows downwards, hence the minus.
Vector4 Viewport::Transform(Vector world) const {
    Vector c = camera ? TransformPoint(world, Inverse(camera->WorldTransform())) : world;
    const float k = PixelScale(*this), cx = x + width / 2.0f, cy = y + height / 2.0f;
    Vector4 r;
    if (projection == Projection::Perspective) {
        // A point at camera z 0 gets w 0, so it falls on the centre rather than dividing by zero.
        float w = c.z != 0 ? 1 / c.z : 0;
        r.x = cx + c.x * w * k;
        r.y = cy - c.y * w * k;
        // Depth runs from 0 at the front plane to 1 at the back. With front 1 and back 100, z 1
        // gives 0 and z 100 gives (1 - 0.01) * 100 / 99 = 1.
        r.z = back != front && c.z != 0 ? (1 - front / c.z) * back / (back - front) : 0;
        r.w = w;
    } else {
        r.x = cx + c.x * k;
        r.y = cy - c.y * k;
        r.z = back != front ? (c.z - front) / (back - front) : 0;
        r.w = 1;
    }
    return r;
}

// Undoes Transform. The perspective depth formula solved for z gives front / (1 - sz (back -
// front) / back), and x and y are multiplied back by that z. The result is taken to world space
// through the camera.
Vector Viewport::InverseTransform(float sx, float sy, float sz) const {
    const float k = PixelScale(*this), cx = x + width / 2.0f, cy = y + height / 2.0f;
    Vector c;
    if (projection == Projection::Perspective) {
        float denom = 1 - sz * (back - front) / back;
        // An sz of back / (back - front) makes the denominator zero, and such depths fall back to
        // the back plane.
        c.z = denom != 0 ? front / denom : back;
        c.x = (sx - cx) / k * c.z;
        c.y = -(sy - cy) / k * c.z;
    } else {
        c.z = front + sz * (back - front);
        c.x = (sx - cx) / k;
        c.y = -(sy - cy) / k;
    }
    return camera ? TransformPoint(c, camera->WorldTransform()) : c;
}

// In perspective the ray starts at the camera's position and passes through the pixel's point on
// the front plane (sz 0). Orthographic rays start on the front plane and run to the back plane (sz
// 1), so they are all parallel.
std::vector<PickHit> Viewport::Pick(int sx, int sy) const {
    if (!camera) return {};
    Vector p0 = InverseTransform(float(sx), float(sy), 0);
    Ray ray;
    if (projection == Projection::Perspective) {
        ray.origin = camera->GetPosition(nullptr);
        ray.direction = p0 - ray.origin;
    } else {
        ray.origin = p0;
        ray.direction = InverseTransform(float(sx), float(sy), 1) - p0;
    }
    // Only what lies between the clipping planes can be seen, so only that can be picked.
    std::vector<PickHit> hits = RayPick(camera->GetScene(), nullptr, ray);
    // Hits keep RayPick's nearest-first order. Each hit's world position is taken to camera space
    // and kept only when its z lies between front and back, inclusive.
    Matrix to_camera = Inverse(camera->WorldTransform());
    std::vector<PickHit> seen;
    for (auto& h : hits) {
        float z = TransformPoint(h.position, to_camera).z;
        if (z >= front && z <= back) seen.push_back(h);
    }
    return seen;
}

// ---- ray picking ---------------------------------------------------------------------------

// Ray parameter of the hit with triangle (a, b, c), both sides; false when missed.
static bool HitTriangle(Vector o, Vector d, Vector a, Vector b, Vector c, float& t) {
    // Möller–Trumbore: u and v are barycentric coordinates that must fall inside the triangle. A
    // det near zero means the ray runs parallel to the plane. Because the sign of det is kept,
    // either winding is hit.
    Vector e1 = b - a, e2 = c - a;
    Vector p = CrossProduct(d, e2);
    float det = DotProduct(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1 / det;
    Vector s = o - a;
    float u = DotProduct(s, p) * inv;
    if (u < 0 || u > 1) return false;
    Vector q = CrossProduct(s, e1);
    float v = DotProduct(d, q) * inv;
    if (v < 0 || u + v > 1) return false;
    t = DotProduct(e2, q) * inv;
    return t > 0;
}

// path holds the frames from the root down to f: pushed here and popped at the end, so each hit
// copies the chain that leads to it. Each polygon is fanned from its first corner and keeps its
// nearest triangle, which gives at most one hit per face. distance scales t by the direction's
// length because the direction need not be unit.
static void PickFrame(Frame* f, const Matrix& world, const Ray& ray, float dir_len,
                      std::vector<Ref<Frame>>& path, std::vector<PickHit>& hits) {
    path.push_back(Ref<Frame>(f));
    // The ray in the frame's own space has the same parameter t along it.
    Matrix inv = Inverse(world);
    Vector o = TransformPoint(ray.origin, inv), d = TransformDirection(ray.direction, inv);
    for (auto& vis : f->visuals) {
        MeshBuilder* g = AsGeometry(vis.get());
        if (!g) continue;
        for (size_t fi = 0; fi < g->faces.size(); ++fi) {
            const Face& face = g->faces[fi];
            float best = -1;
            for (size_t k = 1; k + 1 < face.vertices.size(); ++k) {
                uint32_t i0 = face.vertices[0], i1 = face.vertices[k], i2 = face.vertices[k + 1];
                if (i0 >= g->vertices.size() || i1 >= g->vertices.size() || i2 >= g->vertices.size()) continue;
                float t;
                if (HitTriangle(o, d, g->vertices[i0], g->vertices[i1], g->vertices[i2], t) &&
                    (best < 0 || t < best))
                    best = t;
            }
            if (best < 0) continue;
            PickHit h;
            h.visual = vis;
            h.face = uint32_t(fi);
            h.path = path;
            h.distance = best * dir_len;
            h.position = ray.origin + ray.direction * best;
            hits.push_back(std::move(h));
        }
    }
    for (auto& c : f->children) PickFrame(c.get(), Multiply(c->transform, world), ray, dir_len, path, hits);
    path.pop_back();
}

// With ref, the ray is given in ref's space and is taken to world space first. A zero-length
// direction finds nothing. The stable sort keeps traversal order among hits at equal distances.
std::vector<PickHit> RayPick(Frame* root, const Frame* ref, const Ray& given) {
    std::vector<PickHit> hits;
    if (!root) return hits;
    Ray ray = given;
    if (ref) {
        Matrix m = ref->WorldTransform();
        ray.origin = TransformPoint(given.origin, m);
        ray.direction = TransformDirection(given.direction, m);
    }
    float len = Modulus(ray.direction);
    if (len == 0) return hits;
    std::vector<Ref<Frame>> path;
    PickFrame(root, root->WorldTransform(), ray, len, path, hits);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace rm
