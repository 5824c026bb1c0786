// The device's settings, its buffers and worker threads, viewport Clear and device Update.
#include <algorithm>
#include <cstring>
#include "platform/rm/raster.h"

namespace rm {

// Process-wide defaults. The setters reject values of zero or less, so 0 here means never set.
static int g_default_texture_colors = 0, g_default_texture_shades = 0;

int SetDefaultTextureColors(int colors) {
    if (colors <= 0) return ErrBadValue;
    g_default_texture_colors = colors;
    return Ok;
}
int SetDefaultTextureShades(int shades) {
    if (shades <= 0) return ErrBadValue;
    g_default_texture_shades = shades;
    return Ok;
}
int GetDefaultTextureColors() { return g_default_texture_colors; }
int GetDefaultTextureShades() { return g_default_texture_shades; }

// Callbacks run in the destructor body, before any member of the device is destroyed.
Device::~Device() { RunDestroyCallbacks(); }

int Device::SetQuality(uint32_t q) {
    // Any bit outside the three masks, a shade past Phong, a light value that is neither off nor
    // on, or a fill past solid rejects the whole value and leaves quality as it was.
    uint32_t shade = q & ShadeMask, light = q & LightMask, fill = q & FillMask;
    if (shade > ShadePhong || (light != LightOff && light != LightOn) || fill > FillSolid ||
        (fill & ~FillMask) || (q & ~(ShadeMask | LightMask | FillMask)))
        return ErrBadValue;
    quality = q;
    return Ok;
}

int Device::SetTextureQuality(int q) {
    if (q != 0 && q != 1) return ErrBadValue;
    texture_quality = q;
    return Ok;
}

int Device::SetShades(int n) {
    if (n <= 0) return ErrBadValue;
    shades = n;
    return Ok;
}

int Device::SetRenderMode(int mode) {
    if (mode < 0 || mode > (RenderBlendedTransparency | RenderSortedTransparency)) return ErrBadValue;
    render_mode = mode;
    return Ok;
}

// ---- buffers and threads ------------------------------------------------------------------

RasterState::~RasterState() {
    {
        // quit is set under the mutex so a worker cannot test its wait predicate, miss the flag
        // and then sleep forever. Every worker is then woken and joined.
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (auto& t : workers) t.join();
}

void RasterStateDeleter::operator()(RasterState* s) const { delete s; }

RasterState& EnsureRaster(Device& d) {
    // Buffers are remade only when the size changes: colour is set to 0, depth to 1.0 (far), and
    // any dirty area and pending clear are dropped.
    if (!d.raster) d.raster.reset(new RasterState);
    RasterState& s = *d.raster;
    if (s.width != d.width || s.height != d.height) {
        s.width = d.width;
        s.height = d.height;
        s.color.assign(size_t(d.width) * d.height, 0);
        s.depth.assign(size_t(d.width) * d.height, 1.0f);
        s.dirty = false;
        s.clear.pending = false;   // new buffers start blank, as a clear of the old ones would not show
    }
    return s;
}

// Grows the dirty area to the union of the rectangles, where right and bottom are exclusive.
// Example: (0,0,10,10) then (5,5,20,8) gives (0,0,20,10).
void MarkDirty(RasterState& s, int l, int t, int r, int b) {
    if (!s.dirty) {
        s.dirty_l = l, s.dirty_t = t, s.dirty_r = r, s.dirty_b = b;
        s.dirty = true;
        return;
    }
    s.dirty_l = std::min(s.dirty_l, l);
    s.dirty_t = std::min(s.dirty_t, t);
    s.dirty_r = std::max(s.dirty_r, r);
    s.dirty_b = std::max(s.dirty_b, b);
}

// Jobs are claimed from a ticket holding the call's generation and the next job index,
// so a worker that wakes late claims nothing from a call that has moved on. A call waits
// for its jobs to finish, not for every worker to wake: on a busy machine a worker that
// is not scheduled in time simply takes no part.
static void TakeJobs(RasterState& s, uint32_t generation, void (*job)(RasterState&, int, int), int count, int worker) {
    // The high 32 bits of the ticket hold the generation and the low 32 bits the next job index.
    // When the compare-exchange fails it reloads ticket, and the loop tests it again. Example:
    // generation 3 with ticket 3<<32|2 claims job 2.
    uint64_t ticket = s.ticket.load();
    for (;;) {
        if (uint32_t(ticket >> 32) != generation || int(uint32_t(ticket)) >= count) return;
        if (!s.ticket.compare_exchange_weak(ticket, ticket + 1)) continue;
        job(s, int(uint32_t(ticket)), worker);
        // Only the thread that finishes the last job notifies. It holds the mutex so the signal
        // cannot fall between the waiter's check and its sleep.
        if (s.jobs_done.fetch_add(1) + 1 == count) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.finished.notify_one();
        }
        ticket = s.ticket.load();
    }
}

static void WorkerLoop(RasterState* s, int worker) {
    uint32_t seen = 0;
    for (;;) {
        void (*job)(RasterState&, int, int);
        int count;
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            // quit is tested before the generation, so shutdown wins over work that has been
            // posted.
            s->wake.wait(lock, [&] { return s->quit || s->generation != seen; });
            if (s->quit) return;
            seen = s->generation;
            job = s->job;
            count = s->job_count;
        }
        TakeJobs(*s, seen, job, count, worker);
    }
}

