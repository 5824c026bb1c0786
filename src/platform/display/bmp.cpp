// BMP reader: OS/2 core and Windows info headers (v3, v4, v5), 1 to 32 bits,
// RLE4 and RLE8. Every read is checked against the buffer; hostile sizes are refused
// before anything is allocated.
#include "platform/display/display.h"
#include "platform/sys/sys.h"

#include <bit>
#include <cstdio>
#include <new>

namespace dd {

namespace {

// Compression codes as stored in the info header's compression field. ParseHeader accepts RLE8
// only at 8 bits, RLE4 only at 4 bits and bit fields only at 16 or 32 bits.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
// The file header holds 'BM', the file size, reserved words and the pixel data offset at byte 10.
// The info header follows it, and its first four bytes give its own size.
constexpr size_t kFileHeaderSize = 14;

// DecodeBmp resets this on each call, and only the run helper in DecodeRle raises it.
// LastBmpRunPixels reads it back, so it describes the latest decode on the calling thread.
thread_local uint64_t run_pixels = 0;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Packs into 0x00BBGGRR, the Picture pixel layout: red in the low byte, blue in bits 16 to 23.
uint32_t Bgr(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
};

// shift is the position of the mask's lowest set bit and max is the mask shifted down to bit 0, so
// 0x03E0 gives shift 5 and max 31. A zero mask leaves max 0, which Extract treats as a channel
// that is always 0.
Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
    }
    return c;
}

// Scales to 8 bits with rounding. With max 31, field 31 gives (31*255+15)/31 = 255 and field 16
// gives (4080+15)/31 = 132. The 64-bit product keeps a full 32-bit field times 255 from
// overflowing.
uint32_t Extract(const Channel& c, uint32_t v) {
    if (!c.max) return 0;
    uint64_t x = (v & c.mask) >> c.shift;
    return uint32_t((x * 255 + c.max / 2) / c.max);
}

// Fields as ParseHeader reads them. height keeps its sign, and a negative height means top-down
// rows; masks are meaningful only when has_masks is set.
struct Header {
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = kRgb;
    uint32_t size_image = 0;
    uint32_t colors_used = 0;
    uint32_t info_size = 0;
    bool has_masks = false;
    uint32_t masks[3] = {0, 0, 0};
};

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Reads the run-length coded data bottom-up into out (already black).
bool DecodeRle(const uint8_t* p, const uint8_t* end, bool four_bits, const std::vector<uint32_t>& palette,
               Picture& out, std::string& error) {
    const int64_t w = out.width, h = out.height;
    int64_t x = 0, y = 0;   // y counts from the bottom row
    // An index past the palette gives black instead of failing, as on the uncompressed path.
    auto color = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0u; };
    // Stores the part of a run that lies on the picture. Past the right edge nothing more
    // can show on this row, and those pixels cost nothing: a file of long runs costs no
    // more than the picture it fills.
    auto run = [&](int count, auto index_of) {
        // n is 0 once x has reached w, for example after a delta capped at the edge, so nothing is
        // written for the rest of the row.
        const int64_t n = std::min<int64_t>(count, w - x);
        // y counts from the bottom, so it maps to picture row h-1-y. The outer loop has checked y
        // < h before any run on this pass.
        uint32_t* row = out.pixels.data() + size_t(h - 1 - y) * size_t(w) + size_t(x);
        for (int64_t i = 0; i < n; ++i) row[i] = color(index_of(int(i)));
        run_pixels += uint64_t(n);
        x += n;
    };
    // Stops as soon as y passes the top row, so data left after that, or a delta that jumps past
    // the top, ends decoding without error.
    while (y < h) {
        if (end - p < 2) return Fail(error, "BMP pixel data is cut short");
        // A nonzero count is an encoded run of count pixels. A zero count makes value an escape
        // code.
        uint8_t count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            // RLE4 alternates the high nibble, then the low one: count 3 of 0x3A yields indices 3,
            // 10, 3.
            run(count, [&](int i) { return four_bits ? (i & 1 ? value & 15u : value >> 4u) : uint32_t(value); });
            continue;
        }
        switch (value) {
        case 0:   // end of line
            x = 0;
            ++y;
            break;
        case 1:   // end of bitmap; the rest stays black
            return true;
        case 2:   // delta
            if (end - p < 2) return Fail(error, "BMP pixel data is cut short");
            // A delta moves p[0] pixels right and p[1] rows up. x is capped at w, so later runs on
            // that row store nothing; y may go past h, which ends the loop.
            x = std::min<int64_t>(x + p[0], w);
            y += p[1];
            p += 2;
            break;
        default: {   // absolute run, padded to a 16-bit boundary
            // value pixels take value bytes at 8 bits, or half of value rounded up at 4 bits, so 5
            // pixels need 3 bytes.
            size_t bytes = four_bits ? (value + 1u) / 2u : value;
            if (size_t(end - p) < bytes) return Fail(error, "BMP pixel data is cut short");
            run(value, [&](int i) { return four_bits ? (i & 1 ? p[i / 2] & 15u : p[i / 2] >> 4u) : uint32_t(p[i]); });
            // Rounds the byte count up to even, so 3 becomes 4. The skip is capped at the buffer
            // end, so a missing pad byte at the very end is not an error.
            bytes += bytes & 1;
            p += std::min<size_t>(bytes, size_t(end - p));
            break;
        }
        }
    }
    return true;
}

