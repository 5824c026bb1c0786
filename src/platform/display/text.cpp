// Text on surfaces with FreeType: one regular and one bold face, drawn without
// antialiasing into the surface's pixels.
#include "platform/display/display.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#ifndef MRVX_FONT
// The default regular face. The bold file is looked up in the same directory by BoldFontPath.
#define MRVX_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace dd {

// Per-caller drawing state, made by BeginText and freed by EndText. The colours are stored with
// red in the low byte, which is the order SurfaceColor reads.
struct TextContext {
    SurfaceRef surface;
    // EffectiveFace turns this into the face that actually draws.
    int face = 0;          // 0 regular, 1 bold
    int cell_height = 16;
    uint32_t color = 0x000000;        // GDI starts with black text
    uint32_t background = 0xFFFFFF;   // on an opaque white background
    bool opaque = true;
};

namespace {

// Keeps height<<6 and the cache keys within range. SelectFont rejects anything larger.
constexpr int kMaxCellHeight = 1024;
// Cleared when exceeded; overlays use a handful of sizes and a few dozen characters.
constexpr size_t kMaxCachedGlyphs = 4096;

// left and top are offsets from the pen and the baseline. advance is in whole pixels.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> ink;   // width * rows, 1 where the glyph sets a pixel
};

// One process-wide set of fonts and caches. Every field is used under lock.
struct Fonts {
    std::mutex lock;
    bool tried = false;
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
    // 0 means no size applied, so the next ApplySize calls FreeType again.
    int applied_height[2] = {0, 0};   // size currently requested on each face
    // The height fits in 11 bits because it is capped at 1024.
    std::unordered_map<uint32_t, int> ascenders;   // (face, height) -> pixels
    // The key is face<<19 | height<<8 | char.
    std::unordered_map<uint32_t, Glyph> glyphs;    // (face, height, char)
};

Fonts& TheFonts() {
    static Fonts f;
    return f;
}

// With no slash in the regular path, the bold face is looked for as ./DejaVuSans-Bold.ttf.
std::string BoldFontPath() {
    std::string regular = MRVX_FONT;
    size_t slash = regular.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : regular.substr(0, slash);
    return dir + "/DejaVuSans-Bold.ttf";
}

// Loads the faces on first use and keeps them for the life of the process.
bool LoadFonts(Fonts& f) {
    // Loading is attempted once. After that the answer is whether the regular face loaded, and a
    // failure is not retried.
    if (f.tried) return f.faces[0] != nullptr;
    f.tried = true;
    if (FT_Init_FreeType(&f.library) != 0) {
        f.library = nullptr;
        return false;
    }
    if (FT_New_Face(f.library, MRVX_FONT, 0, &f.faces[0]) != 0) {
        f.faces[0] = nullptr;
        return false;
    }
    // A missing bold face is not an error.
    if (FT_New_Face(f.library, BoldFontPath().c_str(), 0, &f.faces[1]) != 0) f.faces[1] = nullptr;
    return true;
}

// Bold falls back to the regular face when the bold file is missing.
int EffectiveFace(const Fonts& f, int face) { return face == 1 && f.faces[1] ? 1 : 0; }

// The caller holds the fonts lock. A failure resets the applied height to 0, so the next call
// retries.
bool ApplySize(Fonts& f, int face, int height) {
    if (f.applied_height[face] == height) return true;
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_CELL;   // "height 20" means the whole cell
    req.width = 0;
    // FreeType takes 26.6 fixed point, so a height of 20 becomes 1280.
    req.height = FT_Long(height) << 6;
    if (FT_Request_Size(f.faces[face], &req) != 0) {
        f.applied_height[face] = 0;
        return false;
    }
    f.applied_height[face] = height;
    return true;
}

