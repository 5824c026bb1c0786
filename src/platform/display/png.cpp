// PNG pictures of surfaces: screenshots and rendered scenes for users and tests.
#include "platform/display/display.h"
#include "platform/sys/sys.h"

#include <png.h>

#include <new>

namespace dd {

namespace {

// libpng writes into memory; the file is written whole by the atomic writer afterwards.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void NoFlush(png_structp) {}

}  // namespace

bool WritePng(const Surface& s, const std::string& path, std::string& error) {
    if (s.width <= 0 || s.height <= 0) {
        error = "empty surface";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(s.width) * 3);
    std::vector<uint8_t> encoded;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_set_write_fn(png, &encoded, AppendBytes, NoFlush);
        png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int bpp = BytesPerPixel(s.format);
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* src = s.Row(y);
            for (int x = 0; x < s.width; ++x) {
                uint32_t pixel = 0;
                for (int b = 0; b < bpp; ++b) pixel |= uint32_t(src[x * bpp + b]) << (8 * b);
                uint8_t a;
                UnpackColor(s.format, pixel, row[x * 3], row[x * 3 + 1], row[x * 3 + 2], a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A fresh temporary (mkstemp) beside the target, renamed over it: an old picture
    // survives a failure, and a link planted at any name is replaced, never followed.
    if (ok) ok = sys::WriteFileAtomic(path, encoded.data(), encoded.size(), 0644);
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace dd
