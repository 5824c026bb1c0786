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
// Test hook: the latest modes SetDisplayMode set (a few dozen), oldest first.
std::vector<DisplayMode> ModesSet();
void ClearModesSet();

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
// Largest picture any reader accepts: sides up to 8192 pixels, so at most 64 M pixels
// (256 MB as 32-bit pixels). Checked on the header, before anything is allocated.
constexpr int kMaxPictureSide = 8192;
constexpr uint64_t kMaxPicturePixels = uint64_t(kMaxPictureSide) * kMaxPictureSide;
// true when a picture of that size may be read; else error says, for example,
// "BMP picture 16384 x 4096 is too large (at most 8192 x 8192 pixels)".
bool CheckPictureSize(const char* kind, int64_t width, int64_t height, std::string& error);
// Largest BMP or PPM file read (a 32-bit BMP or a 48-bit PPM of the largest picture fits)
// and largest PNG, JPEG or TGA file (stb_image holds the file, its unpacked data and the
// picture at once, so these stay smaller).
constexpr uint64_t kMaxPictureFileBytes = 400ull << 20;
constexpr uint64_t kMaxPackedPictureFileBytes = 128ull << 20;

// The Read functions read the file through sys::ReadFileBytes (regular files only) and
// give false with a short reason in error when it is not a picture they can read; a
// reason about the file itself leaves the path out ("is a directory").
// BMP: 1, 4, 8, 16 (5-5-5 and bit fields), 24, 32 bits; RLE4, RLE8; both row orders.
bool ReadBmp(const std::string& path, Picture& out, std::string& error);
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out, std::string& error);
// Pixels the run-length decoder stored for the last BMP decoded on this thread. A run
// reaching past the right edge counts only what it covers: tests see that a hostile file
// costs no more than its picture.
uint64_t LastBmpRunPixels();
// PPM: binary P6 and text P3, maxval up to 65535.
bool ReadPpm(const std::string& path, Picture& out, std::string& error);
bool DecodePpm(const uint8_t* data, size_t size, Picture& out, std::string& error);
// PNG, JPEG and TGA through stb_image (Debian's libstb), for textures made by today's
// tools; alpha is dropped like the other readers have none. kind is "PNG", "JPEG" or
// "TGA": the file must be of that kind.
bool DecodePacked(const uint8_t* data, size_t size, const char* kind, Picture& out, std::string& error);
// Any picture a texture may come from: BMP and PPM by the program's own readers, PNG,
// JPEG and TGA as above. Chosen by content; TGA, which has no signature, by its extension.
bool ReadPicture(const std::string& path, Picture& out, std::string& error);
// Writes the surface as an RGB PNG file; false with a reason when it cannot.
bool WritePng(const Surface& s, const std::string& path, std::string& error);

}  // namespace dd
