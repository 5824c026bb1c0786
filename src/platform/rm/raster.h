// The rasterizer's shared state: per-device buffers, the primitives of one Render call
// after clipping and set-up, and the worker threads that draw them in bands of rows.
// Only the device and raster sources include this.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>
#include "platform/rm/rm.h"

namespace rm {

// Attributes every primitive interpolates. Colours run 0..255; fog is the share of the
// surface colour (1 = no fog); U and V are divided by camera z for perspective prims.
enum RasterAttr { AttrZ, AttrW, AttrR, AttrG, AttrB, AttrA, AttrFog, AttrU, AttrV, kBaseAttrs };
// Per-pixel lighting also interpolates the camera-space normal and position.
enum PhongAttr { PhNX, PhNY, PhNZ, PhPX, PhPY, PhPZ, kPhongAttrs };

enum PrimKind : uint8_t { PrimTriangle, PrimLine, PrimPoint };
enum PrimFlags : uint8_t {
    PrimPerspective = 1, PrimBlend = 2, PrimPhong = 4, PrimTextured = 8,
    PrimDeferred = 16,   // translucent, drawn after everything else, back to front
};

// A triangle keeps its corners sorted top to bottom and, per attribute, the value at the
// top corner and the two screen gradients. Lines and points keep their ends' values.
struct Prim {
    float x[3], y[3];
    float a[kBaseAttrs][3];
    int row0, row1;        // first and last pixel row it covers, inside the viewport
    float depth;           // camera z of its centre, for back-to-front sorting
    int32_t phong = -1;    // index into RasterState::phong
    int16_t tex = -1;      // index into RasterState::textures
    uint16_t material = 0;
    uint8_t kind = PrimTriangle, flags = 0;
};

struct PhongGrad {
    float a[kPhongAttrs][3];
};

struct LightInfo {
    LightType type;
    float r, g, b;
    Vector pos, dir;       // camera space; dir is where the light shines
    float c, l, q, range;
    float cos_umbra, cos_penumbra;
};

struct MaterialInfo {
    ColorRGB emissive, specular;
    float power = 0;
    bool has_specular = false;
};

struct TexInfo {
    Ref<Texture> tex;
    const uint32_t* texels = nullptr;
    size_t size = 0;
    int w = 0, h = 0, wmask = -1, hmask = -1;   // masks for power-of-two sides
    bool key = false;                          // decal colour key in use
    uint32_t key_rgb = 0;
    bool zero_alpha = false;                   // some texel is not drawn
    bool partial_alpha = false;                // some texel blends
    bool own_colours = false;                  // one shade: neither lit nor tinted
    bool used = false;
};

// How a frame asks its meshes to look: its own colour and material, or the faces'.
struct FrameLook {
    Color color;
    const Material* material;
    bool from_frame;
};

// One mesh with its camera transform: the geometry stage's unit of work.
struct DrawItem {
    const MeshBuilder* mesh;
    Matrix to_cam;
    FrameLook look;
};

// The primitives one item makes, in face order. Items are set up on any thread and
// merged in item order, so the frame's lists never depend on the thread count.
struct ItemPrims {
    std::vector<Prim> prims;
    std::vector<PhongGrad> phong;
    std::vector<uint32_t> deferred;            // indices into prims
    uint32_t prim_base = 0, phong_base = 0;    // where they go in the frame's lists
    // The textures and materials its faces name, in first-seen order, listed on the
    // workers; `more` when they did not fit here and the faces are walked again.
    static constexpr int kUses = 4;
    Texture* textures[kUses];
    const Material* materials[kUses];
    int texture_count = 0, material_count = 0;
    bool more = false;
};

// A worker's copy of the vertices of the mesh it is setting up, in camera space.
struct VertexScratch {
    std::vector<Vector> cam_pos, cam_norm;
    std::vector<uint32_t> norm_stamp;          // cam_norm[i] is this mesh's when it equals lit_stamp
    Matrix norm_to_cam;                        // the inverse of the mesh's camera transform
    std::vector<float> vfog;
    std::vector<uint8_t> vcode;                // outside-plane bits per vertex
    struct LitCache { uint32_t normal; uint16_t material; uint32_t stamp; ColorRGB diffuse, spec; };
    std::vector<LitCache> lit_cache;
    uint32_t lit_stamp = 0;
};

// The camera and device settings the geometry stage projects and clips with.
struct ViewGeometry {
    float k, cx, cy, front, back, zscale, gx, gy;
    bool ortho, blend_on, deferred_on;
    uint32_t quality;                          // the device's quality word
};

struct Band {
    int y0 = 0, y1 = 0;                        // rows y0 .. y1 - 1
    std::vector<uint32_t> prims;
};

struct RasterState {
    int width = 0, height = 0;
    std::vector<uint32_t> color;   // 0x00RRGGBB, width * height
    std::vector<float> depth;
    bool dirty = false;
    int dirty_l = 0, dirty_t = 0, dirty_r = 0, dirty_b = 0;