int RasterThreads(int setting) {
    // hardware_concurrency may return 0, so the count is at least 1 and is capped at kMaxThreads.
    if (setting <= 0) setting = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::min(setting, kMaxThreads);
}

void RunParallel(RasterState& s, int threads, void (*fn)(RasterState&, int, int), int count) {
    threads = RasterThreads(threads);
    // With one thread or one job everything runs on the calling thread, and no worker is started.
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) fn(s, i, 0);
        return;
    }
    // Workers are started once and kept; a device never shrinks its pool.
    while (int(s.workers.size()) < threads - 1) s.workers.emplace_back(WorkerLoop, &s, int(s.workers.size()) + 1);
    uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.job = fn;
        s.job_count = count;
        generation = ++s.generation;
        s.jobs_done.store(0);
        // jobs_done and the ticket are reset under the mutex before workers are woken, so no
        // worker sees the new generation with the old counters.
        s.ticket.store(uint64_t(generation) << 32);
    }
    s.wake.notify_all();
    TakeJobs(s, generation, fn, count, 0);
    std::unique_lock<std::mutex> lock(s.mutex);
    // Waits only for the jobs to be done. A worker that wakes later finds its generation stale or
    // no index left, and claims nothing.
    s.finished.wait(lock, [&] { return s.jobs_done.load() == count; });
}

// ---- clear and update -------------------------------------------------------------------------

static bool ViewportArea(const Viewport& v, const RasterState& s, int& l, int& t, int& r, int& b) {
    // Clamps the viewport to the buffer and returns false when nothing is left of it.
    l = std::max(v.x, 0);
    t = std::max(v.y, 0);
    r = std::min(v.x + v.width, s.width);
    b = std::min(v.y + v.height, s.height);
    return l < r && t < b;
}

// Clearing and converting run over blocks of rows on the worker threads.
constexpr int kBlockRows = 16;

// Ceiling division: rows 0 to 40 give (40 + 15) / 16 = 3 blocks.
static int RowBlocks(int t, int b) { return (b - t + kBlockRows - 1) / kBlockRows; }

void ClearRows(RasterState& s, int y0, int y1) {
    const RasterState::ClearJob& c = s.clear;
    // The last block may reach past the clear's bottom edge, so rows are clamped to the clear
    // area.
    y0 = std::max(y0, c.t), y1 = std::min(y1, c.b);
    for (int y = y0; y < y1; ++y) {
        if (c.color) std::fill_n(s.color.data() + size_t(y) * s.width + c.l, c.r - c.l, c.value);
        if (c.depth) std::fill_n(s.depth.data() + size_t(y) * s.width + c.l, c.r - c.l, 1.0f);
    }
}

static void ClearBlock(RasterState& s, int block, int) {
    const int y0 = s.clear.t + block * kBlockRows;
    ClearRows(s, y0, y0 + kBlockRows);
}

void FlushClear(RasterState& s, int threads) {
    if (!s.clear.pending) return;
    RunParallel(s, threads, ClearBlock, RowBlocks(s.clear.t, s.clear.b));
    s.clear.pending = false;
}

// The clear itself waits for the next Render, which clears each band of rows just before
// drawing into it, while the rows are in cache; whatever else comes first does it at once.
int Viewport::Clear(uint32_t flags) {
    // ErrBadValue when the viewport has no device or the device has no target.
    if (!device || !device->target) return ErrBadValue;
    RasterState& s = EnsureRaster(*device);
    int l, t, r, b;
    if (!ViewportArea(*this, s, l, t, r, b)) return Ok;
    if (!(flags & (ClearTarget | ClearZBuffer))) return Ok;
    // A clear already pending runs now, because the job slot holds only one clear.
    FlushClear(s, device->threads);
    RasterState::ClearJob& c = s.clear;
    c.l = l, c.t = t, c.r = r, c.b = b;
    c.color = (flags & ClearTarget) != 0;
    c.depth = (flags & ClearZBuffer) != 0;
    // The clear value is the scene background's low 24 bits, or black without a camera.
    c.value = (camera ? camera->GetScene()->scene.background : 0) & 0xFFFFFF;
    c.pending = true;
    // Only a colour clear changes what Update must convert, so a depth-only clear marks nothing
    // dirty.
    if (c.color) MarkDirty(s, l, t, r, b);
    return Ok;
}