bool ParseHeader(const uint8_t* data, size_t size, Header& hd, std::string& error) {
    // The signature is checked before the length, so any input that does not start with BM reports
    // "not a BMP file".
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
    // Needs the 14-byte file header plus the 4-byte size field of the info header.
    if (size < kFileHeaderSize + 4) return Fail(error, "BMP header is cut short");
    hd.info_size = Le32(data + kFileHeaderSize);
    const uint32_t is = hd.info_size;
    // 12 is the core header. The other accepted sizes all read the same fields at the same offsets
    // within their first 40 bytes.
    if (is != 12 && is != 40 && is != 52 && is != 56 && is != 108 && is != 124)
        return Fail(error, "unsupported BMP header size " + std::to_string(is));
    if (size < kFileHeaderSize + is) return Fail(error, "BMP header is cut short");
    const uint8_t* h = data + kFileHeaderSize;
    // The core header has 16-bit unsigned width and height and no compression or colour-count
    // fields. Such a file is never top-down, is always uncompressed, and its palette size comes
    // from the bit count.
    if (is == 12) {
        hd.width = Le16(h + 4);
        hd.height = Le16(h + 6);
        hd.bits = Le16(h + 10);
        if (hd.bits != 1 && hd.bits != 4 && hd.bits != 8 && hd.bits != 24)
            return Fail(error, "unsupported BMP bit count " + std::to_string(hd.bits));
        return true;
    }
    // Signed 32-bit fields; the cast keeps a negative height, which DecodeBmp reads as top-down.
    hd.width = int32_t(Le32(h + 4));
    hd.height = int32_t(Le32(h + 8));
    hd.bits = Le16(h + 14);
    hd.compression = Le32(h + 16);
    hd.size_image = Le32(h + 20);
    hd.colors_used = Le32(h + 32);
    if (hd.bits != 1 && hd.bits != 4 && hd.bits != 8 && hd.bits != 16 && hd.bits != 24 &&
        hd.bits != 32)
        return Fail(error, "unsupported BMP bit count " + std::to_string(hd.bits));
    // Plain RGB is accepted at every supported depth; each other code only at the depth it
    // describes.
    bool ok = hd.compression == kRgb || (hd.compression == kRle8 && hd.bits == 8) ||
              (hd.compression == kRle4 && hd.bits == 4) ||
              (hd.compression == kBitFields && (hd.bits == 16 || hd.bits == 32));
    if (!ok) return Fail(error, "unsupported BMP compression " + std::to_string(hd.compression));
    if (hd.compression == kBitFields) {
        // Masks follow a plain info header, or sit inside the larger headers.
        const uint8_t* m = h + 40;
        // Headers of 52 bytes or more already contain the masks within their checked size. A
        // 40-byte header needs the 12 mask bytes after it to be present.
        if (is == 40 && size < kFileHeaderSize + 40 + 12) return Fail(error, "BMP header is cut short");
        hd.has_masks = true;
        for (int i = 0; i < 3; ++i) hd.masks[i] = Le32(m + 4 * i);
        // If all three masks are zero the whole picture would be black, so it is refused; a single
        // zero mask only leaves that channel at 0.
        if (!hd.masks[0] && !hd.masks[1] && !hd.masks[2])
            return Fail(error, "BMP colour masks are empty");
    }
    return true;
}

}  // namespace

uint64_t LastBmpRunPixels() { return run_pixels; }

