// Emulated display: display modes, pixel surfaces, blits, flips, text on surfaces and
// the picture readers. A display mode is the size and pixel format of the primary
// surface and its back buffer, not a change of the monitor's mode.
// Every call returns 0 on success or one of the error codes below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/ref.h"

namespace dd {

enum Result : int32_t {
    Ok = 0,
    ErrInvalidParams = -1,
    ErrUnsupportedMode = -2,
    ErrNoPrimary = -3,
    ErrSurfaceLocked = -4,
    ErrNotLocked = -5,
    ErrOutOfMemory = -6,
    ErrNoFont = -7,
};

enum class PixelFormat : uint8_t {
    Rgb565,    // 16 bits: rrrrrggg gggbbbbb, little-endian words
    Bgr888,    // 24 bits: bytes blue, green, red
    Xrgb8888,  // 32 bits: 0xAARRGGBB words (bytes blue, green, red, alpha)
};
int BitsPerPixel(PixelFormat f);
int BytesPerPixel(PixelFormat f);
// Packs 8-bit red, green, blue (and alpha for 32 bits) into the format's pixel value.
uint32_t PackColor(PixelFormat f, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
void UnpackColor(PixelFormat f, uint32_t pixel, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a);

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;   // right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct Surface : plat::RefCounted {
    int width = 0, height = 0, pitch = 0;   // pitch in bytes
    PixelFormat format = PixelFormat::Xrgb8888;
    std::vector<uint8_t> pixels;            // height * pitch bytes, top row first
    bool locked = false;
    bool primary = false;
    bool ready_to_present = false;          // set by Flip and copies into the primary
    uint8_t* Row(int y) { return pixels.data() + size_t(y) * pitch; }
    const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * pitch; }
};
using SurfaceRef = plat::Ref<Surface>;

// ---- modes and drivers ------------------------------------------------------------------
struct DisplayMode {
    int width = 0, height = 0, bits = 0;
};
struct DriverInfo {
    std::string description;   // "Primary Display Driver"
    std::string name;          // "display"
    uint8_t guid[16] = {};     // all zero: the primary display
};
std::vector<DriverInfo> EnumerateDrivers();
// 640x480, 800x600, 1024x768 at 16, 24 and 32 bits.
bool IsSupportedMode(int width, int height, int bits);
int SetDisplayMode(int width, int height, int bits);  // ErrUnsupportedMode when refused
DisplayMode CurrentMode();
// Test hook: SetDisplayMode refuses these modes until cleared.
void RefuseMode(int width, int height, int bits);
void ClearRefusedModes();

// The primary surface and its back buffer for the current mode. Earlier ones become
// invalid when the mode changes (callers make new ones).
int CreatePrimary(SurfaceRef& primary, SurfaceRef& back_buffer);
SurfaceRef PrimarySurface();   // the latest primary, or null
int CreateSurface(int width, int height, PixelFormat format, SurfaceRef& out);

// ---- pixel operations --------------------------------------------------------------------
// Fills rect (null = whole surface, clipped to it) with a pixel value of the surface format.
int FillRect(Surface& dst, const Rect* rect, uint32_t pixel);
// Copies src_rect of src to (x, y) of dst, clipped; formats must match.
int CopyRect(Surface& dst, int x, int y, const Surface& src, const Rect& src_rect);
// Swaps the pixels of the primary and its back buffer; never reports "still drawing".
int Flip(Surface& primary, Surface& back_buffer);
// The pixel value at (x, y) in the surface's own format; (x, y) must lie inside.
uint32_t PixelAt(const Surface& s, int x, int y);
int Lock(Surface& s, uint8_t** bits, int* pitch);
int Unlock(Surface& s);
// Nothing to do here: dialogs are drawn over the picture.
inline int FlipToGdiSurface() { return Ok; }

// ---- text on a surface ------------------------------------------------------------------
// FreeType with DejaVu Sans, not antialiased. Colours are 0x00BBGGRR.
struct TextContext;
int BeginText(Surface& s, TextContext** ctx);
int EndText(TextContext* ctx);
// Cell height in pixels (a font "of height 20" is a cell height); bold when weight >= 700.
int SelectFont(TextContext* ctx, int cell_height, int weight = 400);
void SetTextColor(TextContext* ctx, uint32_t bgr);
void SetBackgroundColor(TextContext* ctx, uint32_t bgr);
void SetBackgroundOpaque(TextContext* ctx, bool opaque);
// Draws text with its cell's top-left corner at (x, y), clipped to the surface.
int DrawText(TextContext* ctx, int x, int y, const std::string& text);
int TextWidth(TextContext* ctx, const std::string& text);

// ---- pictures -----------------------------------------------------------------------------
// A decoded picture, top row first, pixels as 0x00BBGGRR like GDI.
struct Picture {
    int width = 0, height = 0;
    int source_bits = 0;             // bits per pixel of the file
    std::vector<uint32_t> pixels;    // width * height
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
// BMP: 1, 4, 8, 16 (5-5-5 and bit fields), 24, 32 bits; RLE4, RLE8; both row orders.
// false with a short reason in error when the data is not a picture it can read.
bool ReadBmp(const std::string& path, Picture& out, std::string& error);
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out, std::string& error);
// PPM: binary P6 and text P3, maxval up to 65535.
bool ReadPpm(const std::string& path, Picture& out, std::string& error);
bool DecodePpm(const uint8_t* data, size_t size, Picture& out, std::string& error);
// Writes the surface as an RGB PNG file; false with a reason when it cannot.
bool WritePng(const Surface& s, const std::string& path, std::string& error);

// Largest picture either reader accepts, against hostile headers.
constexpr int kMaxPictureSide = 16384;

}  // namespace dd
