// The device's settings, its buffers and worker threads, viewport Clear and device Update.
#include <algorithm>
#include <cstring>
#include "platform/rm/raster.h"

namespace rm {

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

Device::~Device() { RunDestroyCallbacks(); }

int Device::SetQuality(uint32_t q) {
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
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    for (auto& t : workers) t.join();
}

void RasterStateDeleter::operator()(RasterState* s) const { delete s; }

RasterState& EnsureRaster(Device& d) {
    if (!d.raster) d.raster.reset(new RasterState);
    RasterState& s = *d.raster;
    if (s.width != d.width || s.height != d.height) {
        s.width = d.width;
        s.height = d.height;
        s.color.assign(size_t(d.width) * d.height, 0);
        s.depth.assign(size_t(d.width) * d.height, 1.0f);
        s.dirty = false;
    }
    return s;
}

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

static void TakeJobs(RasterState& s) {
    for (;;) {
        int i = s.next_job.fetch_add(1);
        if (i >= s.job_count) return;
        s.job(s, i);
    }
}

static void WorkerLoop(RasterState* s) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            s->wake.wait(lock, [&] { return s->quit || s->generation != seen; });
            if (s->quit) return;
            seen = s->generation;
        }
        TakeJobs(*s);
        std::lock_guard<std::mutex> lock(s->mutex);
        if (--s->pending == 0) s->finished.notify_one();
    }
}

void RunParallel(RasterState& s, int threads, void (*fn)(RasterState&, int), int count) {
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, 16);
    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) fn(s, i);
        return;
    }
    // Workers are started once and kept; a device never shrinks its pool.
    while (int(s.workers.size()) < threads - 1) s.workers.emplace_back(WorkerLoop, &s);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.job = fn;
        s.job_count = count;
        s.next_job.store(0);
        s.pending = int(s.workers.size());
        ++s.generation;
    }
    s.wake.notify_all();
    TakeJobs(s);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.finished.wait(lock, [&] { return s.pending == 0; });
}

// ---- clear and update -------------------------------------------------------------------------

static bool ViewportArea(const Viewport& v, const RasterState& s, int& l, int& t, int& r, int& b) {
    l = std::max(v.x, 0);
    t = std::max(v.y, 0);
    r = std::min(v.x + v.width, s.width);
    b = std::min(v.y + v.height, s.height);
    return l < r && t < b;
}

int Viewport::Clear(uint32_t flags) {
    if (!device || !device->target) return ErrBadValue;
    RasterState& s = EnsureRaster(*device);
    int l, t, r, b;
    if (!ViewportArea(*this, s, l, t, r, b)) return Ok;
    if (flags & ClearTarget) {
        Color bg = camera ? camera->GetScene()->scene.background : 0;
        uint32_t px = bg & 0xFFFFFF;
        for (int y = t; y < b; ++y) std::fill_n(s.color.data() + size_t(y) * s.width + l, r - l, px);
        MarkDirty(s, l, t, r, b);
    }
    if (flags & ClearZBuffer)
        for (int y = t; y < b; ++y) std::fill_n(s.depth.data() + size_t(y) * s.width + l, r - l, 1.0f);
    return Ok;
}

// 4 x 4 ordered-dither thresholds, 0..15.
static const uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int Device::Update() {
    if (!target || !raster) return Ok;
    RasterState& s = *raster;
    dd::Surface& dst = *target;
    if (!s.dirty) return Ok;
    if (dst.width != s.width || dst.height != s.height || dst.locked) return ErrBadValue;
    const int l = s.dirty_l, t = s.dirty_t, r = s.dirty_r, b = s.dirty_b;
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
                row[3 * x] = uint8_t(c);
                row[3 * x + 1] = uint8_t(c >> 8);
                row[3 * x + 2] = uint8_t(c >> 16);
            }
            break;
        case dd::PixelFormat::Rgb565: {
            uint16_t* out = reinterpret_cast<uint16_t*>(row);
            if (dither) {
                const uint8_t* bay = kBayer[y & 3];
                for (int x = l; x < r; ++x) {
                    // floor(v * levels / 255 + threshold), the threshold running over
                    // the 4 x 4 cell from 1/32 to 31/32.
                    const uint32_t c = src[x], t = bay[x & 3] * 255u + 127u;
                    uint32_t rr = (((c >> 16) & 0xFF) * 31u * 16u + t) / (255u * 16u);
                    uint32_t gg = (((c >> 8) & 0xFF) * 63u * 16u + t) / (255u * 16u);
                    uint32_t bb = ((c & 0xFF) * 31u * 16u + t) / (255u * 16u);
                    out[x] = uint16_t(rr << 11 | gg << 5 | bb);
                }
            } else {
                for (int x = l; x < r; ++x) {
                    uint32_t c = src[x];
                    out[x] = uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
                }
            }
            break;
        }
        }
    }
    s.dirty = false;
    return Ok;
}

}  // namespace rm
