// Viewport::Render, first half: walks the tree, lights the vertices, clips faces against
// the view volume, projects them and sets up the primitives the band rasterizer draws.
// The tree walk lists the meshes to draw (CollectItems); each is then set up on a worker
// thread into a list of its own (SetUpItem, DrawVisual, DrawFace), and the lists are
// joined in tree order (PlaceItems, PlaceItem) before the bands are drawn (raster_spans.cpp).
#include <algorithm>
#include <cmath>
#include "platform/rm/raster.h"

namespace rm {
namespace {

// A corner in camera space with everything the rasterizer interpolates; colours 0..1.
struct ClipVert {
    float x, y, z, r, g, b, a, fog, u, v, nx, ny, nz;
};
constexpr int kClipFloats = sizeof(ClipVert) / sizeof(float);
static_assert(kClipFloats == 13, "clip vertex is a flat float record");

// A corner on screen.
struct ScreenVert {
    float x, y;
    float a[kBaseAttrs];
    float p[kPhongAttrs];
};

constexpr int kMaxCorners = 32;         // bigger polygons are split into a fan first
constexpr int kClipCapacity = kMaxCorners + 8;
constexpr int kBandRows = 16;
constexpr float kGuard = 3;             // the clip volume reaches this many half-views out

// Remembers the last material and texture looked up: faces of a mesh mostly share them.
struct LookupCache {
    const Material* last_material = nullptr;
    int last_material_index = 0;
    const Texture* last_texture = nullptr;
    int last_texture_index = -1;
};

// One item being set up: the frame's shared state is only read; the worker writes its
// own vertex scratch and the item's primitives.
struct Pass : ViewGeometry {
    const RasterState& s;
    VertexScratch& vs;
    ItemPrims& out;
    LookupCache cache;
};

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float PlaneDistance(const Pass& p, const ClipVert& v, int plane) {
    switch (plane) {
    case 0: return v.z - p.front;
    case 1: return p.back - v.z;
    case 2: return (p.ortho ? p.gx : p.gx * v.z) - v.x;
    case 3: return (p.ortho ? p.gx : p.gx * v.z) + v.x;
    case 4: return (p.ortho ? p.gy : p.gy * v.z) - v.y;
    default: return (p.ortho ? p.gy : p.gy * v.z) + v.y;
    }
}

// The planes of PlaneDistance, written out: this runs for every vertex.
uint8_t Outcode(const Pass& p, Vector c) {
    const float hx = p.ortho ? p.gx : p.gx * c.z, hy = p.ortho ? p.gy : p.gy * c.z;
    const float d[6] = {c.z - p.front, p.back - c.z, hx - c.x, hx + c.x, hy - c.y, hy + c.y};
    // Bits set without branches: which side a vertex falls on is not predictable.
    auto out = [](float dist) { return unsigned(!(dist >= 0)); };
    return uint8_t(out(d[0]) | out(d[1]) << 1 | out(d[2]) << 2 | out(d[3]) << 3 | out(d[4]) << 4 | out(d[5]) << 5);
}

// Sutherland-Hodgman against the planes named in mask; returns the corner count.
int ClipPolygon(const Pass& p, ClipVert* in, int n, ClipVert* scratch, uint8_t mask, ClipVert*& out) {
    ClipVert* src = in;
    ClipVert* dst = scratch;
    for (int plane = 0; plane < 6 && n > 0; ++plane) {
        if (!(mask & (1 << plane))) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const ClipVert& a = src[i];
            const ClipVert& b = src[i + 1 < n ? i + 1 : 0];
            float da = PlaneDistance(p, a, plane), db = PlaneDistance(p, b, plane);
            if (da >= 0) dst[m++] = a;
            if ((da >= 0) != (db >= 0) && m < kClipCapacity) {
                float t = da / (da - db);
                const float* fa = &a.x;
                const float* fb = &b.x;
                float* fo = &dst[m].x;
                for (int j = 0; j < kClipFloats; ++j) fo[j] = Lerp(fa[j], fb[j], t);
                ++m;
            }
            if (m >= kClipCapacity) break;
        }
        std::swap(src, dst);
        n = m;
    }
    out = src;
    return n;
}

ScreenVert Project(const Pass& p, const ClipVert& c, bool perspective_tex) {
    ScreenVert s;
    float w;
    if (p.ortho) {
        w = 1;
        s.x = p.cx + c.x * p.k;
        s.y = p.cy - c.y * p.k;
        s.a[AttrZ] = (c.z - p.front) / (p.back - p.front);
    } else {
        w = 1 / c.z;
        s.x = p.cx + c.x * w * p.k;
        s.y = p.cy - c.y * w * p.k;
        s.a[AttrZ] = (1 - p.front * w) * p.zscale;
    }
    s.a[AttrW] = w;
    s.a[AttrR] = c.r * 255;
    s.a[AttrG] = c.g * 255;
    s.a[AttrB] = c.b * 255;
    s.a[AttrA] = c.a * 255;
    s.a[AttrFog] = c.fog;
    s.a[AttrU] = perspective_tex ? c.u * w : c.u;
    s.a[AttrV] = perspective_tex ? c.v * w : c.v;
    s.p[PhNX] = c.nx, s.p[PhNY] = c.ny, s.p[PhNZ] = c.nz;
    s.p[PhPX] = c.x, s.p[PhPY] = c.y, s.p[PhPZ] = c.z;
    return s;
}

void EmitTriangle(Pass& p, const ScreenVert* v0, const ScreenVert* v1, const ScreenVert* v2,
                  uint8_t flags, int tex, int material, float depth) {
    const RasterState& s = p.s;
    // Front faces run clockwise on screen; the camera-space test already culled, so a
    // sign flip here only comes from a sliver and draws nothing.
    float area = (v1->x - v0->x) * (v2->y - v0->y) - (v2->x - v0->x) * (v1->y - v0->y);
    if (!(area > 1e-9f)) return;
    if (v0->y > v1->y) std::swap(v0, v1);
    if (v1->y > v2->y) std::swap(v1, v2);
    if (v0->y > v1->y) std::swap(v0, v1);
    int row0 = int(std::ceil(v0->y)), row1 = int(std::ceil(v2->y)) - 1;
    row0 = std::max(row0, s.clip_t);
    row1 = std::min(row1, s.clip_b - 1);
    if (row0 > row1) return;
    float xmin = std::min({v0->x, v1->x, v2->x}), xmax = std::max({v0->x, v1->x, v2->x});
    if (std::ceil(xmax) - 1 < float(s.clip_l) || std::ceil(xmin) > float(s.clip_r - 1)) return;

    Prim pr;
    pr.kind = PrimTriangle;
    pr.x[0] = v0->x, pr.x[1] = v1->x, pr.x[2] = v2->x;
    pr.y[0] = v0->y, pr.y[1] = v1->y, pr.y[2] = v2->y;
    pr.row0 = row0, pr.row1 = row1;
    // Gradients from the sorted corners; the signed area must match their order.
    const float dx1 = v1->x - v0->x, dy1 = v1->y - v0->y, dx2 = v2->x - v0->x, dy2 = v2->y - v0->y;
    const float sarea = dx1 * dy2 - dx2 * dy1;
    const float inv = 1 / sarea;
    for (int k = 0; k < kBaseAttrs; ++k) {
        float f0 = v0->a[k], d1 = v1->a[k] - f0, d2 = v2->a[k] - f0;
        pr.a[k][0] = f0;
        pr.a[k][1] = (d1 * dy2 - d2 * dy1) * inv;
        pr.a[k][2] = (d2 * dx1 - d1 * dx2) * inv;
    }
    if (flags & PrimPhong) {
        PhongGrad g;
        for (int k = 0; k < kPhongAttrs; ++k) {
            float f0 = v0->p[k], d1 = v1->p[k] - f0, d2 = v2->p[k] - f0;
            g.a[k][0] = f0;
            g.a[k][1] = (d1 * dy2 - d2 * dy1) * inv;
            g.a[k][2] = (d2 * dx1 - d1 * dx2) * inv;
        }
        pr.phong = int32_t(p.out.phong.size());
        p.out.phong.push_back(g);
    }
    pr.depth = depth;
    pr.tex = int16_t(tex);
    pr.material = uint16_t(material);
    pr.flags = flags;
    if (flags & PrimDeferred) p.out.deferred.push_back(uint32_t(p.out.prims.size()));
    p.out.prims.push_back(pr);
}

void EmitLine(Pass& p, const ScreenVert& a, const ScreenVert& b, uint8_t flags) {
    const RasterState& s = p.s;
    int ra = int(std::floor(a.y + 0.5f)), rb = int(std::floor(b.y + 0.5f));
    int row0 = std::max(std::min(ra, rb), s.clip_t), row1 = std::min(std::max(ra, rb), s.clip_b - 1);
    if (row0 > row1) return;
    Prim pr;
    pr.kind = PrimLine;
    pr.x[0] = a.x, pr.x[1] = b.x, pr.x[2] = 0;
    pr.y[0] = a.y, pr.y[1] = b.y, pr.y[2] = 0;
    for (int k = 0; k < kBaseAttrs; ++k) pr.a[k][0] = a.a[k], pr.a[k][1] = b.a[k], pr.a[k][2] = 0;
    pr.row0 = row0, pr.row1 = row1;
    pr.depth = 0;
    pr.flags = uint8_t(flags & PrimBlend);
    p.out.prims.push_back(pr);
}

void EmitPoint(Pass& p, const ScreenVert& a, uint8_t flags) {
    const RasterState& s = p.s;
    int row = int(std::floor(a.y + 0.5f));
    if (row < s.clip_t || row >= s.clip_b) return;
    Prim pr;
    pr.kind = PrimPoint;
    pr.x[0] = pr.x[1] = pr.x[2] = a.x;
    pr.y[0] = pr.y[1] = pr.y[2] = a.y;
    for (int k = 0; k < kBaseAttrs; ++k) pr.a[k][0] = pr.a[k][1] = pr.a[k][2] = a.a[k];
    pr.row0 = pr.row1 = row;
    pr.depth = 0;
    pr.flags = uint8_t(flags & PrimBlend);
    p.out.prims.push_back(pr);
}

// Materials and textures are registered before the items are set up (the tables must
// not grow while workers read them); the set-up only looks them up.
int RegisterMaterial(RasterState& s, LookupCache& c, const Material* m) {
    if (!m) return 0;
    if (m == c.last_material) return c.last_material_index;
    int found = -1;
    for (size_t i = 0; i < s.material_keys.size(); ++i)
        if (s.material_keys[i] == m) found = int(i) + 1;
    if (found < 0 && s.materials.size() < 65535) {
        MaterialInfo mi;
        mi.emissive = m->emissive;
        mi.specular = m->specular;
        mi.power = m->power;
        mi.has_specular = m->power > 0 && (m->specular.r > 0 || m->specular.g > 0 || m->specular.b > 0);
        s.materials.push_back(mi);
        s.material_keys.push_back(m);
        found = int(s.materials.size()) - 1;
    }
    if (found < 0) found = 0;
    c.last_material = m;
    c.last_material_index = found;
    return found;
}

int MaterialIndex(Pass& p, const Material* m) {
    if (!m) return 0;
    if (m == p.cache.last_material) return p.cache.last_material_index;
    int found = 0;
    for (size_t i = 0; i < p.s.material_keys.size(); ++i)
        if (p.s.material_keys[i] == m) found = int(i) + 1;
    p.cache.last_material = m;
    p.cache.last_material_index = found;
    return found;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool Drawable(const Texture* t) {
    return t && t->width > 0 && t->height > 0 && t->texels.size() >= size_t(t->width) * t->height;
}

// The cache is asked first: only drawable textures are ever remembered in it, and
// nothing changes them while a frame is set up.
int RegisterTexture(RasterState& s, LookupCache& c, Texture* t) {
    if (t && t == c.last_texture) return c.last_texture_index;
    if (!Drawable(t)) return -1;
    int found = -1;
    for (size_t i = 0; i < s.textures.size(); ++i)
        if (s.textures[i].tex.get() == t) found = int(i);
    if (found < 0) {
        if (s.textures.size() >= 32767) return -1;
        s.textures.emplace_back();
        s.textures.back().tex = Ref<Texture>(t);
        found = int(s.textures.size()) - 1;
    }
    TexInfo& ti = s.textures[size_t(found)];
    const size_t size = size_t(t->width) * t->height;
    const bool key = t->decal_transparency;
    const uint32_t key_rgb = t->transparent_color & 0xFFFFFF;
    // Classify again only when the pixels or the key may have changed.
    if (ti.texels != t->texels.data() || ti.size != size || ti.w != t->width || ti.key != key ||
        ti.key_rgb != key_rgb) {
        ti.texels = t->texels.data();
        ti.size = size;
        ti.w = t->width;
        ti.h = t->height;
        ti.wmask = IsPowerOfTwo(ti.w) ? ti.w - 1 : -1;
        ti.hmask = IsPowerOfTwo(ti.h) ? ti.h - 1 : -1;
        ti.key = key;
        ti.key_rgb = key_rgb;
        ti.zero_alpha = ti.partial_alpha = false;
        for (size_t i = 0; i < size; ++i) {
            uint32_t a = ti.texels[i] >> 24;
            if (a == 0 || (key && (ti.texels[i] & 0xFFFFFF) == key_rgb)) ti.zero_alpha = true;
            else if (a != 255) ti.partial_alpha = true;
        }
    }
    ti.own_colours = t->shades == 1;
    ti.used = true;
    c.last_texture = t;
    c.last_texture_index = found;
    return found;
}

int TextureIndex(Pass& p, const Texture* t) {
    if (t && t == p.cache.last_texture) return p.cache.last_texture_index;
    if (!Drawable(t)) return -1;
    int found = -1;
    for (size_t i = 0; i < p.s.textures.size(); ++i)
        if (p.s.textures[i].tex.get() == t) found = int(i);
    p.cache.last_texture = t;
    p.cache.last_texture_index = found;
    return found;
}

inline ColorRGB Shade(const MaterialInfo& m, ColorRGB d, const ColorRGB& dl, const ColorRGB& sl) {
    return {std::min(m.emissive.r + d.r * dl.r + m.specular.r * sl.r, 1.0f),
            std::min(m.emissive.g + d.g * dl.g + m.specular.g * sl.g, 1.0f),
            std::min(m.emissive.b + d.b * dl.b + m.specular.b * sl.b, 1.0f)};
}

// A normal in camera space, worked out the first time a face turned to the camera uses
// it: the normals of faces turned away are never needed.
Vector CamNormal(VertexScratch& vs, const MeshBuilder& g, uint32_t i) {
    if (vs.norm_stamp[i] != vs.lit_stamp) {
        // Through the inverse transpose, so scaled frames still light right.
        const Vector n = g.normals[i];
        const Matrix& inv = vs.norm_to_cam;
        vs.cam_norm[i] = Normalize({n.x * inv.m[0][0] + n.y * inv.m[0][1] + n.z * inv.m[0][2],
                                   n.x * inv.m[1][0] + n.y * inv.m[1][1] + n.z * inv.m[1][2],
                                   n.x * inv.m[2][0] + n.y * inv.m[2][1] + n.z * inv.m[2][2]});
        vs.norm_stamp[i] = vs.lit_stamp;
    }
    return vs.cam_norm[i];
}

void DrawFace(Pass& p, const MeshBuilder& g, const Face& f, const uint32_t* corners, const uint32_t* normals,
              int n, const FrameLook& look) {
    const RasterState& s = p.s;
    VertexScratch& vs = p.vs;
    uint8_t and_code = 0xFF, or_code = 0;
    for (int i = 0; i < n; ++i) {
        and_code &= vs.vcode[corners[i]];
        or_code |= vs.vcode[corners[i]];
    }
    if (and_code) return;

    // Newell normal in camera space: clockwise from the front points at the viewer.
    Vector fn;
    for (int i = 0; i < n; ++i) {
        Vector a = vs.cam_pos[corners[i]], b = vs.cam_pos[corners[i + 1 < n ? i + 1 : 0]];
        fn.x += (a.y - b.y) * (a.z + b.z);
        fn.y += (a.z - b.z) * (a.x + b.x);
        fn.z += (a.x - b.x) * (a.y + b.y);
    }
    Vector p0 = vs.cam_pos[corners[0]];
    if (p.ortho ? fn.z >= 0 : DotProduct(fn, p0) >= 0) return;
    fn = Normalize(fn);
    if (fn.x == 0 && fn.y == 0 && fn.z == 0) return;

    const uint32_t dq = p.quality, mq = g.quality;
    const uint32_t shade = std::min(dq & ShadeMask, mq & ShadeMask);
    const uint32_t fill = std::min(dq & FillMask, mq & FillMask);
    const int tex = (!g.texcoords.empty() && g.texcoords.size() == g.vertices.size())
                        ? TextureIndex(p, f.texture.get()) : -1;
    // A texture of one shade shows its own colours: white corners that no light changes.
    // Lines and points draw no texels, so they keep the face's lit colour.
    const bool own_colours = tex >= 0 && fill == FillSolid && s.textures[size_t(tex)].own_colours;
    const bool lit = (dq & LightMask) == LightOn && (mq & LightMask) == LightOn && !own_colours;

    Color color = look.from_frame ? look.color : f.color;
    if (own_colours) color = (color & 0xFF000000u) | 0xFFFFFF;
    const Material* mat = look.from_frame ? look.material : f.material.get();
    const int mi = lit ? MaterialIndex(p, mat) : 0;
    const MaterialInfo& minfo = s.materials[size_t(mi)];
    const bool vcolors = g.vertex_colors.size() == g.vertices.size() && !own_colours;

    ClipVert poly[kClipCapacity];
    bool translucent = false;
    const bool phong = lit && shade == ShadePhong && fill == FillSolid;
    ColorRGB flat{};
    if (lit && shade == ShadeFlat) {
        Vector centre;
        for (int i = 0; i < n; ++i) centre = centre + vs.cam_pos[corners[i]];
        centre = centre * (1.0f / float(n));
        ColorRGB dl, sl;
        GatherLight(s, minfo, centre, fn, dl, sl);
        flat = Shade(minfo, {GetRed(color), GetGreen(color), GetBlue(color)}, dl, sl);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t vi = corners[i];
        ClipVert& c = poly[i];
        Vector pos = vs.cam_pos[vi];
        c.x = pos.x, c.y = pos.y, c.z = pos.z;
        Color cc = vcolors && !look.from_frame ? g.vertex_colors[vi] : color;
        ColorRGB d{GetRed(cc), GetGreen(cc), GetBlue(cc)};
        c.a = p.blend_on ? GetAlpha(cc) : 1.0f;
        if (c.a < 1) translucent = true;
        Vector nrm = normals ? CamNormal(vs, g, normals[i]) : fn;
        c.nx = nrm.x, c.ny = nrm.y, c.nz = nrm.z;
        if (!lit || phong) {
            c.r = d.r, c.g = d.g, c.b = d.b;
        } else if (shade == ShadeFlat) {
            c.r = flat.r, c.g = flat.g, c.b = flat.b;
        } else {
            ColorRGB dl, sl;
            VertexScratch::LitCache* lc = normals ? &vs.lit_cache[vi] : nullptr;
            if (lc && lc->stamp == vs.lit_stamp && lc->normal == normals[i] && lc->material == mi) {
                dl = lc->diffuse, sl = lc->spec;
            } else {
                GatherLight(s, minfo, pos, nrm, dl, sl);
                if (lc) *lc = {normals[i], uint16_t(mi), vs.lit_stamp, dl, sl};
            }
            ColorRGB r = Shade(minfo, d, dl, sl);
            c.r = r.r, c.g = r.g, c.b = r.b;
        }
        c.fog = vs.vfog[vi];
        if (tex >= 0) c.u = g.texcoords[vi].u, c.v = g.texcoords[vi].v;
        else c.u = c.v = 0;
    }
    if (tex >= 0 && p.blend_on && s.textures[size_t(tex)].partial_alpha) translucent = true;

    uint8_t flags = 0;
    if (g.perspective && !p.ortho) flags |= PrimPerspective;
    if (translucent) flags |= PrimBlend;
    if (phong) flags |= PrimPhong;
    if (tex >= 0) flags |= PrimTextured;
    const bool persp_tex = flags & PrimPerspective;

    if (fill == FillSolid) {
        ClipVert scratch[kClipCapacity];
        ClipVert* out = poly;
        int m = or_code ? ClipPolygon(p, poly, n, scratch, or_code, out) : n;
        if (m < 3) return;
        ScreenVert sv[kClipCapacity];
        for (int i = 0; i < m; ++i) sv[i] = Project(p, out[i], persp_tex);
        for (int i = 1; i + 1 < m; ++i) {
            uint8_t tf = flags;
            float depth = (out[0].z + out[i].z + out[i + 1].z) * (1.0f / 3);
            if (translucent && p.deferred_on) tf |= PrimDeferred;
            EmitTriangle(p, &sv[0], &sv[i], &sv[i + 1], tf, tex, mi, depth);
        }
    } else if (fill == FillWireframe) {
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            ClipVert seg[2] = {poly[i], poly[j]};
            const uint8_t code = uint8_t(vs.vcode[corners[i]] | vs.vcode[corners[j]]);
            if (vs.vcode[corners[i]] & vs.vcode[corners[j]]) continue;
            bool keep = true;
            for (int plane = 0; plane < 6 && keep; ++plane) {
                if (!(code & (1 << plane))) continue;
                float da = PlaneDistance(p, seg[0], plane), db = PlaneDistance(p, seg[1], plane);
                if (da < 0 && db < 0) { keep = false; break; }
                if (da >= 0 && db >= 0) continue;
                float t = da / (da - db);
                ClipVert mid;
                const float* fa = &seg[0].x;
                const float* fb = &seg[1].x;
                float* fo = &mid.x;
                for (int q = 0; q < kClipFloats; ++q) fo[q] = Lerp(fa[q], fb[q], t);
                seg[da < 0 ? 0 : 1] = mid;
            }
            if (keep) EmitLine(p, Project(p, seg[0], false), Project(p, seg[1], false), flags);
        }
    } else {
        for (int i = 0; i < n; ++i)
            if (!vs.vcode[corners[i]]) EmitPoint(p, Project(p, poly[i], false), flags);
    }
}

// The worker's scratch is already sized for the biggest mesh of the frame.
void DrawVisual(Pass& p, const MeshBuilder& g, const Matrix& to_cam, const FrameLook& look) {
    const RasterState& s = p.s;
    VertexScratch& vs = p.vs;
    const size_t nv = g.vertices.size(), nn = g.normals.size();
    if (nv == 0 || g.faces.empty()) return;
    if (++vs.lit_stamp == 0) {
        for (auto& c : vs.lit_cache) c.stamp = 0;
        std::fill(vs.norm_stamp.begin(), vs.norm_stamp.end(), 0u);
        vs.lit_stamp = 1;
    }
    const FogMode fog_mode = s.fog_mode;
    for (size_t i = 0; i < nv; ++i) {
        Vector c = TransformPoint(g.vertices[i], to_cam);
        vs.cam_pos[i] = c;
        vs.vcode[i] = Outcode(p, c);
        float f = 1;
        if (s.fog) {
            float z = std::max(c.z, 0.0f);
            if (fog_mode == FogMode::Linear)
                f = s.fog_end != s.fog_start ? (s.fog_end - z) / (s.fog_end - s.fog_start) : (z < s.fog_end ? 1.0f : 0.0f);
            else if (fog_mode == FogMode::Exponential)
                f = std::exp(-s.fog_density * z);
            else
                f = std::exp(-(s.fog_density * z) * (s.fog_density * z));
            f = std::clamp(f, 0.0f, 1.0f);
        }
        vs.vfog[i] = f;
    }
    vs.norm_to_cam = Inverse(to_cam);   // normals are turned as faces need them (CamNormal)
    uint32_t corners[kMaxCorners], normals[kMaxCorners];
    for (const Face& f : g.faces) {
        const size_t n = f.vertices.size();
        if (n < 3) continue;
        bool ok = true;
        for (uint32_t v : f.vertices) ok = ok && v < nv;
        if (!ok) continue;
        bool with_normals = f.normals.size() == n;
        for (uint32_t v : f.normals) with_normals = with_normals && v < nn;
        if (n <= size_t(kMaxCorners)) {
            DrawFace(p, g, f, f.vertices.data(), with_normals ? f.normals.data() : nullptr, int(n), look);
            continue;
        }
        for (size_t i = 1; i + 1 < n; ++i) {
            const size_t idx[3] = {0, i, i + 1};
            for (int j = 0; j < 3; ++j) {
                corners[j] = f.vertices[idx[j]];
                normals[j] = with_normals ? f.normals[idx[j]] : 0;
            }
            DrawFace(p, g, f, corners, with_normals ? normals : nullptr, 3, look);
        }
    }
}

void CollectLights(RasterState& s, const Frame* f, const Matrix& to_cam, int depth) {
    if (depth > 64) return;
    for (const auto& l : f->lights) {
        LightInfo li;
        li.type = l->type;
        li.r = GetRed(l->color), li.g = GetGreen(l->color), li.b = GetBlue(l->color);
        li.pos = TransformPoint({0, 0, 0}, to_cam);
        li.dir = Normalize(TransformDirection({0, 0, 1}, to_cam));
        li.c = l->constant_attenuation, li.l = l->linear_attenuation, li.q = l->quadratic_attenuation;
        li.range = l->range;
        float u = std::clamp(l->umbra, 0.0f, 3.14159265f), pn = std::clamp(l->penumbra, 0.0f, 3.14159265f);
        li.cos_umbra = std::cos(u);
        li.cos_penumbra = std::cos(std::max(u, pn));
        s.lights.push_back(li);
    }
    for (const auto& c : f->children) CollectLights(s, c.get(), Multiply(c->transform, to_cam), depth + 1);
}

// Lists the meshes to draw in tree order, the order their faces are drawn in.
void CollectItems(RasterState& s, const Frame* f, const Matrix& to_cam, FrameLook look, int depth) {
    if (depth > 64) return;
    if (f->material_mode == MaterialMode::FromFrame) look = {f->color, f->material.get(), true};
    else if (f->material_mode == MaterialMode::FromMesh) look.from_frame = false;
    for (const auto& v : f->visuals) {
        if (const MeshBuilder* g = AsGeometry(v.get())) {
            if (!g->vertices.empty() && !g->faces.empty()) s.items.push_back({g, to_cam, look});
        } else if (v->kind == ObjectKind::Frame) {
            const Frame* inst = static_cast<const Frame*>(v.get());
            CollectItems(s, inst, Multiply(inst->transform, to_cam), look, depth + 1);
        }
    }
    for (const auto& c : f->children) CollectItems(s, c.get(), Multiply(c->transform, to_cam), look, depth + 1);
}

// One job of the parallel listing: which textures and materials an item's faces name.
void ListUses(RasterState& s, int index, int) {
    const DrawItem& item = s.items[size_t(index)];
    ItemPrims& out = s.item_prims[size_t(index)];
    out.texture_count = out.material_count = 0;
    out.more = false;
    auto add = [&out](auto* list, int& count, auto* v) {
        if (!v) return;   // registers nothing
        for (int i = count; i-- > 0;)
            if (list[i] == v) return;
        if (count == ItemPrims::kUses) out.more = true;
        else list[count++] = v;
    };
    const MeshBuilder& g = *item.mesh;
    const bool textured = !g.texcoords.empty() && g.texcoords.size() == g.vertices.size();
    for (const Face& f : g.faces) {
        if (textured) add(out.textures, out.texture_count, f.texture.get());
        add(out.materials, out.material_count, item.look.from_frame ? item.look.material : f.material.get());
        if (out.more) return;
    }
}

// Serial step before the parallel set-up: fills the material and texture tables the
// workers read, and sizes every worker's scratch for the biggest mesh, so that neither
// grows while workers run, whichever worker takes which item.
void PrepareItems(RasterState& s, int workers) {
    LookupCache cache;
    size_t max_vertices = 0, max_normals = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
        const DrawItem& item = s.items[i];
        const MeshBuilder& g = *item.mesh;
        max_vertices = std::max(max_vertices, g.vertices.size());
        max_normals = std::max(max_normals, g.normals.size());
        // Registered in item order, each item's in first-seen order: the tables come
        // out as one walk over every face would leave them.
        const ItemPrims& uses = s.item_prims[i];
        if (!uses.more) {
            for (int k = 0; k < uses.texture_count; ++k) RegisterTexture(s, cache, uses.textures[k]);
            for (int k = 0; k < uses.material_count; ++k) RegisterMaterial(s, cache, uses.materials[k]);
            continue;
        }
        const bool textured = !g.texcoords.empty() && g.texcoords.size() == g.vertices.size();
        for (const Face& f : g.faces) {
            if (textured) RegisterTexture(s, cache, f.texture.get());
            RegisterMaterial(s, cache, item.look.from_frame ? item.look.material : f.material.get());
        }
    }
    if (s.vertex_scratch.size() < size_t(workers)) s.vertex_scratch.resize(size_t(workers));
    for (int w = 0; w < workers; ++w) {
        VertexScratch& vs = s.vertex_scratch[size_t(w)];
        if (vs.cam_pos.size() < max_vertices) {
            vs.cam_pos.resize(max_vertices);
            vs.vfog.resize(max_vertices);
            vs.vcode.resize(max_vertices);
            vs.lit_cache.resize(max_vertices, VertexScratch::LitCache{0, 0, 0, {}, {}});
        }
        if (vs.cam_norm.size() < max_normals) {
            vs.cam_norm.resize(max_normals);
            vs.norm_stamp.resize(max_normals, 0);
        }
    }
}