// 4 x 4 ordered-dither thresholds, 0..15.
static const uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

static void ConvertBlock(RasterState& s, int block, int) {
    const RasterState::ConvertJob& job = s.convert;
    dd::Surface& dst = *job.target;
    const int l = job.l, r = job.r;
    // Block n covers 16 rows from t + 16n, and the last band is cut at the job's bottom edge.
    const int t = job.t + block * kBlockRows, b = std::min(t + kBlockRows, job.b);
    for (int y = t; y < b; ++y) {
        const uint32_t* src = s.color.data() + size_t(y) * s.width;
        uint8_t* row = dst.Row(y);
        switch (dst.format) {
        case dd::PixelFormat::Xrgb8888: {
            uint32_t* out = reinterpret_cast<uint32_t*>(row);
            for (int x = l; x < r; ++x) out[x] = src[x] | 0xFF000000u;
            break;
        }
        case dd::PixelFormat::Bgr888:
            for (int x = l; x < r; ++x) {
                uint32_t c = src[x];
                // Source pixels are 0x00RRGGBB, and bytes are stored blue, green, red.
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            }
            break;
        case dd::PixelFormat::Rgb565: {
            uint16_t* out = reinterpret_cast<uint16_t*>(row);
            if (job.dither) {
                // floor(v * levels / 255 + threshold), the threshold running over the
                // 4 x 4 cell from 1/32 to 31/32: four pixels at a time, whose thresholds
                // repeat every four, then the rest one by one.
                const uint8_t* bay = kBayer[y & 3];
                int x = l;
                using U4 = uint32_t __attribute__((vector_size(16)));
                using U16x4 = uint16_t __attribute__((vector_size(8)));
                // (bay * 255 + 127) / 4080 = (bay + 0.5) / 16. The vector advances by 4, so each
                // lane keeps its x & 3. Example: red 200 gives 99200 plus 127, divided by 4080,
                // which is 24 with bay 0, and 99200 plus 3952, divided by 4080, which is 25 with
                // bay 15.
                const U4 tv = {bay[l & 3] * 255u + 127u, bay[(l + 1) & 3] * 255u + 127u,
                               bay[(l + 2) & 3] * 255u + 127u, bay[(l + 3) & 3] * 255u + 127u};
                for (; x + 4 <= r; x += 4) {
                    U4 c;
                    std::memcpy(&c, src + x, sizeof c);
                    const U4 rr = (((c >> 16) & 0xFF) * (31u * 16u) + tv) / (255u * 16u);
                    const U4 gg = (((c >> 8) & 0xFF) * (63u * 16u) + tv) / (255u * 16u);
                    const U4 bb = ((c & 0xFF) * (31u * 16u) + tv) / (255u * 16u);
                    const U16x4 packed = __builtin_convertvector(rr << 11 | gg << 5 | bb, U16x4);
                    std::memcpy(out + x, &packed, sizeof packed);
                }
                for (; x < r; ++x) {
                    const uint32_t c = src[x], t = bay[x & 3] * 255u + 127u;
                    uint32_t rr = (((c >> 16) & 0xFF) * 31u * 16u + t) / (255u * 16u);
                    uint32_t gg = (((c >> 8) & 0xFF) * 63u * 16u + t) / (255u * 16u);
                    uint32_t bb = ((c & 0xFF) * 31u * 16u + t) / (255u * 16u);
                    out[x] = uint16_t(rr << 11 | gg << 5 | bb);
                }
            } else {
                for (int x = l; x < r; ++x) {
                    uint32_t c = src[x];
                    // Without dither, the top 5, 6 and 5 bits are kept. Example: 0x00FF8040 gives
                    // red 31, green 32, blue 8.
                    out[x] = uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
                }
            }
            break;
        }
        }
    }
}

int Device::Update() {
    if (!target || !raster) return Ok;
    RasterState& s = *raster;
    dd::Surface& dst = *target;
    if (!s.dirty) return Ok;
    // Returns ErrBadValue without clearing dirty, so a later call still converts the area.
    if (dst.width != s.width || dst.height != s.height || dst.locked) return ErrBadValue;
    // The pending clear runs first so the converted pixels include it.
    FlushClear(s, threads);
    RasterState::ConvertJob& job = s.convert;
    job.l = s.dirty_l, job.t = s.dirty_t, job.r = s.dirty_r, job.b = s.dirty_b;
    job.target = &dst;
    job.dither = dither;
    RunParallel(s, threads, ConvertBlock, RowBlocks(job.t, job.b));
    s.dirty = false;
    return Ok;
}

}  // namespace rm
