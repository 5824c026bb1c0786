// Textures: texels as ARGB words, from picture files or from surfaces.
#include "platform/rm/rm.h"

namespace rm {

bool Texture::HasAlpha() const {
    for (uint32_t t : texels)
        if ((t >> 24) != 0xFF) return true;
    return false;
}

// Pictures come as 0x00BBGGRR (GDI order); texels are 0xAARRGGBB.
static uint32_t FromGdi(uint32_t c) {
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

int LoadTexture(const std::string& path, Ref<Texture>& out) {
    std::string found = FindFile(path);
    if (found.empty()) return ErrFileNotFound;
    // BMP, PPM, PNG, JPEG or TGA; the reader refuses anything but a regular file.
    dd::Picture pic;
    std::string error;
    if (!dd::ReadPicture(found, pic, error) || pic.width <= 0 || pic.height <= 0) return ErrBadFile;
    auto t = Ref<Texture>::Adopt(new Texture);
    t->name = path;
    t->file = found;
    t->width = pic.width;
    t->height = pic.height;
    // Converted where they lie: a large picture is never held twice.
    t->texels = std::move(pic.pixels);
    for (uint32_t& texel : t->texels) texel = FromGdi(texel);
    out = t;
    return Ok;
}

// Reads every pixel of the surface into ARGB texels.
static int ReadSurface(Texture& t) {
    const dd::Surface* s = t.surface.get();
    if (!s || s->width <= 0 || s->height <= 0) return ErrBadValue;
    const int bpp = dd::BytesPerPixel(s->format);
    if (s->pitch < s->width * bpp || s->pixels.size() < size_t(s->pitch) * s->height) return ErrBadValue;
    t.width = s->width;
    t.height = s->height;
    t.texels.assign(size_t(s->width) * s->height, 0);
    for (int y = 0; y < s->height; ++y) {
        const uint8_t* row = s->Row(y);
        for (int x = 0; x < s->width; ++x) {
            const uint8_t* p = row + size_t(x) * bpp;
            uint32_t argb = 0;
            switch (s->format) {
            case dd::PixelFormat::Rgb565: {
                uint32_t w = uint32_t(p[0] | p[1] << 8);
                uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
                argb = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                break;
            }
            case dd::PixelFormat::Bgr888:
                argb = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                break;
            case dd::PixelFormat::Xrgb8888: {
                uint32_t w = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                if (t.order == TexelOrder::Abgr)
                    w = (w & 0xFF00FF00u) | (w & 0xFF) << 16 | (w >> 16 & 0xFF);
                argb = t.surface_alpha ? w : (w | 0xFF000000u);
                break;
            }
            }
            t.texels[size_t(y) * s->width + x] = argb;
        }
    }
    return Ok;
}

int CreateTextureFromSurface(dd::Surface* surface, Ref<Texture>& out, TexelOrder order, bool use_alpha) {
    if (!surface) return ErrBadValue;
    auto t = Ref<Texture>::Adopt(new Texture);
    t->surface = Ref<dd::Surface>(surface);
    t->order = order;
    t->surface_alpha = use_alpha;
    if (int r = ReadSurface(*t)) return r;
    out = t;
    return Ok;
}

int Texture::Changed(bool pixels, bool /*palette: texels carry no palette*/) {
    if (!pixels || !surface) return Ok;
    return ReadSurface(*this);
}

}  // namespace rm
