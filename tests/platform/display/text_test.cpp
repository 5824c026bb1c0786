/*
 * Tests the dd text path: BeginText opens a TextContext on a surface, SelectFont and the colour
 * and background setters configure it, DrawText and TextWidth use it, and EndText closes it.
 * Colours for the context are given as 0x00BBGGRR, which is why kRedBgr comes out as PackColor red
 * in every format. FindInk scans a surface for one exact pixel value and reports its count and
 * inclusive bounding box, so the tests can check where glyphs landed, how big they are and that no
 * blended shades appear. Further tests cover clipping at extreme positions, frames of repeated
 * text that must not allocate, and null arguments.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/display/display.h"
#include "support/allocation_counter.h"

namespace {

using dd::PixelAt;
using dd::PixelFormat;

// Context colours are blue-green-red, so red sits in the low byte and blue in bits 16..23.
constexpr uint32_t kRedBgr = 0x0000FF, kBlueBgr = 0xFF0000;

struct Ink {
    long count = 0;
    // The bounds start inverted so the first match sets all four; with no match they keep these
    // values and count stays 0.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;   // inclusive bounds
};

Ink FindInk(const dd::Surface& s, uint32_t pixel) {
    Ink ink;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (PixelAt(s, x, y) == pixel) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

dd::SurfaceRef Make(int w, int h, PixelFormat f) {
    dd::SurfaceRef s;
    EXPECT_EQ(dd::CreateSurface(w, h, f, s), dd::Ok);
    return s;
}

// Draws text on a fresh surface and returns it.
dd::SurfaceRef Draw(PixelFormat f, int x, int y, int height, int weight, const std::string& text,
                    int w = 120, int h = 40) {
    dd::SurfaceRef s = Make(w, h, f);
    // If BeginText fails, the blank surface is returned so the caller's checks fail instead of
    // using a null context.
    dd::TextContext* ctx = nullptr;
    EXPECT_EQ(dd::BeginText(*s, &ctx), dd::Ok);
    if (!ctx) return s;
    EXPECT_EQ(dd::SelectFont(ctx, height, weight), dd::Ok);
    dd::SetTextColor(ctx, kRedBgr);
    // With a transparent background only glyph pixels are written and the rest keeps its initial
    // value.
    dd::SetBackgroundOpaque(ctx, false);
    EXPECT_EQ(dd::DrawText(ctx, x, y, text), dd::Ok);
    EXPECT_EQ(dd::EndText(ctx), dd::Ok);
    return s;
}

TEST(Text, RedOnBlackIsNotAntialiased) {
    dd::SurfaceRef s = Draw(PixelFormat::Xrgb8888, 4, 4, 20, 400, "Hello");
    uint32_t red = dd::PackColor(PixelFormat::Xrgb8888, 255, 0, 0);
    long reds = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            uint32_t p = PixelAt(*s, x, y);
            // Anything other than pure red or untouched black would be a blended edge pixel.
            ASSERT_TRUE(p == red || p == 0) << std::hex << p << " at " << std::dec << x << "," << y;
            reds += p == red;
        }
    EXPECT_GT(reds, 40);
}

TEST(Text, InkStaysInTheCellAndGrowsWithHeight) {
    // 0xFFFF0000 is red as PackColor gives it for Xrgb8888, with the alpha byte 0xFF.
    Ink ink12 = FindInk(*Draw(PixelFormat::Xrgb8888, 10, 5, 12, 400, "Hello"), 0xFFFF0000);
    Ink ink20 = FindInk(*Draw(PixelFormat::Xrgb8888, 10, 5, 20, 400, "Hello"), 0xFFFF0000);
    // Text drawn at (10, 5) must keep its ink in rows 5 .. 5 + height - 1 and not reach left of x
    // = 10.
    for (auto [ink, cell] : {std::pair{ink12, 12}, std::pair{ink20, 20}}) {
        SCOPED_TRACE(cell);
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.top, 5);
        EXPECT_LT(ink.bottom, 5 + cell);
        EXPECT_GE(ink.left, 10);
    }
    EXPECT_GT(ink20.bottom - ink20.top, ink12.bottom - ink12.top);
    EXPECT_GT(ink20.right - ink20.left, ink12.right - ink12.left);
    EXPECT_GT(ink20.count, ink12.count);
}

TEST(Text, WidthSumsAdvancesAndBoldIsHeavier) {
    dd::SurfaceRef s = Make(8, 8, PixelFormat::Xrgb8888);
    dd::TextContext* ctx = nullptr;
    ASSERT_EQ(dd::BeginText(*s, &ctx), dd::Ok);
    ASSERT_EQ(dd::SelectFont(ctx, 20), dd::Ok);
    int h = dd::TextWidth(ctx, "H"), e = dd::TextWidth(ctx, "e");
    EXPECT_GT(h, 0);
    // The width of "HeeH" must equal the sum of its glyph advances, so no adjustment between
    // letter pairs is applied.
    EXPECT_EQ(dd::TextWidth(ctx, "HeeH"), 2 * h + 2 * e);
    EXPECT_EQ(dd::TextWidth(ctx, ""), 0);
    int regular = dd::TextWidth(ctx, "Hello");
    ASSERT_EQ(dd::SelectFont(ctx, 12), dd::Ok);
    EXPECT_LT(dd::TextWidth(ctx, "Hello"), regular);
    ASSERT_EQ(dd::SelectFont(ctx, 20, 700), dd::Ok);
    EXPECT_GT(dd::TextWidth(ctx, "Hello"), regular);
    // Font heights of zero or below are refused.
    EXPECT_EQ(dd::SelectFont(ctx, 0), dd::ErrInvalidParams);
    EXPECT_EQ(dd::SelectFont(ctx, -5), dd::ErrInvalidParams);
    EXPECT_EQ(dd::EndText(ctx), dd::Ok);

    Ink normal = FindInk(*Draw(PixelFormat::Xrgb8888, 2, 2, 20, 400, "Hello"), 0xFFFF0000);
    Ink bold = FindInk(*Draw(PixelFormat::Xrgb8888, 2, 2, 20, 700, "Hello"), 0xFFFF0000);
    // At the same height the 700 weight must cover more pixels than 400.
    EXPECT_GT(bold.count, normal.count);
}

TEST(Text, OpaqueBackgroundFillsTheCellBox) {
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Bgr888, PixelFormat::Xrgb8888}) {
        SCOPED_TRACE(int(f));
        dd::SurfaceRef s = Make(100, 40, f);
        // Packed per format for comparing pixels, while the context itself takes the kRedBgr and
        // kBlueBgr values.
        uint32_t green = dd::PackColor(f, 0, 255, 0), red = dd::PackColor(f, 255, 0, 0),
                 blue = dd::PackColor(f, 0, 0, 255);
        dd::FillRect(*s, nullptr, green);
        dd::TextContext* ctx = nullptr;
        ASSERT_EQ(dd::BeginText(*s, &ctx), dd::Ok);
        ASSERT_EQ(dd::SelectFont(ctx, 16), dd::Ok);
        dd::SetTextColor(ctx, kRedBgr);
        dd::SetBackgroundColor(ctx, kBlueBgr);
        dd::SetBackgroundOpaque(ctx, true);
        // The opaque box must span the measured width and the font height, here 16 rows from y =
        // 9.
        int width = dd::TextWidth(ctx, "Hi!");
        ASSERT_EQ(dd::DrawText(ctx, 7, 9, "Hi!"), dd::Ok);
        dd::EndText(ctx);
        long reds = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                uint32_t p = PixelAt(*s, x, y);
                bool inside = x >= 7 && x < 7 + width && y >= 9 && y < 9 + 16;
                if (inside) {
                    // Inside the box each pixel is glyph red or background blue; outside it the
                    // green fill must be untouched.
                    ASSERT_TRUE(p == red || p == blue) << x << "," << y;
                    reds += p == red;
                } else {
                    ASSERT_EQ(p, green) << x << "," << y;
                }
            }
        EXPECT_GT(reds, 0);
    }
}

TEST(Text, ClippedAtEveryEdge) {
    // Positions hang off each edge, lie far outside or sit at the int limits, and drawing must
    // still return Ok without touching memory past the surface.
    struct { int x, y; } places[] = {{-6, -7}, {110, 30}, {-3, 35}, {115, -4},
                                     {INT_MAX - 5, INT_MAX - 5}, {INT_MIN, INT_MIN}, {-100000, 10}};
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Bgr888, PixelFormat::Xrgb8888}) {
        for (auto& p : places) {
            dd::SurfaceRef s = Make(120, 40, f);
            dd::TextContext* ctx = nullptr;
            ASSERT_EQ(dd::BeginText(*s, &ctx), dd::Ok);
            dd::SelectFont(ctx, 24, 700);
            dd::SetTextColor(ctx, kRedBgr);
            dd::SetBackgroundColor(ctx, kBlueBgr);
            // The string mixes descenders with the bytes 0xC9, 0xFF and 0x01 beside plain letters.
            EXPECT_EQ(dd::DrawText(ctx, p.x, p.y, "Wg\xC9\xFF\x01 clipped"), dd::Ok);
            dd::EndText(ctx);
        }
    }
    // The visible part of clipped text matches the same text drawn in full.
    dd::SurfaceRef full = Draw(PixelFormat::Rgb565, 10, 10, 24, 400, "HgHg", 140, 60);
    // Drawn at (-6, -7) instead of (10, 10), so the offset is 10 - (-6) = 16 and 10 - (-7) = 17;
    // the 140 x 60 full surface covers every shifted pixel of the 120 x 40 cut one.
    dd::SurfaceRef cut = Draw(PixelFormat::Rgb565, -6, -7, 24, 400, "HgHg");
    long reds = 0;
    for (int y = 0; y < cut->height; ++y)
        for (int x = 0; x < cut->width; ++x) {
            ASSERT_EQ(PixelAt(*cut, x, y), PixelAt(*full, x + 16, y + 17)) << x << "," << y;
            // 0xF800 is pure red in Rgb565.
            reds += PixelAt(*cut, x, y) == 0xF800;
        }
    EXPECT_GT(reds, 0);
    // The cut copy holds some but not all of the ink, showing part of the text was really clipped.
    EXPECT_LT(reds, FindInk(*full, 0xF800).count);
}

TEST(Text, RedrawingCachedTextDoesNotAllocate) {
    dd::SurfaceRef s = Make(200, 60, PixelFormat::Xrgb8888);
    dd::TextContext* ctx = nullptr;
    ASSERT_EQ(dd::BeginText(*s, &ctx), dd::Ok);
    const std::string line1 = "Frame 123 fps 60.0", line2 = "Camera: (1.5, -2, 3)";
    // Each frame selects two fonts, draws with both background modes and measures, so all of these
    // must be served without new allocations once warmed up.
    auto frame = [&] {
        dd::SelectFont(ctx, 14, 400);
        dd::DrawText(ctx, 0, 0, line1);
        dd::SelectFont(ctx, 18, 700);
        dd::SetBackgroundOpaque(ctx, true);
        dd::DrawText(ctx, 0, 20, line2);
        dd::SetBackgroundOpaque(ctx, false);
        return dd::TextWidth(ctx, line2);
    };
    long start = AllocationCount();
    frame();
    long before = AllocationCount();
    EXPECT_GT(before, start);   // the first frame fills the cache, so counting works
    for (int i = 0; i < 5; ++i) frame();
    // Five more identical frames must reuse what the first one built.
    EXPECT_EQ(AllocationCount(), before);
    dd::EndText(ctx);
}

TEST(Text, BadArguments) {
    dd::SurfaceRef s = Make(4, 4, PixelFormat::Xrgb8888);
    // Null context or output pointer gives ErrInvalidParams; TextWidth, which returns a width,
    // gives 0 instead.
    EXPECT_EQ(dd::BeginText(*s, nullptr), dd::ErrInvalidParams);
    EXPECT_EQ(dd::DrawText(nullptr, 0, 0, "x"), dd::ErrInvalidParams);
    EXPECT_EQ(dd::EndText(nullptr), dd::ErrInvalidParams);
    EXPECT_EQ(dd::SelectFont(nullptr, 12), dd::ErrInvalidParams);
    EXPECT_EQ(dd::TextWidth(nullptr, "x"), 0);
}

}  // namespace