// One job of the parallel set-up: transform, light, clip and project one item.
void SetUpItem(RasterState& s, int index, int worker) {
    const DrawItem& item = s.items[size_t(index)];
    ItemPrims& out = s.item_prims[size_t(index)];
    out.prims.clear();
    out.phong.clear();
    out.deferred.clear();
    Pass p{s.view, s, s.vertex_scratch[size_t(worker)], out, {}};
    DrawVisual(p, *item.mesh, item.to_cam, item.look);
}

// Joining the items' primitives in item order into the frame's lists: the places are
// worked out here, one item after another; the copying runs on the workers (PlaceItem).
void PlaceItems(RasterState& s) {
    size_t prims = 0, phong = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
        ItemPrims& out = s.item_prims[i];
        out.prim_base = uint32_t(prims);
        out.phong_base = uint32_t(phong);
        for (uint32_t d : out.deferred) s.sorted.push_back(out.prim_base + d);
        prims += out.prims.size();
        phong += out.phong.size();
    }
    // Kept at last frame's length otherwise, so that no frame allocates once sized.
    s.prims.resize(prims);
    s.phong.resize(phong);
}

void PlaceItem(RasterState& s, int index, int) {
    const ItemPrims& out = s.item_prims[size_t(index)];
    Prim* dst = s.prims.data() + out.prim_base;
    std::copy(out.prims.begin(), out.prims.end(), dst);
    if (out.phong.empty()) return;
    for (size_t k = 0; k < out.prims.size(); ++k)
        if (dst[k].phong >= 0) dst[k].phong += int32_t(out.phong_base);
    std::copy(out.phong.begin(), out.phong.end(), s.phong.data() + out.phong_base);
}