    // One Render call.
    int clip_l = 0, clip_t = 0, clip_r = 0, clip_b = 0;   // viewport inside the device
    int texture_quality = 0;
    bool fog = false;
    FogMode fog_mode = FogMode::Linear;
    float fog_start = 0, fog_end = 0, fog_density = 0;
    float fog_r = 0, fog_g = 0, fog_b = 0;      // 0..255
    bool orthographic = false;
    std::vector<Prim> prims;
    std::vector<PhongGrad> phong;
    std::vector<uint32_t> sorted;             // deferred translucent prims
    std::vector<LightInfo> lights;
    std::vector<MaterialInfo> materials;
    std::vector<TexInfo> textures;
    std::vector<Band> bands;
    ViewGeometry view{};

    // A viewport clear not yet done (see Viewport::Clear), and the conversion into the
    // target that Update runs in blocks of rows.
    struct ClearJob {
        bool pending = false, color = false, depth = false;
        uint32_t value = 0;
        int l = 0, t = 0, r = 0, b = 0;
    } clear;
    struct ConvertJob {
        int l = 0, t = 0, r = 0, b = 0;
        dd::Surface* target = nullptr;
        bool dither = false;
    } convert;

    // Geometry stage, kept so that frames after the first allocate nothing.
    std::vector<const Material*> material_keys;
    std::vector<DrawItem> items;
    std::vector<ItemPrims> item_prims;         // one per item
    std::vector<VertexScratch> vertex_scratch; // one per worker

    // Worker threads: item set-up, bands, clears and conversions.
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, finished;
    uint32_t generation = 0;
    bool quit = false;
    void (*job)(RasterState&, int, int) = nullptr;
    int job_count = 0;
    std::atomic<uint64_t> ticket{0};          // generation << 32 | next job
    std::atomic<int> jobs_done{0};

    ~RasterState();
};

RasterState& EnsureRaster(Device& d);
// Threads RunParallel uses for a device's thread setting (0: every core), at most kMaxThreads.
constexpr int kMaxThreads = 16;
int RasterThreads(int setting);
// Runs fn(s, job, worker) for job 0 .. count - 1 on up to `threads` threads; worker is
// 0 .. RasterThreads(threads) - 1 and names the thread's own scratch. Returns when done.
void RunParallel(RasterState& s, int threads, void (*fn)(RasterState&, int, int), int count);
void MarkDirty(RasterState& s, int l, int t, int r, int b);
// The pending clear: rows y0 .. y1 - 1 of it, or all of it now.
void ClearRows(RasterState& s, int y0, int y1);
void FlushClear(RasterState& s, int threads);
// Draws the binned prims of one band.
void RasterizeBand(RasterState& s, int band, int worker);
// Diffuse and specular light reaching a camera-space point with a unit normal.
void GatherLight(const RasterState& s, const MaterialInfo& m, Vector pos, Vector normal,
                 ColorRGB& diffuse, ColorRGB& spec);

}  // namespace rm
