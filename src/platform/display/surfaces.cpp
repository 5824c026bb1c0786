// Memory surfaces: creation, colour fills, copies, flips and locks.
#include "platform/display/display.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dd {

namespace {

// Larger than any display mode; keeps hostile sizes from asking for gigabytes.
constexpr int kMaxSurfaceSide = 16384;

// Checks that the fields agree before any row is touched: sizes are not negative, the pitch covers
// one row of pixels, and the buffer holds height rows of pitch bytes. A 0 x 0 surface passes. The
// pitch is compared in 64 bits, so width times bytes cannot wrap.
bool Consistent(const Surface& s) {
    return s.width >= 0 && s.height >= 0 && s.pitch >= int64_t(s.width) * BytesPerPixel(s.format) &&
           s.pixels.size() >= size_t(s.height) * size_t(s.pitch);
}

// Writes the low byte first. For example, the 3-byte pixel 0x112233 is stored as 33 22 11.
void StorePixel(uint8_t* p, int bytes, uint32_t pixel) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(pixel >> (8 * i));
}

}  // namespace

// Gives 16, 24 or 32.
int BitsPerPixel(PixelFormat f) { return BytesPerPixel(f) * 8; }

int BytesPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::Rgb565: return 2;
    case PixelFormat::Bgr888: return 3;
    case PixelFormat::Xrgb8888: return 4;
    }
    // A value outside the enum counts as 4 bytes.
    return 4;
}

