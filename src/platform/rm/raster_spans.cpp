// Viewport::Render, second half: draws the set-up primitives of one band of rows.
// Every value a pixel gets is computed from the primitive and the pixel's own row and
// column, never carried over from another band, so any split into bands (and threads)
// gives the same picture.
#include <algorithm>
#include <cmath>
#include "platform/rm/raster.h"
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#define SPAN_AVX2 1
#else
#define SPAN_AVX2 0
#endif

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

[[gnu::always_inline]] inline uint32_t FetchNearest(const TexInfo& t, float u, float v) {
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

[[gnu::always_inline]] inline uint32_t FetchLinear(const TexInfo& t, float u, float v) {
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

// Spans are drawn four pixels at a time: each value below holds one attribute for four
// neighbouring pixels, and a lane mask says which of them are still being drawn.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));
constexpr F4 kLanes = {0, 1, 2, 3};

inline bool AnyLane(I4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
inline F4 Clamp(F4 v, float lo, float hi) { return v < lo ? F4{} + lo : (v > hi ? F4{} + hi : v); }
// Conversions go through signed lanes, which x86 converts in one instruction.
inline F4 Channel(U4 c, int shift) { return __builtin_convertvector(I4((c >> shift) & 0xFF), F4); }

// Four Pack()s.
inline U4 PackLanes(F4 r, F4 g, F4 b) {
    I4 ir = __builtin_convertvector(Clamp(r, 0, 255) + 0.5f, I4);
    I4 ig = __builtin_convertvector(Clamp(g, 0, 255) + 0.5f, I4);
    I4 ib = __builtin_convertvector(Clamp(b, 0, 255) + 0.5f, I4);
    return U4(ir << 16 | ig << 8 | ib);
}

// Four BlendOver()s.
inline U4 BlendLanes(U4 dst, F4 r, F4 g, F4 b, F4 a) {
    a = Clamp(a * (1.0f / 255), 0, 1);
    F4 dr = Channel(dst, 16), dg = Channel(dst, 8), db = Channel(dst, 0);
    return PackLanes(dr + (r - dr) * a, dg + (g - dg) * a, db + (b - db) * a);
}

// Loads and stores of the lanes a span covers. A group reaching past the span's end but
// not past the row's end is loaded and stored whole: those pixels lie in the same row,
// so in the same band and thread, and get back what they held. Only a group at the very
// end of a row goes lane by lane (n lanes).
template <typename V, typename T>
inline V LoadLanes(const T* p, int n) {
    V v{};
    if (n == 4) __builtin_memcpy(&v, p, sizeof v);
    else
        for (int i = 0; i < n; ++i) v[i] = p[i];
    return v;
}
template <typename V, typename T>
inline void StoreLanes(T* p, V v, V old, I4 live, int n) {
    if (n == 4) {
        V merged = live ? v : old;
        __builtin_memcpy(p, &merged, sizeof merged);
    } else {
        for (int i = 0; i < n; ++i)
            if (live[i]) p[i] = v[i];
    }
}

inline F4 SafeLanes(F4 f) { return ((f > -1e8f) & (f < 1e8f)) ? f : F4{}; }
inline I4 FloorLanes(F4 f) {
    I4 i = __builtin_convertvector(f, I4);
    return i + (f < __builtin_convertvector(i, F4));   // a true lane is -1
}
// Bilinear blend of four texels per lane, weights 0..255: LerpPacked() on the sixteen
// channels at once in 16-bit lanes, where a channel times a weight of at most 256 still
// fits, so the result is the same. (One AVX2 register; two halves elsewhere. Kept in one
// function: 32-byte vectors are not passed between functions built without AVX.)
using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
inline U4 BilinearLanes(U4 c00, U4 c10, U4 c01, U4 c11, I4 wx, I4 wy) {
    // Each lane's weight repeated over its pixel's four channels.
    const U16x8 wx16 = U16x8(wx), wy16 = U16x8(wy);
    const U16x16 ax = __builtin_shufflevector(wx16, wx16, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
    const U16x16 ay = __builtin_shufflevector(wy16, wy16, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
    const U16x16 a00 = __builtin_convertvector(U8x16(c00), U16x16), a10 = __builtin_convertvector(U8x16(c10), U16x16);
    const U16x16 a01 = __builtin_convertvector(U8x16(c01), U16x16), a11 = __builtin_convertvector(U8x16(c11), U16x16);
    const U16x16 top = (a00 * (256 - ax) + a10 * ax) >> 8;
    const U16x16 bottom = (a01 * (256 - ax) + a11 * ax) >> 8;
    const U16x16 mixed = (top * (256 - ay) + bottom * ay) >> 8;
    return U4(__builtin_convertvector(mixed, U8x16));
}

// Four FetchLinear()s. Textures with power-of-two sides where every texel is drawn (the
// usual case) take the four lanes together; the others go lane by lane.
[[gnu::noinline]] U4 FetchLinearEachLane(const TexInfo& t, F4 u, F4 v, I4 live) {
    U4 c{};
    for (int i = 0; i < 4; ++i)
        if (live[i]) c[i] = FetchLinear(t, u[i], v[i]);
    return c;
}

// Four texels by index. Built straight from the loads: filling the lanes one by one
// goes through memory, and reading the vector back then waits for all four stores.
struct PlainGather {
    static U4 Get(const uint32_t* tx, I4 i) { return U4{tx[i[0]], tx[i[1]], tx[i[2]], tx[i[3]]}; }
};
#if SPAN_AVX2
// The same four texels with one AVX2 instruction.
struct Avx2Gather {
    [[gnu::target("avx2")]] static U4 Get(const uint32_t* tx, I4 i) {
        return U4(_mm_i32gather_epi32(reinterpret_cast<const int*>(tx), __m128i(i), 4));
    }
};
#endif

template <class Gather>
[[gnu::always_inline]] inline U4 FetchLinearLanes(const TexInfo& t, F4 u, F4 v, I4 live) {
    if (t.zero_alpha || t.wmask < 0 || t.hmask < 0) return FetchLinearEachLane(t, u, v, live);
    const F4 fu = SafeLanes(u * float(t.w)) - 0.5f, fv = SafeLanes(v * float(t.h)) - 0.5f;
    const I4 x0 = FloorLanes(fu), y0 = FloorLanes(fv);
    I4 wx = __builtin_convertvector((fu - __builtin_convertvector(x0, F4)) * 256, I4);
    I4 wy = __builtin_convertvector((fv - __builtin_convertvector(y0, F4)) * 256, I4);
    wx = wx > 255 ? 255 : wx, wy = wy > 255 ? 255 : wy;
    const int row_shift = __builtin_ctz(unsigned(t.w));
    const I4 xa = x0 & t.wmask, xb = (x0 + 1) & t.wmask;
    const I4 ya = (y0 & t.hmask) << row_shift, yb = ((y0 + 1) & t.hmask) << row_shift;
    const uint32_t* tx = t.texels;
    return BilinearLanes(Gather::Get(tx, ya + xa), Gather::Get(tx, ya + xb), Gather::Get(tx, yb + xa),
                         Gather::Get(tx, yb + xb), wx, wy);
}

// What every span of one triangle shares.
struct SpanSetup {
    const Prim& pr;
    const TexInfo* ti;
    const MaterialInfo& mat;
    const PhongGrad* pg;
    bool fogged;
    float fr, fg, fb;
};

template <class Gather, int Tex, bool Persp, bool Blend, bool Phong>
[[gnu::always_inline]] inline void TriSpan(RasterState& s, const SpanSetup& su, int y, int xs, int xe) {
    const Prim& pr = su.pr;
    const float fy = float(y) - pr.y[0];
    // Each attribute where the row crosses the prim's first column, and its step per
    // pixel. A pixel's value then depends on its column the same way in every row, so
    // texel edges parallel to a column stay straight.
    float at[kBaseAttrs], step[kBaseAttrs];
    for (int k = 0; k < kBaseAttrs; ++k) {
        at[k] = pr.a[k][0] + pr.a[k][2] * fy;
        step[k] = pr.a[k][1];
    }
    float ph[kPhongAttrs] = {}, dph[kPhongAttrs] = {};
    if constexpr (Phong) {
        for (int k = 0; k < kPhongAttrs; ++k) {
            ph[k] = su.pg->a[k][0] + su.pg->a[k][2] * fy;
            dph[k] = su.pg->a[k][1];
        }
    }
    const MaterialInfo& mat = su.mat;
    const float fr = su.fr, fg = su.fg, fb = su.fb;
    uint32_t* cp = s.color.data() + size_t(y) * size_t(s.width);
    float* zp = s.depth.data() + size_t(y) * size_t(s.width);
    for (int x = xs; x < xe; x += 4) {
        const int n = std::min(4, s.width - x);
        // Lane i is pixel x + i, its attributes at(k) + step(k) * (x + i - x0).
        const F4 dx = (kLanes + float(x)) - pr.x[0];
        auto lanes = [&](int k) { return at[k] + step[k] * dx; };
        const F4 z = lanes(AttrZ);
        const F4 stored = LoadLanes<F4>(zp + x, n);
        I4 live = z < stored;                       // early depth rejection
        if (x + 4 > xe) live &= __builtin_convertvector(kLanes, I4) < xe - x;
        if (!AnyLane(live)) continue;
        F4 cr = lanes(AttrR), cg = lanes(AttrG), cb = lanes(AttrB), ca = lanes(AttrA);
        if constexpr (Phong) {
            for (int i = 0; i < 4; ++i) {
                if (!live[i]) continue;
                float pn[kPhongAttrs];
                for (int k = 0; k < kPhongAttrs; ++k) pn[k] = ph[k] + dph[k] * dx[i];
                ColorRGB dl, sl;
                GatherLight(s, mat, {pn[PhPX], pn[PhPY], pn[PhPZ]}, Normalize({pn[PhNX], pn[PhNY], pn[PhNZ]}), dl, sl);
                cr[i] = std::min(mat.emissive.r * 255 + cr[i] * dl.r + mat.specular.r * sl.r * 255, 255.0f);
                cg[i] = std::min(mat.emissive.g * 255 + cg[i] * dl.g + mat.specular.g * sl.g * 255, 255.0f);
                cb[i] = std::min(mat.emissive.b * 255 + cb[i] * dl.b + mat.specular.b * sl.b * 255, 255.0f);
            }
        }
        if constexpr (Tex != 0) {
            F4 tu = lanes(AttrU), tv = lanes(AttrV);
            if constexpr (Persp) {
                const F4 iw = 1 / lanes(AttrW);
                tu *= iw, tv *= iw;
            }
            U4 t{};
            if constexpr (Tex == 2) {
                t = FetchLinearLanes<Gather>(*su.ti, tu, tv, live);
            } else {
                for (int i = 0; i < 4; ++i)
                    if (live[i]) t[i] = FetchNearest(*su.ti, tu[i], tv[i]);
            }
            live &= (t >> 24) != 0;                 // transparent texels draw nothing
            if (!AnyLane(live)) continue;
            const float k = 1.0f / 255;
            cr *= Channel(t, 16) * k;
            cg *= Channel(t, 8) * k;
            cb *= Channel(t, 0) * k;
            if constexpr (Blend) ca *= Channel(t, 24) * k;
        }
        if (su.fogged) {
            const F4 f = lanes(AttrFog);
            cr = fr + (cr - fr) * f;
            cg = fg + (cg - fg) * f;
            cb = fb + (cb - fb) * f;
        }
        const U4 old = LoadLanes<U4>(cp + x, n);
        if constexpr (Blend) {
            StoreLanes(cp + x, BlendLanes(old, cr, cg, cb, ca), old, live, n);
        } else {
            StoreLanes(cp + x, PackLanes(cr, cg, cb), old, live, n);
            StoreLanes(zp + x, z, stored, live, n);
        }
    }
}

// Rows r0 .. r1 of a triangle, one span each.
template <class Gather, int Tex, bool Persp, bool Blend, bool Phong>
[[gnu::always_inline]] inline void TriRows(RasterState& s, const Prim& pr, int r0, int r1) {
    const SpanSetup su{pr,
                       Tex ? &s.textures[size_t(pr.tex)] : nullptr,
                       s.materials[pr.material],
                       Phong ? &s.phong[size_t(pr.phong)] : nullptr,
                       s.fog, s.fog_r, s.fog_g, s.fog_b};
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
        if (ixs < ixe) TriSpan<Gather, Tex, Persp, Blend, Phong>(s, su, y, ixs, ixe);
    }
}

using RowsFn = void (*)(RasterState&, const Prim&, int r0, int r1);

// Every variant is built twice, plain and for AVX2, and the table for the processor is
// picked at load time. Both give the same pixels: no fused multiply-add, the same
// operations in the same order, the same texels.
template <int Tex, bool Persp, bool Blend, bool Phong>
void PlainRows(RasterState& s, const Prim& pr, int r0, int r1) {
    TriRows<PlainGather, Tex, Persp, Blend, Phong>(s, pr, r0, r1);
}
#if SPAN_AVX2
template <int Tex, bool Persp, bool Blend, bool Phong>
[[gnu::target("avx2")]] void Avx2Rows(RasterState& s, const Prim& pr, int r0, int r1) {
    TriRows<Avx2Gather, Tex, Persp, Blend, Phong>(s, pr, r0, r1);
}
#endif

template <bool Avx2, int Tex, bool Persp, bool Blend, bool Phong>
constexpr RowsFn Pick() {
#if SPAN_AVX2
    if constexpr (Avx2) return &Avx2Rows<Tex, Persp, Blend, Phong>;
#endif
    return &PlainRows<Tex, Persp, Blend, Phong>;
}

// Indexed by texture mode (none, nearest, linear) * 8 + perspective * 4 + blend * 2 + phong.
template <bool Avx2>
constexpr RowsFn kTriangles[24] = {
    Pick<Avx2, 0, false, false, false>(), Pick<Avx2, 0, false, false, true>(), Pick<Avx2, 0, false, true, false>(), Pick<Avx2, 0, false, true, true>(),
    Pick<Avx2, 0, true, false, false>(), Pick<Avx2, 0, true, false, true>(), Pick<Avx2, 0, true, true, false>(), Pick<Avx2, 0, true, true, true>(),
    Pick<Avx2, 1, false, false, false>(), Pick<Avx2, 1, false, false, true>(), Pick<Avx2, 1, false, true, false>(), Pick<Avx2, 1, false, true, true>(),
    Pick<Avx2, 1, true, false, false>(), Pick<Avx2, 1, true, false, true>(), Pick<Avx2, 1, true, true, false>(), Pick<Avx2, 1, true, true, true>(),
    Pick<Avx2, 2, false, false, false>(), Pick<Avx2, 2, false, false, true>(), Pick<Avx2, 2, false, true, false>(), Pick<Avx2, 2, false, true, true>(),
    Pick<Avx2, 2, true, false, false>(), Pick<Avx2, 2, true, false, true>(), Pick<Avx2, 2, true, true, false>(), Pick<Avx2, 2, true, true, true>(),
};

bool HaveAvx2() {
#if SPAN_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const RowsFn* const kTrianglesHere = HaveAvx2() ? kTriangles<true> : kTriangles<false>;

void DrawTriangle(RasterState& s, const Prim& pr, int r0, int r1) {
    int tex = (pr.flags & PrimTextured) ? 1 + s.texture_quality : 0;
    kTrianglesHere[tex * 8 + ((pr.flags & PrimPerspective) ? 4 : 0) + ((pr.flags & PrimBlend) ? 2 : 0) +
                   ((pr.flags & PrimPhong) ? 1 : 0)](s, pr, r0, r1);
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

void RasterizeBand(RasterState& s, int band_index, int) {
    const Band& band = s.bands[size_t(band_index)];
    if (s.clear.pending) ClearRows(s, band.y0, band.y1);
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