void BinPrim(RasterState& s, uint32_t index) {
    const Prim& pr = s.prims[index];
    int b0 = (pr.row0 - s.clip_t) / kBandRows, b1 = (pr.row1 - s.clip_t) / kBandRows;
    for (int b = b0; b <= b1; ++b) s.bands[size_t(b)].prims.push_back(index);
}

}  // namespace

void GatherLight(const RasterState& s, const MaterialInfo& m, Vector pos, Vector n, ColorRGB& d, ColorRGB& sp) {
    d = {0, 0, 0};
    sp = {0, 0, 0};
    // The view direction only matters for highlights; worked out on first need.
    Vector view;
    bool have_view = false;
    for (const LightInfo& l : s.lights) {
        if (l.type == LightType::Ambient) {
            d.r += l.r, d.g += l.g, d.b += l.b;
            continue;
        }
        Vector to_light;
        float intensity = 1;
        if (l.type == LightType::Directional) {
            to_light = -l.dir;
        } else {
            Vector delta = l.pos - pos;
            float dist = Modulus(delta);
            if (dist <= 0) continue;
            if (dist > l.range) continue;
            to_light = delta * (1 / dist);
            // A parallel point light keeps its direction but does not fade with distance.
            if (l.type != LightType::ParallelPoint) {
                float att = l.c + l.l * dist + l.q * dist * dist;
                intensity = att > 0 ? 1 / att : 1;
            }
            if (l.type == LightType::Spot) {
                float cos_a = -DotProduct(to_light, l.dir);
                if (cos_a <= l.cos_penumbra) continue;
                if (cos_a < l.cos_umbra)
                    intensity *= (cos_a - l.cos_penumbra) / (l.cos_umbra - l.cos_penumbra);
            }
        }
        float ndl = DotProduct(n, to_light);
        if (ndl <= 0) continue;
        float k = ndl * intensity;
        d.r += l.r * k, d.g += l.g * k, d.b += l.b * k;
        if (m.has_specular) {
            if (!have_view) {
                view = s.orthographic ? Vector{0, 0, -1} : Normalize(-pos);
                have_view = true;
            }
            Vector h = Normalize(to_light + view);
            float nh = DotProduct(n, h);
            if (nh > 0) {
                float sk = std::pow(nh, m.power) * intensity;
                sp.r += l.r * sk, sp.g += l.g * sk, sp.b += l.b * sk;
            }
        }
    }
}

