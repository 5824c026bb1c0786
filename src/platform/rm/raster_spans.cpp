// Viewport::Render, second half: draws the set-up primitives of one band of rows.
// Every value a pixel gets is computed from the primitive and the pixel's own row and
// column, never carried over from another band, so any split into bands (and threads)
// gives the same picture.
#include <algorithm>
#include <cmath>
#include "platform/rm/raster.h"

namespace rm {
namespace {

inline int WrapCoord(int i, int n, int mask) {
    if (mask >= 0) return i & mask;
    int r = i % n;
    return r < 0 ? r + n : r;
}

// Texture coordinates far outside any sensible range (or NaN) fall back to 0, so the
// integer conversions below stay defined.
inline float SafeCoord(float f) { return (f > -1e8f && f < 1e8f) ? f : 0.0f; }

inline int FloorToInt(float f) {
    int i = int(f);
    return f < float(i) ? i - 1 : i;
}

inline uint32_t Texel(const TexInfo& t, int x, int y) {
    uint32_t c = t.texels[size_t(y) * size_t(t.w) + size_t(x)];
    if (t.key && (c & 0xFFFFFF) == t.key_rgb) c = 0;
    return c;
}

inline uint32_t FetchNearest(const TexInfo& t, float u, float v) {
    int x = WrapCoord(FloorToInt(SafeCoord(u * float(t.w))), t.w, t.wmask);
    int y = WrapCoord(FloorToInt(SafeCoord(v * float(t.h))), t.h, t.hmask);
    return Texel(t, x, y);
}

inline uint32_t LerpPacked(uint32_t a, uint32_t b, uint32_t w) {
    // Two channels at a time, 8-bit weight.
    uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8 & 0xFF00FF;
    uint32_t ag = (((a >> 8) & 0xFF00FF) * (256 - w) + ((b >> 8) & 0xFF00FF) * w) & 0xFF00FF00;
    return rb | ag;
}

inline uint32_t FetchLinear(const TexInfo& t, float u, float v) {
    float fu = SafeCoord(u * float(t.w)) - 0.5f, fv = SafeCoord(v * float(t.h)) - 0.5f;
    int x0 = FloorToInt(fu), y0 = FloorToInt(fv);
    uint32_t wx = uint32_t((fu - float(x0)) * 256), wy = uint32_t((fv - float(y0)) * 256);
    wx = std::min(wx, 255u), wy = std::min(wy, 255u);
    int xa = WrapCoord(x0, t.w, t.wmask), xb = WrapCoord(x0 + 1, t.w, t.wmask);
    int ya = WrapCoord(y0, t.h, t.hmask), yb = WrapCoord(y0 + 1, t.h, t.hmask);
    uint32_t c00 = Texel(t, xa, ya), c10 = Texel(t, xb, ya), c01 = Texel(t, xa, yb), c11 = Texel(t, xb, yb);
    if (t.zero_alpha) {
        // The texel the sample falls in decides whether anything is drawn; keyed
        // neighbours lend no colour, so edges do not bleed the key colour in.
        uint32_t nearest = wy < 128 ? (wx < 128 ? c00 : c10) : (wx < 128 ? c01 : c11);
        if ((nearest >> 24) == 0) return 0;
        const uint32_t c[4] = {c00, c10, c01, c11};
        const uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
        uint32_t sum = 0, r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < 4; ++i) {
            a += (c[i] >> 24) * w[i];
            if ((c[i] >> 24) == 0) continue;
            sum += w[i];
            r += ((c[i] >> 16) & 0xFF) * w[i];
            g += ((c[i] >> 8) & 0xFF) * w[i];
            b += (c[i] & 0xFF) * w[i];
        }
        if (sum == 0) return 0;
        a = std::max<uint32_t>(a >> 16, 1);
        return a << 24 | (r / sum) << 16 | (g / sum) << 8 | (b / sum);
    }
    return LerpPacked(LerpPacked(c00, c10, wx), LerpPacked(c01, c11, wx), wy);
}

// One rule for every kind of primitive: a pixel is drawn only nearer than what is there,
// so a line or a point at a face's own depth loses to the face, as a second face would.
inline bool Nearer(float z, float stored) { return z < stored; }

inline uint32_t Pack(float r, float g, float b) {
    int ir = int(std::clamp(r, 0.0f, 255.0f) + 0.5f);
    int ig = int(std::clamp(g, 0.0f, 255.0f) + 0.5f);
    int ib = int(std::clamp(b, 0.0f, 255.0f) + 0.5f);
    return uint32_t(ir << 16 | ig << 8 | ib);
}

inline uint32_t BlendOver(uint32_t dst, float r, float g, float b, float a) {
    a = std::clamp(a * (1.0f / 255), 0.0f, 1.0f);
    float dr = float((dst >> 16) & 0xFF), dg = float((dst >> 8) & 0xFF), db = float(dst & 0xFF);
    return Pack(dr + (r - dr) * a, dg + (g - dg) * a, db + (b - db) * a);
}

using SpanFn = void (*)(RasterState&, const Prim&, int y, int xs, int xe);

template <int Tex, bool Persp, bool Blend, bool Phong>
void TriSpan(RasterState& s, const Prim& pr, int y, int xs, int xe) {
    const float fx = float(xs) - pr.x[0], fy = float(y) - pr.y[0];
    auto at = [&](int k) { return pr.a[k][0] + pr.a[k][1] * fx + pr.a[k][2] * fy; };
    float z = at(AttrZ), w = at(AttrW), r = at(AttrR), g = at(AttrG), b = at(AttrB), a = at(AttrA);
    float fog = at(AttrFog), u = at(AttrU), v = at(AttrV);
    const float dz = pr.a[AttrZ][1], dw = pr.a[AttrW][1], dr = pr.a[AttrR][1], dg = pr.a[AttrG][1],
                db = pr.a[AttrB][1], da = pr.a[AttrA][1], dfog = pr.a[AttrFog][1], du = pr.a[AttrU][1],
                dv = pr.a[AttrV][1];
    float ph[kPhongAttrs] = {}, dph[kPhongAttrs] = {};
    if constexpr (Phong) {
        const PhongGrad& pg = s.phong[size_t(pr.phong)];
        for (int k = 0; k < kPhongAttrs; ++k) {
            ph[k] = pg.a[k][0] + pg.a[k][1] * fx + pg.a[k][2] * fy;
            dph[k] = pg.a[k][1];
        }
    }
    const TexInfo* ti = Tex ? &s.textures[size_t(pr.tex)] : nullptr;
    const MaterialInfo& mat = s.materials[pr.material];
    const bool fogged = s.fog;
    const float fr = s.fog_r, fg = s.fog_g, fb = s.fog_b;
    uint32_t* cp = s.color.data() + size_t(y) * size_t(s.width);
    float* zp = s.depth.data() + size_t(y) * size_t(s.width);
    for (int x = xs; x < xe; ++x) {
        const float pz = z, pw = w, pr_ = r, pg_ = g, pb = b, pa = a, pf = fog, pu = u, pv = v;
        z += dz, w += dw, r += dr, g += dg, b += db, a += da, fog += dfog, u += du, v += dv;
        float pn[kPhongAttrs];
        if constexpr (Phong)
            for (int k = 0; k < kPhongAttrs; ++k) pn[k] = ph[k], ph[k] += dph[k];
        if (!Nearer(pz, zp[x])) continue;
        float cr = pr_, cg = pg_, cb = pb, ca = pa;
        if constexpr (Phong) {
            ColorRGB dl, sl;
            GatherLight(s, mat, {pn[PhPX], pn[PhPY], pn[PhPZ]}, Normalize({pn[PhNX], pn[PhNY], pn[PhNZ]}), dl, sl);
            cr = mat.emissive.r * 255 + cr * dl.r + mat.specular.r * sl.r * 255;
            cg = mat.emissive.g * 255 + cg * dl.g + mat.specular.g * sl.g * 255;
            cb = mat.emissive.b * 255 + cb * dl.b + mat.specular.b * sl.b * 255;
            cr = std::min(cr, 255.0f), cg = std::min(cg, 255.0f), cb = std::min(cb, 255.0f);
        }
        if constexpr (Tex != 0) {
            float tu = pu, tv = pv;
            if constexpr (Persp) {
                float iw = 1 / pw;
                tu *= iw, tv *= iw;
            }
            uint32_t t = Tex == 1 ? FetchNearest(*ti, tu, tv) : FetchLinear(*ti, tu, tv);
            uint32_t ta = t >> 24;
            if (ta == 0) continue;
            const float k = 1.0f / 255;
            cr *= float((t >> 16) & 0xFF) * k;
            cg *= float((t >> 8) & 0xFF) * k;
            cb *= float(t & 0xFF) * k;
            if constexpr (Blend) ca *= float(ta) * k;
        }
        if (fogged) {
            cr = fr + (cr - fr) * pf;
            cg = fg + (cg - fg) * pf;
            cb = fb + (cb - fb) * pf;
        }
        if constexpr (Blend) {
            cp[x] = BlendOver(cp[x], cr, cg, cb, ca);
        } else {
            cp[x] = Pack(cr, cg, cb);
            zp[x] = pz;
        }
    }
}

template <int Tex, bool Persp, bool Blend, bool Phong>
constexpr SpanFn Pick() { return &TriSpan<Tex, Persp, Blend, Phong>; }

// Indexed by texture mode (none, nearest, linear) * 8 + perspective * 4 + blend * 2 + phong.
const SpanFn kSpans[24] = {
    Pick<0, false, false, false>(), Pick<0, false, false, true>(), Pick<0, false, true, false>(), Pick<0, false, true, true>(),
    Pick<0, true, false, false>(), Pick<0, true, false, true>(), Pick<0, true, true, false>(), Pick<0, true, true, true>(),
    Pick<1, false, false, false>(), Pick<1, false, false, true>(), Pick<1, false, true, false>(), Pick<1, false, true, true>(),
    Pick<1, true, false, false>(), Pick<1, true, false, true>(), Pick<1, true, true, false>(), Pick<1, true, true, true>(),
    Pick<2, false, false, false>(), Pick<2, false, false, true>(), Pick<2, false, true, false>(), Pick<2, false, true, true>(),
    Pick<2, true, false, false>(), Pick<2, true, false, true>(), Pick<2, true, true, false>(), Pick<2, true, true, true>(),
};

void DrawTriangle(RasterState& s, const Prim& pr, int r0, int r1) {
    int tex = (pr.flags & PrimTextured) ? 1 + s.texture_quality : 0;
    SpanFn fn = kSpans[tex * 8 + ((pr.flags & PrimPerspective) ? 4 : 0) + ((pr.flags & PrimBlend) ? 2 : 0) +
                       ((pr.flags & PrimPhong) ? 1 : 0)];
    const float x0 = pr.x[0], y0 = pr.y[0], x1 = pr.x[1], y1 = pr.y[1], x2 = pr.x[2], y2 = pr.y[2];
    // Each edge is walked from its upper end, the same way in both triangles that share it,
    // so neighbours meet without gaps or double-drawn pixels.
    const float slope_long = (x2 - x0) / (y2 - y0);
    const float slope_a = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0;
    const float slope_b = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0;
    const bool long_left = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) > 0;
    for (int y = r0; y <= r1; ++y) {
        const float fy = float(y);
        float xl = x0 + (fy - y0) * slope_long;
        float xs = fy < y1 ? x0 + (fy - y0) * slope_a : x1 + (fy - y1) * slope_b;
        float left = long_left ? xl : xs, right = long_left ? xs : xl;
        float cl = std::ceil(left), cr = std::ceil(right);
        int ixs = cl > float(s.clip_l) ? int(cl) : s.clip_l;
        int ixe = cr < float(s.clip_r) ? int(cr) : s.clip_r;
        if (ixs < ixe) fn(s, pr, y, ixs, ixe);
    }
}

