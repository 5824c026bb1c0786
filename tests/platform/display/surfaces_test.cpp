/*
 * Tests the dd surface layer: pixel-format packing and unpacking, surface creation with padded
 * rows, clipped fills and copies, page flips and locking. Make creates a surface and records a
 * non-Ok status as a test failure. Pixels are read back with PixelAt and compared against
 * PackColor results, so most tests run unchanged over every format in kFormats instead of checking
 * fixed byte values. A surface marked primary is expected to get ready_to_present after a copy or
 * flip onto it, and Lock hands out the raw buffer while refusing a second Lock and a Flip until
 * Unlock.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/display/display.h"

namespace {

using dd::PixelAt;
using dd::PixelFormat;

// Returns an empty SurfaceRef when creation fails, which the callers' ASSERT_TRUE(s) checks catch.
dd::SurfaceRef Make(int w, int h, PixelFormat f) {
    dd::SurfaceRef s;
    EXPECT_EQ(dd::CreateSurface(w, h, f, s), dd::Ok);
    return s;
}

// One format for each pixel size: 16, 24 and 32 bits.
const PixelFormat kFormats[] = {PixelFormat::Rgb565, PixelFormat::Bgr888, PixelFormat::Xrgb8888};

TEST(PixelFormats, PackAndUnpack) {
    EXPECT_EQ(dd::BitsPerPixel(PixelFormat::Rgb565), 16);
    EXPECT_EQ(dd::BitsPerPixel(PixelFormat::Bgr888), 24);
    EXPECT_EQ(dd::BitsPerPixel(PixelFormat::Xrgb8888), 32);

    EXPECT_EQ(dd::PackColor(PixelFormat::Rgb565, 255, 0, 0), 0xF800u);
    EXPECT_EQ(dd::PackColor(PixelFormat::Rgb565, 0, 255, 0), 0x07E0u);
    EXPECT_EQ(dd::PackColor(PixelFormat::Rgb565, 0, 0, 255), 0x001Fu);
    // Rgb565 keeps only the top 5, 6 and 5 bits: 0x87 >> 3 = 0x10, 0x43 >> 2 = 0x10, 0x0F >> 3 =
    // 0x01.
    EXPECT_EQ(dd::PackColor(PixelFormat::Rgb565, 0x87, 0x43, 0x0F), uint32_t(0x10 << 11 | 0x10 << 5 | 0x01));
    EXPECT_EQ(dd::PackColor(PixelFormat::Bgr888, 0x12, 0x34, 0x56), 0x123456u);
    // Without an alpha argument Xrgb8888 fills the top byte with 0xFF; Bgr888 has no such byte and
    // packs red into bits 16..23.
    EXPECT_EQ(dd::PackColor(PixelFormat::Xrgb8888, 0x12, 0x34, 0x56), 0xFF123456u);
    EXPECT_EQ(dd::PackColor(PixelFormat::Xrgb8888, 0x12, 0x34, 0x56, 0x80), 0x80123456u);

    // 0x8410 holds 5-bit red 16 and 6-bit green 32; copying the high bits into the low ones gives
    // 16 << 3 | 16 >> 2 = 132 and 32 << 2 | 32 >> 4 = 130, where a plain shift would give 128. The
    // Bgr888 case shows its unused top byte is ignored, and formats without alpha report 255.
    struct { PixelFormat f; uint32_t pixel; uint8_t r, g, b, a; } unpack[] = {
        {PixelFormat::Rgb565, 0xFFFF, 255, 255, 255, 255},
        {PixelFormat::Rgb565, 0x8410, 132, 130, 132, 255},   // bit replication, not shifting
        {PixelFormat::Rgb565, 0x0841, 8, 8, 8, 255},
        {PixelFormat::Bgr888, 0xAB123456, 0x12, 0x34, 0x56, 255},
        {PixelFormat::Xrgb8888, 0x7F123456, 0x12, 0x34, 0x56, 0x7F},
    };
    for (auto& c : unpack) {
        uint8_t r, g, b, a;
        dd::UnpackColor(c.f, c.pixel, r, g, b, a);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(a, c.a);
    }
    // Full and zero channels must survive a round trip in every format, since 255 and 0 are exact
    // at any bit depth.
    for (PixelFormat f : kFormats) {
        uint8_t r, g, b, a;
        dd::UnpackColor(f, dd::PackColor(f, 255, 0, 255), r, g, b, a);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(b, 255);
    }
}

// Pitch is width times bytes per pixel rounded up to a multiple of 4, for example 3 x 2 = 6 -> 8
// and 5 x 3 = 15 -> 16, and the buffer holds height x pitch bytes.
TEST(Surfaces, CreateRoundsPitchToFourBytes) {
    struct { int w; PixelFormat f; int pitch; } cases[] = {
        {1, PixelFormat::Rgb565, 4}, {3, PixelFormat::Rgb565, 8}, {2, PixelFormat::Rgb565, 4},
        {1, PixelFormat::Bgr888, 4}, {3, PixelFormat::Bgr888, 12}, {5, PixelFormat::Bgr888, 16},
        {3, PixelFormat::Xrgb8888, 12},
    };
    for (auto& c : cases) {
        dd::SurfaceRef s = Make(c.w, 2, c.f);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pitch, c.pitch);
        EXPECT_EQ(s->pixels.size(), size_t(2 * c.pitch));
        EXPECT_FALSE(s->primary);
    }
    // Zero or negative sizes, and a size whose byte count cannot be held, are refused with
    // ErrInvalidParams and leave the output reference empty.
    dd::SurfaceRef s;
    EXPECT_EQ(dd::CreateSurface(0, 5, PixelFormat::Rgb565, s), dd::ErrInvalidParams);
    EXPECT_EQ(dd::CreateSurface(5, -1, PixelFormat::Rgb565, s), dd::ErrInvalidParams);
    EXPECT_EQ(dd::CreateSurface(INT_MAX, INT_MAX, PixelFormat::Xrgb8888, s), dd::ErrInvalidParams);
    EXPECT_FALSE(s);
}

TEST(Surfaces, FillClipsToTheSurface) {
    for (PixelFormat f : kFormats) {
        SCOPED_TRACE(int(f));
        dd::SurfaceRef s = Make(5, 4, f);
        uint32_t a = dd::PackColor(f, 10, 200, 30), b = dd::PackColor(f, 250, 5, 128);
        ASSERT_EQ(dd::FillRect(*s, nullptr, a), dd::Ok);
        // Rects are left, top, right, bottom with right and bottom exclusive, so clipping {3, -2,
        // 9, 2} to 5 x 4 leaves columns 3..4 of rows 0..1.
        dd::Rect r{3, -2, 9, 2};
        ASSERT_EQ(dd::FillRect(*s, &r, b), dd::Ok);
        // A rect wholly outside the surface still returns Ok and changes nothing.
        dd::Rect outside{-10, -10, -1, 3};
        ASSERT_EQ(dd::FillRect(*s, &outside, b), dd::Ok);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(PixelAt(*s, x, y), (x >= 3 && y < 2) ? b : a) << x << "," << y;
        // Padding bytes past the last pixel of each row stay untouched.
        int used = 5 * dd::BytesPerPixel(f);
        for (int y = 0; y < 4; ++y)
            for (int i = used; i < s->pitch; ++i) EXPECT_EQ(s->Row(y)[i], 0);
    }
}

TEST(Surfaces, CopyClipsOnBothSides) {
    for (PixelFormat f : kFormats) {
        SCOPED_TRACE(int(f));
        dd::SurfaceRef src = Make(4, 4, f), dst = Make(4, 3, f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Every source pixel gets its own colour from its coordinates, red x * 60 and
                // green y * 60.
                dd::Rect one{x, y, x + 1, y + 1};
                dd::FillRect(*src, &one, dd::PackColor(f, uint8_t(x * 60), uint8_t(y * 60), 100));
            }
        uint32_t bg = dd::PackColor(f, 1, 2, 3);
        dd::FillRect(*dst, nullptr, bg);
        // Source rect hangs off the source's top-left, destination off dst's right edge.
        dd::Rect from{-1, -1, 3, 3};
        // Clipping the source rect to start at (0, 0) moves the destination start by the same one
        // pixel to (3, 1); dst width 4 then keeps only column 3 and dst height 3 keeps rows 1..2,
        // showing source rows 0..1.
        ASSERT_EQ(dd::CopyRect(*dst, 2, 0, *src, from), dd::Ok);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // dst (x,y) shows src (x - 2 - 1, y - 1) where that lies inside both.
                int sx = x - 3, sy = y - 1;
                uint32_t want = (x >= 3 && sy >= 0 && sy < 3 && sx >= 0)
                                    ? dd::PackColor(f, uint8_t(sx * 60), uint8_t(sy * 60), 100)
                                    : bg;
                EXPECT_EQ(PixelAt(*dst, x, y), want) << x << "," << y;
            }
        // Destination above and left of the surface.
        dd::FillRect(*dst, nullptr, bg);
        // The offset (-2, -3) drops source columns 0..1 and rows 0..2, so dst (0, 0) shows src (2,
        // 3), red 120 and green 180, and dst (1, 0) shows src (3, 3).
        ASSERT_EQ(dd::CopyRect(*dst, -2, -3, *src, dd::Rect{0, 0, 4, 4}), dd::Ok);
        EXPECT_EQ(PixelAt(*dst, 0, 0), dd::PackColor(f, 120, 180, 100));
        EXPECT_EQ(PixelAt(*dst, 1, 0), dd::PackColor(f, 180, 180, 100));
        EXPECT_EQ(PixelAt(*dst, 2, 0), bg);
        EXPECT_EQ(PixelAt(*dst, 0, 1), bg);
        // Far outside does nothing and does not fail.
        EXPECT_EQ(dd::CopyRect(*dst, INT_MAX - 1, INT_MIN + 1, *src, dd::Rect{0, 0, 4, 4}), dd::Ok);
        // A source rect spanning almost the whole int range must still clip to the 4 x 4 source
        // and return Ok.
        EXPECT_EQ(dd::CopyRect(*dst, 0, 0, *src, dd::Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}), dd::Ok);
    }
}

TEST(Surfaces, CopyWithinOneSurfaceHandlesOverlap) {
    // A 1 x 4 column holding 1, 2, 3, 4 is copied one row down onto itself.
    dd::SurfaceRef s = Make(1, 4, PixelFormat::Xrgb8888);
    for (int y = 0; y < 4; ++y) {
        dd::Rect one{0, y, 1, y + 1};
        dd::FillRect(*s, &one, uint32_t(y + 1));
    }
    // The expected 1, 1, 2, 3 shows each row is read before it is overwritten; a top-to-bottom
    // copy in place would give 1, 1, 1, 1.
    ASSERT_EQ(dd::CopyRect(*s, 0, 1, *s, dd::Rect{0, 0, 1, 3}), dd::Ok);
    EXPECT_EQ(PixelAt(*s, 0, 0), 1u);
    EXPECT_EQ(PixelAt(*s, 0, 1), 1u);
    EXPECT_EQ(PixelAt(*s, 0, 2), 2u);
    EXPECT_EQ(PixelAt(*s, 0, 3), 3u);
}

TEST(Surfaces, CopyNeedsEqualFormatsAndMarksThePrimary) {
    dd::SurfaceRef a = Make(4, 4, PixelFormat::Rgb565), b = Make(4, 4, PixelFormat::Xrgb8888);
    // Copies between different pixel formats are refused.
    EXPECT_EQ(dd::CopyRect(*a, 0, 0, *b, dd::Rect{0, 0, 4, 4}), dd::ErrInvalidParams);
    dd::SurfaceRef c = Make(4, 4, PixelFormat::Xrgb8888);
    c->primary = true;
    // Only the destination's primary flag counts: copying onto primary c sets its
    // ready_to_present, copying from c onto b does not.
    ASSERT_EQ(dd::CopyRect(*c, 0, 0, *b, dd::Rect{0, 0, 2, 2}), dd::Ok);
    EXPECT_TRUE(c->ready_to_present);
    ASSERT_EQ(dd::CopyRect(*b, 0, 0, *c, dd::Rect{0, 0, 2, 2}), dd::Ok);
    EXPECT_FALSE(b->ready_to_present);
}

TEST(Surfaces, FlipSwapsPixelsAndMarksThePrimary) {
    for (PixelFormat f : kFormats) {
        SCOPED_TRACE(int(f));
        dd::SurfaceRef front = Make(3, 2, f), back = Make(3, 2, f);
        front->primary = true;
        uint32_t red = dd::PackColor(f, 255, 0, 0), blue = dd::PackColor(f, 0, 0, 255);
        dd::FillRect(*front, nullptr, red);
        dd::FillRect(*back, nullptr, blue);
        // Flip exchanges the whole pixel contents, so a second flip restores the front.
        ASSERT_EQ(dd::Flip(*front, *back), dd::Ok);
        EXPECT_TRUE(front->ready_to_present);
        EXPECT_EQ(PixelAt(*front, 2, 1), blue);
        EXPECT_EQ(PixelAt(*back, 0, 0), red);
        ASSERT_EQ(dd::Flip(*front, *back), dd::Ok);
        EXPECT_EQ(PixelAt(*front, 0, 0), red);
    }
    dd::SurfaceRef a = Make(3, 2, PixelFormat::Rgb565), b = Make(3, 3, PixelFormat::Rgb565);
    // Surfaces of different sizes cannot be flipped, and the failed call does not mark the front
    // as ready.
    EXPECT_EQ(dd::Flip(*a, *b), dd::ErrInvalidParams);
    EXPECT_FALSE(a->ready_to_present);
}

TEST(Surfaces, LockAndUnlock) {
    for (PixelFormat f : kFormats) {
        dd::SurfaceRef s = Make(7, 3, f);
        uint8_t* bits = nullptr;
        int pitch = 0;
        // While locked, bits points at the surface's own buffer and pitch matches, so writes go
        // straight into its pixels.
        ASSERT_EQ(dd::Lock(*s, &bits, &pitch), dd::Ok);
        EXPECT_TRUE(s->locked);
        EXPECT_EQ(bits, s->pixels.data());
        EXPECT_EQ(pitch, s->pitch);
        // Writes through the lock show up in fills' pixel values.
        uint32_t v = dd::PackColor(f, 0, 255, 0);
        // Writes pixel (6, 2) least significant byte first, the byte order PixelAt is expected to
        // read back.
        for (int i = 0; i < dd::BytesPerPixel(f); ++i) bits[2 * pitch + 6 * dd::BytesPerPixel(f) + i] = uint8_t(v >> (8 * i));
        uint8_t* again = nullptr;
        // A second Lock fails while the first is held; after Unlock, a second Unlock reports
        // ErrNotLocked.
        EXPECT_EQ(dd::Lock(*s, &again, &pitch), dd::ErrSurfaceLocked);
        ASSERT_EQ(dd::Unlock(*s), dd::Ok);
        EXPECT_EQ(dd::Unlock(*s), dd::ErrNotLocked);
        EXPECT_EQ(PixelAt(*s, 6, 2), v);
        // A null bits pointer is rejected and leaves the surface unlocked.
        EXPECT_EQ(dd::Lock(*s, nullptr, &pitch), dd::ErrInvalidParams);
        EXPECT_FALSE(s->locked);
    }
}

TEST(Surfaces, FlipRefusesLockedSurfaces) {
    dd::SurfaceRef a = Make(2, 2, PixelFormat::Xrgb8888), b = Make(2, 2, PixelFormat::Xrgb8888);
    uint8_t* bits;
    // A null pitch pointer is accepted, unlike a null bits pointer.
    ASSERT_EQ(dd::Lock(*b, &bits, nullptr), dd::Ok);
    // Flip refuses while the back surface is locked and leaves its buffer where the lock pointer
    // points.
    EXPECT_EQ(dd::Flip(*a, *b), dd::ErrSurfaceLocked);
    EXPECT_EQ(bits, b->pixels.data());
    dd::Unlock(*b);
}

}  // namespace