int Ascender(Fonts& f, int face, int height) {
    // A failed size is cached as 0 and not retried.
    uint32_t key = uint32_t(face) << 11 | uint32_t(height);
    auto it = f.ascenders.find(key);
    if (it != f.ascenders.end()) return it->second;
    int asc = 0;
    // Rounds 26.6 to the nearest pixel. For example, 950 plus 32, shifted right by 6, gives 15.
    if (ApplySize(f, face, height)) asc = int((f.faces[face]->size->metrics.ascender + 32) >> 6);
    f.ascenders.emplace(key, asc);
    return asc;
}

const Glyph& GetGlyph(Fonts& f, int face, int height, uint8_t ch) {
    uint32_t key = uint32_t(face) << 19 | uint32_t(height) << 8 | ch;
    auto it = f.glyphs.find(key);
    if (it != f.glyphs.end()) return it->second;
    // The empty entry goes in first, so any failure below stays cached as a glyph with no ink and
    // no advance. unordered_map references survive rehashing, and are lost only when DrawText or
    // TextWidth clears the map.
    Glyph& g = f.glyphs[key];
    if (!ApplySize(f, face, height)) return g;
    FT_Face ft = f.faces[face];
    // Latin-1 bytes are their own Unicode code points.
    if (FT_Load_Char(ft, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = ft->glyph;
    // Outline glyphs that FT_Load_Char did not leave as a bitmap are rendered here.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return g;
    g.advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    // Blank glyphs such as space keep their advance but carry no ink.
    if (g.width <= 0 || g.rows <= 0 || !bm.buffer) {
        g.width = g.rows = 0;
        return g;
    }
    g.ink.assign(size_t(g.width) * g.rows, 0);
    // A negative pitch means rows are stored bottom-up. The row index is flipped so that ink row 0
    // is the top.
    int stride = std::abs(bm.pitch);
    for (int r = 0; r < g.rows; ++r) {
        const uint8_t* row = bm.buffer + size_t(bm.pitch >= 0 ? r : g.rows - 1 - r) * stride;
        for (int c = 0; c < g.width; ++c) {
            // Mono bitmaps pack 8 pixels per byte, most significant bit first. Grey bitmaps count
            // as ink from 128 up.
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] >> (7 - (c & 7))) & 1
                                                          : row[c] >= 128;
            g.ink[size_t(r) * g.width + c] = on ? 1 : 0;
        }
    }
    return g;
}

// Takes red from the low byte. For example, 0x0000FF is pure red.
uint32_t SurfaceColor(PixelFormat f, uint32_t bgr) {
    return PackColor(f, uint8_t(bgr), uint8_t(bgr >> 8), uint8_t(bgr >> 16));
}

// Stricter than Consistent in surfaces.cpp: a surface with a zero side is refused.
bool Usable(const Surface& s) {
    return s.width > 0 && s.height > 0 && s.pitch >= int64_t(s.width) * BytesPerPixel(s.format) &&
           s.pixels.size() >= size_t(s.height) * size_t(s.pitch);
}

// The caller holds the fonts lock. Advances are summed in 64 bits, so long strings cannot
// overflow.
int64_t WidthLocked(Fonts& f, int face, int height, const std::string& text) {
    int64_t w = 0;
    for (char c : text) w += GetGlyph(f, face, height, uint8_t(c)).advance;
    return w;
}

}  // namespace

// *ctx is null after any failure, and a context is made only once a font has loaded.
int BeginText(Surface& s, TextContext** ctx) {
    if (!ctx) return ErrInvalidParams;
    *ctx = nullptr;
    if (!Usable(s)) return ErrInvalidParams;
    Fonts& f = TheFonts();
    {
        std::lock_guard<std::mutex> g(f.lock);
        if (!LoadFonts(f)) return ErrNoFont;
    }
    auto* c = new TextContext;
    c->surface = SurfaceRef(&s);
    *ctx = c;
    return Ok;
}

int EndText(TextContext* ctx) {
    if (!ctx) return ErrInvalidParams;
    delete ctx;
    return Ok;
}