bool DecodeBmp(const uint8_t* data, size_t size, Picture& out, std::string& error) {
    // Clears out and the run counter first, so an early failure leaves an empty picture and a
    // count of 0.
    out = Picture{};
    run_pixels = 0;
    if (!data) return Fail(error, "not a BMP file");
    Header hd;
    if (!ParseHeader(data, size, hd, error)) return false;

    bool top_down = hd.height < 0;
    int64_t height = top_down ? -hd.height : hd.height;
    if (hd.width <= 0 || height <= 0)
        return Fail(error, "BMP size " + std::to_string(hd.width) + "x" + std::to_string(hd.height) +
                               " is out of range");
    // Checked before anything is allocated: run-length data can claim any size in a few bytes.
    if (!CheckPictureSize("BMP", hd.width, height, error)) return false;
    bool rle = hd.compression == kRle8 || hd.compression == kRle4;
    // DecodeRle only fills rows from the bottom up, so run-length data cannot describe top-down
    // order here.
    if (rle && top_down) return Fail(error, "top-down BMP cannot be run-length coded");

    uint64_t offset = Le32(data + 10);
    // The palette starts after the info header, plus the 12 mask bytes when a 40-byte header has
    // bit fields: 14 + 40 + 12 = 66.
    size_t table_start = kFileHeaderSize + hd.info_size + (hd.has_masks && hd.info_size == 40 ? 12 : 0);
    // Keeping offset between table_start and size keeps the palette span and pix inside the
    // buffer. offset equal to size leaves no pixel bytes, which the later checks catch.
    if (offset < table_start || offset > size) return Fail(error, "BMP pixel data offset is out of range");

    std::vector<uint32_t> palette;
    if (hd.bits <= 8) {
        // Core headers store 3-byte palette entries; the others store 4 bytes, with the first
        // three being blue, green, red.
        size_t entry = hd.info_size == 12 ? 3 : 4;
        uint64_t count = uint64_t(1) << hd.bits;
        // colors_used of 0, or at least 2^bits, means the full table; 8 bits with colors_used 16
        // gives 16 entries.
        if (hd.colors_used != 0 && hd.colors_used < count) count = hd.colors_used;
        // Some writers store fewer entries than they announce; use what fits.
        count = std::min<uint64_t>(count, (offset - table_start) / entry);
        if (count == 0) return Fail(error, "BMP colour table is missing");
        palette.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = data + table_start + i * entry;
            palette[i] = Bgr(e[2], e[1], e[0]);
        }
    }

    const uint8_t* pix = data + offset;
    const uint8_t* end = data + size;
    // For run-length data, a nonzero size_image smaller than the bytes left bounds the decoder.
    // offset <= size was checked above, so the subtraction cannot wrap.
    if (rle && hd.size_image != 0 && hd.size_image < size - offset) end = pix + hd.size_image;

    try {
        // The zero fill is black, which is what pixels the RLE decoder never reaches keep.
        // CheckPictureSize has capped the count at 64 M pixels.
        out.pixels.assign(size_t(hd.width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        out = Picture{};
        return Fail(error, "BMP picture is too large");
    }
    out.width = int(hd.width);
    out.height = int(height);
    out.source_bits = hd.bits;

    if (rle) {
        // On failure out is reset, so the caller never sees a half-decoded picture.
        if (!DecodeRle(pix, end, hd.compression == kRle4, palette, out, error)) {
            out = Picture{};
            return false;
        }
        return true;
    }

    const uint64_t row_bits = uint64_t(hd.width) * hd.bits;
    // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, and (72+31)/32*4 = 12 bytes.
    const uint64_t stride = (row_bits + 31) / 32 * 4;
    // The last row's padding is often left out of the file.
    const uint64_t needed = stride * uint64_t(height - 1) + (row_bits + 7) / 8;
    if (needed > uint64_t(end - pix)) {
        out = Picture{};
        return Fail(error, "BMP pixel data is cut short");
    }

    Channel ch[3];
    // Without bit fields, 16 bits means 5-5-5 and 32 bits means 8-8-8 in the low three bytes.
    if (hd.bits == 16 || hd.bits == 32) {
        uint32_t masks[3];
        if (hd.has_masks) {
            masks[0] = hd.masks[0], masks[1] = hd.masks[1], masks[2] = hd.masks[2];
        } else if (hd.bits == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
        }
        if (hd.bits == 16)
            for (uint32_t& m : masks) m &= 0xFFFF;
        for (int i = 0; i < 3; ++i) ch[i] = MakeChannel(masks[i]);
    }

    const int w = out.width;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = pix + stride * uint64_t(r);
        // Bottom-up files store the bottom row first, so file row 0 goes to picture row height-1
        // unless the file is top-down.
        uint32_t* dst = out.pixels.data() + size_t(top_down ? r : height - 1 - r) * size_t(w);
        for (int x = 0; x < w; ++x) {
            uint32_t index = 0;
            switch (hd.bits) {
            // The leftmost pixel sits in the high bit at 1 bit per pixel, and in the high nibble
            // at 4 bits.
            case 1: index = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 4: index = (src[x >> 1] >> (x & 1 ? 0 : 4)) & 15; break;
            case 8: index = src[x]; break;
            case 16: {
                uint32_t v = Le16(src + 2 * size_t(x));
                dst[x] = Bgr(Extract(ch[0], v), Extract(ch[1], v), Extract(ch[2], v));
                continue;
            }
            case 24: {
                const uint8_t* p = src + 3 * size_t(x);
                dst[x] = Bgr(p[2], p[1], p[0]);
                continue;
            }
            case 32: {
                uint32_t v = Le32(src + 4 * size_t(x));
                dst[x] = Bgr(Extract(ch[0], v), Extract(ch[1], v), Extract(ch[2], v));
                continue;
            }
            }
            // An index past the colour table shows black rather than failing the file.
            dst[x] = index < palette.size() ? palette[index] : 0;
        }
    }
    return true;
}

bool ReadBmp(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    std::vector<uint8_t> bytes;
    if (!sys::ReadFileBytes(path, bytes, kMaxPictureFileBytes, error)) return false;
    return DecodeBmp(bytes.data(), bytes.size(), out, error);
}

}  // namespace dd