void PlotPixel(RasterState& s, const Prim& pr, int x, int y, float t) {
    const float z = pr.a[AttrZ][0] + (pr.a[AttrZ][1] - pr.a[AttrZ][0]) * t;
    float* zp = &s.depth[size_t(y) * size_t(s.width) + size_t(x)];
    if (!Nearer(z, *zp)) return;
    auto lerp = [&](int k) { return pr.a[k][0] + (pr.a[k][1] - pr.a[k][0]) * t; };
    float r = lerp(AttrR), g = lerp(AttrG), b = lerp(AttrB);
    if (s.fog) {
        float f = lerp(AttrFog);
        r = s.fog_r + (r - s.fog_r) * f;
        g = s.fog_g + (g - s.fog_g) * f;
        b = s.fog_b + (b - s.fog_b) * f;
    }
    uint32_t& c = s.color[size_t(y) * size_t(s.width) + size_t(x)];
    if (pr.flags & PrimBlend) {
        c = BlendOver(c, r, g, b, lerp(AttrA));
    } else {
        c = Pack(r, g, b);
        *zp = z;
    }
}

void DrawLine(RasterState& s, const Prim& pr, int r0, int r1) {
    const float dx = pr.x[1] - pr.x[0], dy = pr.y[1] - pr.y[0];
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    const int n = std::clamp(int(std::ceil(len)), 1, 1 << 16);
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        const int x = int(std::floor(pr.x[0] + dx * t + 0.5f)), y = int(std::floor(pr.y[0] + dy * t + 0.5f));
        if (y < r0 || y > r1 || x < s.clip_l || x >= s.clip_r) continue;
        PlotPixel(s, pr, x, y, t);
    }
}

}  // namespace

void RasterizeBand(RasterState& s, int band_index) {
    const Band& band = s.bands[size_t(band_index)];
    for (uint32_t idx : band.prims) {
        const Prim& pr = s.prims[idx];
        const int r0 = std::max(pr.row0, band.y0), r1 = std::min(pr.row1, band.y1 - 1);
        if (r0 > r1) continue;
        switch (pr.kind) {
        case PrimTriangle: DrawTriangle(s, pr, r0, r1); break;
        case PrimLine: DrawLine(s, pr, r0, r1); break;
        case PrimPoint: {
            const int x = int(std::floor(pr.x[0] + 0.5f));
            if (x >= s.clip_l && x < s.clip_r) PlotPixel(s, pr, x, r0, 0);
            break;
        }
        }
    }
}

}  // namespace rm