int SelectFont(TextContext* ctx, int cell_height, int weight) {
    // 700 and above is bold. For example, 400 stays regular.
    if (!ctx || cell_height <= 0 || cell_height > kMaxCellHeight) return ErrInvalidParams;
    ctx->cell_height = cell_height;
    ctx->face = weight >= 700 ? 1 : 0;
    return Ok;
}

void SetTextColor(TextContext* ctx, uint32_t bgr) {
    // The top byte is dropped.
    if (ctx) ctx->color = bgr & 0xFFFFFF;
}

void SetBackgroundColor(TextContext* ctx, uint32_t bgr) {
    if (ctx) ctx->background = bgr & 0xFFFFFF;
}

void SetBackgroundOpaque(TextContext* ctx, bool opaque) {
    if (ctx) ctx->opaque = opaque;
}

int DrawText(TextContext* ctx, int x, int y, const std::string& text) {
    if (!ctx || !ctx->surface) return ErrInvalidParams;
    Surface& s = *ctx->surface;
    if (!Usable(s)) return ErrInvalidParams;
    Fonts& f = TheFonts();
    std::lock_guard<std::mutex> lock(f.lock);
    if (!LoadFonts(f)) return ErrNoFont;
    // Clearing only here keeps the glyph references below valid for the whole call.
    if (f.glyphs.size() > kMaxCachedGlyphs) f.glyphs.clear();
    int face = EffectiveFace(f, ctx->face);
    int height = ctx->cell_height;
    int bytes = BytesPerPixel(s.format);

    if (ctx->opaque) {
        // The background box spans the text's advance width and one cell height, clipped to the
        // surface. For example, x=-10 and width 50 on a 30-wide surface give a box from 0 to 30.
        int64_t right = std::min<int64_t>(int64_t(x) + WidthLocked(f, face, height, text), s.width);
        int64_t bottom = std::min<int64_t>(int64_t(y) + height, s.height);
        Rect box{std::max(x, 0), std::max(y, 0), int(std::max<int64_t>(right, 0)),
                 int(std::max<int64_t>(bottom, 0))};
        // FillRect clips again and ignores an empty box. Its result is not checked.
        FillRect(s, &box, SurfaceColor(s.format, ctx->background));
    }

    uint32_t ink = SurfaceColor(s.format, ctx->color);
    // The baseline is the cell top plus the ascender of the face at this height.
    int64_t baseline = int64_t(y) + Ascender(f, face, height);
    int64_t pen = x;
    for (char c : text) {
        // Glyphs that start left of 0 are still drawn, so their visible part shows. Drawing stops
        // once the pen passes the right edge.
        if (pen >= s.width) break;
        const Glyph& g = GetGlyph(f, face, height, uint8_t(c));
        for (int r = 0; r < g.rows; ++r) {
            int64_t py = baseline - g.top + r;
            if (py < 0 || py >= s.height) continue;
            uint8_t* row = s.Row(int(py));
            for (int col = 0; col < g.width; ++col) {
                int64_t px = pen + g.left + col;
                // Each pixel is clipped on its own, so glyphs may hang off any side.
                if (px < 0 || px >= s.width || !g.ink[size_t(r) * g.width + col]) continue;
                uint8_t* p = row + size_t(px) * bytes;
                // Writes the low byte first, as StorePixel does.
                for (int i = 0; i < bytes; ++i) p[i] = uint8_t(ink >> (8 * i));
            }
        }
        pen += g.advance;
    }
    return Ok;
}

// A null context or a missing font returns 0, the same as empty text.
int TextWidth(TextContext* ctx, const std::string& text) {
    if (!ctx) return 0;
    Fonts& f = TheFonts();
    std::lock_guard<std::mutex> lock(f.lock);
    if (!LoadFonts(f)) return 0;
    if (f.glyphs.size() > kMaxCachedGlyphs) f.glyphs.clear();
    int64_t w = WidthLocked(f, EffectiveFace(f, ctx->face), ctx->cell_height, text);
    // Clamped, so very long strings cannot wrap negative.
    return int(std::min<int64_t>(w, INT32_MAX));
}

}  // namespace dd