int Viewport::Render(Frame* scene) {
    if (!device || !device->target || !camera || !scene) return ErrBadValue;
    if (!(front > 0) || !(back > front) || !(field > 0)) return ErrBadValue;
    Device& dev = *device;
    RasterState& s = EnsureRaster(dev);
    s.clip_l = std::max(x, 0);
    s.clip_t = std::max(y, 0);
    s.clip_r = std::min(x + width, s.width);
    s.clip_b = std::min(y + height, s.height);
    if (s.clip_l >= s.clip_r || s.clip_t >= s.clip_b) return Ok;
    // A pending clear reaching beyond the bands' rows cannot be left to them.
    if (s.clear.t < s.clip_t || s.clear.b > s.clip_b) FlushClear(s, dev.threads);

    s.sorted.clear();
    s.lights.clear();
    s.materials.clear();
    s.materials.push_back(MaterialInfo{});
    s.material_keys.clear();
    for (auto& t : s.textures) t.used = false;
    s.texture_quality = dev.texture_quality;
    s.orthographic = projection == Projection::Orthographic;
    const SceneSettings& ss = scene->GetScene()->scene;
    s.fog = ss.fog_enable;
    s.fog_mode = ss.fog_mode;
    s.fog_start = ss.fog_start, s.fog_end = ss.fog_end, s.fog_density = ss.fog_density;
    s.fog_r = float((ss.fog_color >> 16) & 0xFF);
    s.fog_g = float((ss.fog_color >> 8) & 0xFF);
    s.fog_b = float(ss.fog_color & 0xFF);

    ViewGeometry& v = s.view;
    v.k = float(width) / 2 / field;
    v.cx = float(x) + float(width) / 2;
    v.cy = float(y) + float(height) / 2;
    v.front = front, v.back = back, v.zscale = back / (back - front);
    v.gx = kGuard * field;
    v.gy = kGuard * field * float(height) / float(width);
    v.ortho = s.orthographic;
    v.blend_on = (dev.render_mode & RenderBlendedTransparency) != 0;
    v.deferred_on = v.blend_on && (dev.render_mode & RenderSortedTransparency) != 0;
    v.quality = dev.quality;

    // Geometry: list the meshes, set them up on the worker threads, join the results.
    const Matrix to_cam = Inverse(camera->WorldTransform());
    const Matrix scene_to_cam = Multiply(scene->WorldTransform(), to_cam);
    CollectLights(s, scene, scene_to_cam, 0);
    s.items.clear();
    CollectItems(s, scene, scene_to_cam, FrameLook{0xFFFFFFFF, nullptr, false}, 0);
    if (s.item_prims.size() < s.items.size()) s.item_prims.resize(s.items.size());
    RunParallel(s, dev.threads, ListUses, int(s.items.size()));
    PrepareItems(s, std::max(RasterThreads(dev.threads), int(s.workers.size()) + 1));
    RunParallel(s, dev.threads, SetUpItem, int(s.items.size()));
    PlaceItems(s);
    RunParallel(s, dev.threads, PlaceItem, int(s.items.size()));

    // Translucent faces last, farthest first; equal depths keep their order.
    std::sort(s.sorted.begin(), s.sorted.end(), [&](uint32_t a, uint32_t b) {
        float da = s.prims[a].depth, db = s.prims[b].depth;
        return da != db ? da > db : a < b;
    });
    const int nb = (s.clip_b - s.clip_t + kBandRows - 1) / kBandRows;
    if (int(s.bands.size()) < nb) s.bands.resize(size_t(nb));
    for (int b = 0; b < nb; ++b) {
        Band& band = s.bands[size_t(b)];
        band.y0 = s.clip_t + b * kBandRows;
        band.y1 = std::min(band.y0 + kBandRows, s.clip_b);
        band.prims.clear();
        // Room for every primitive, so objects moving across the picture never make a
        // band grow while a scene plays.
        band.prims.reserve(s.prims.size());
    }
    for (uint32_t i = 0; i < s.prims.size(); ++i)
        if (!(s.prims[i].flags & PrimDeferred)) BinPrim(s, i);
    for (uint32_t i : s.sorted) BinPrim(s, i);
    RunParallel(s, dev.threads, RasterizeBand, nb);
    s.clear.pending = false;

    // Textures no face used this time are let go.
    s.textures.erase(std::remove_if(s.textures.begin(), s.textures.end(), [](const TexInfo& t) { return !t.used; }),
                     s.textures.end());
    MarkDirty(s, s.clip_l, s.clip_t, s.clip_r, s.clip_b);
    return Ok;
}

}  // namespace rm