uint32_t PackColor(PixelFormat f, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    switch (f) {
    // Keeps the top 5, 6 and 5 bits and drops alpha. For example, r=255, g=128, b=0 gives 31<<11 |
    // 32<<5 = 0xFC00.
    case PixelFormat::Rgb565: return uint32_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    // Alpha is dropped. Red sits in bits 16-23, so StorePixel writes the blue byte first.
    case PixelFormat::Bgr888: return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    case PixelFormat::Xrgb8888:
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    // A format outside the enum packs to 0.
    return 0;
}

void UnpackColor(PixelFormat f, uint32_t pixel, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) {
    switch (f) {
    case PixelFormat::Rgb565: {
        uint32_t r5 = (pixel >> 11) & 31, g6 = (pixel >> 5) & 63, b5 = pixel & 31;
        // Bit replication maps full intensity back to 255.
        r = uint8_t(r5 << 3 | r5 >> 2);
        // Mid values do not round-trip exactly. Green 128 packs to g6=32 and unpacks to 128|2 =
        // 130.
        g = uint8_t(g6 << 2 | g6 >> 4);
        b = uint8_t(b5 << 3 | b5 >> 2);
        // 565 and 888 pixels carry no alpha, so they read back as opaque.
        a = 255;
        return;
    }
    case PixelFormat::Bgr888:
        r = uint8_t(pixel >> 16);
        g = uint8_t(pixel >> 8);
        b = uint8_t(pixel);
        a = 255;
        return;
    case PixelFormat::Xrgb8888:
        a = uint8_t(pixel >> 24);
        r = uint8_t(pixel >> 16);
        g = uint8_t(pixel >> 8);
        b = uint8_t(pixel);
        return;
    }
    // A format outside the enum reads as opaque black.
    r = g = b = 0;
    a = 255;
}

int CreateSurface(int width, int height, PixelFormat format, SurfaceRef& out) {
    // With the side capped at 16384, width times 4 bytes plus padding still fits in an int pitch.
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return ErrInvalidParams;
    int bytes = BytesPerPixel(format);
    // The nothrow form returns null instead of throwing.
    auto* s = new (std::nothrow) Surface;
    if (!s) return ErrOutOfMemory;
    SurfaceRef ref = SurfaceRef::Adopt(s);
    s->width = width;
    s->height = height;
    s->format = format;
    // Rounds each row up to a multiple of 4. For example, 3 pixels of Bgr888 take 9 bytes and get
    // a pitch of 12.
    s->pitch = (width * bytes + 3) & ~3;   // rows start on 4-byte boundaries
    try {
        // The buffer is pitch times height bytes, all zero.
        s->pixels.assign(size_t(s->pitch) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    // On any error, out is left as it was.
    out = ref;
    return Ok;
}

int FillRect(Surface& dst, const Rect* rect, uint32_t pixel) {
    if (!Consistent(dst)) return ErrInvalidParams;
    // A null rect means the whole surface.
    Rect r{0, 0, dst.width, dst.height};
    if (rect) {
        // Clips to the surface. For example, {-5,2,50,8} on a 40 x 10 surface becomes {0,2,40,8}.
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, dst.width);
        r.bottom = std::min(rect->bottom, dst.height);
    }
    // An empty or inverted rectangle after clipping writes nothing and still succeeds.
    if (r.left >= r.right || r.top >= r.bottom) return Ok;
    int bytes = BytesPerPixel(dst.format);
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = dst.Row(y) + size_t(r.left) * bytes;
        for (int x = r.left; x < r.right; ++x, p += bytes) StorePixel(p, bytes, pixel);
    }
    return Ok;
}

int CopyRect(Surface& dst, int x, int y, const Surface& src, const Rect& src_rect) {
    // Both surfaces must share a format, because rows are copied byte for byte with no conversion.
    if (dst.format != src.format || !Consistent(dst) || !Consistent(src)) return ErrInvalidParams;
    // Clip in 64 bits so extreme coordinates cannot overflow.
    int64_t sl = src_rect.left, st = src_rect.top, sr = src_rect.right, sb = src_rect.bottom;
    int64_t dx = x, dy = y;
    // A source that starts left of 0 moves the destination right by the same amount. For example,
    // sl=-3 with x=10 gives dx=13 and sl=0.
    if (sl < 0) { dx -= sl; sl = 0; }
    if (st < 0) { dy -= st; st = 0; }
    sr = std::min<int64_t>(sr, src.width);
    sb = std::min<int64_t>(sb, src.height);
    // A destination left of 0 moves the source start right instead. For example, dx=-4 adds 4 to
    // sl.
    if (dx < 0) { sl -= dx; dx = 0; }
    if (dy < 0) { st -= dy; dy = 0; }
    // Limits the width to the room left in the destination. For example, a 100-wide destination
    // with dx=90 allows at most 10 columns.
    sr = std::min<int64_t>(sr, sl + (dst.width - dx));
    sb = std::min<int64_t>(sb, st + (dst.height - dy));
    // When nothing is left to copy, the call returns Ok and ready_to_present is not touched.
    if (sl >= sr || st >= sb) return Ok;
    int bytes = BytesPerPixel(dst.format);
    size_t row_bytes = size_t(sr - sl) * bytes;
    int rows = int(sb - st);
    // Copies within one surface may overlap: walk rows away from the overlap.
    bool upward = &dst == &src && dy > st;
    for (int i = 0; i < rows; ++i) {
        int k = upward ? rows - 1 - i : i;
        std::memmove(dst.Row(int(dy) + k) + size_t(dx) * bytes,
                     src.Row(int(st) + k) + size_t(sl) * bytes, row_bytes);
    }
    // This is reached only when at least one row was copied.
    if (dst.primary) dst.ready_to_present = true;
    return Ok;
}

int Flip(Surface& primary, Surface& back_buffer) {
    // The two surfaces must be distinct and match in every dimension, so swapping buffers keeps
    // both Consistent.
    if (&primary == &back_buffer || primary.width != back_buffer.width ||
        primary.height != back_buffer.height || primary.pitch != back_buffer.pitch ||
        primary.format != back_buffer.format ||
        primary.pixels.size() != back_buffer.pixels.size())
        return ErrInvalidParams;
    // A pointer handed out by Lock would otherwise address the other surface's pixels after the
    // swap.
    if (primary.locked || back_buffer.locked) return ErrSurfaceLocked;
    // Exchanges the buffers without copying, so the back buffer now holds the old front picture.
    primary.pixels.swap(back_buffer.pixels);
    primary.ready_to_present = true;
    return Ok;
}

// bits is required and pitch is optional. Locks do not nest, so a second Lock fails until Unlock.
int Lock(Surface& s, uint8_t** bits, int* pitch) {
    if (!bits) return ErrInvalidParams;
    if (s.locked) return ErrSurfaceLocked;
    s.locked = true;
    *bits = s.pixels.data();
    if (pitch) *pitch = s.pitch;
    return Ok;
}

int Unlock(Surface& s) {
    // Unlocking a surface that is not locked is reported as an error, not ignored.
    if (!s.locked) return ErrNotLocked;
    s.locked = false;
    return Ok;
}

// Reads the bytes back low byte first, the inverse of StorePixel. It takes any x and y as given
// and does no clipping.
uint32_t PixelAt(const Surface& s, int x, int y) {
    const int bytes = BytesPerPixel(s.format);
    const uint8_t* p = s.Row(y) + size_t(x) * bytes;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

}  // namespace dd
