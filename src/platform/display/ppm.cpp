// PPM reader: binary P6 (8- or 16-bit samples) and text P3, samples scaled to 8 bits.
#include "platform/display/display.h"
#include "platform/sys/sys.h"

#include <new>

namespace dd {

namespace {

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Read position over the header and the text samples; Number and SkipSpaceAndComments never move p
// past end.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;

    // A comment runs to the end of its line. The line break itself is then skipped as whitespace
    // on the next pass.
    void SkipSpaceAndComments() {
        while (p < end) {
            if (IsSpace(*p)) {
                ++p;
            } else if (*p == '#') {
                while (p < end && *p != '\n' && *p != '\r') ++p;
            } else {
                break;
            }
        }
    }

    // A decimal number no larger than limit; false when missing, malformed or too large.
    bool Number(uint32_t limit, uint32_t& value, bool& too_large) {
        too_large = false;
        SkipSpaceAndComments();
        if (p >= end || !IsDigit(*p)) return false;
        uint64_t v = 0;
        while (p < end && IsDigit(*p)) {
            v = v * 10 + uint32_t(*p - '0');
            if (v > limit) too_large = true;
            // Saturates, so a long run of digits cannot overflow v. too_large stays set, and the
            // remaining digits are still consumed.
            if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;   // keep scanning the digits
            ++p;
        }
        // A number must end at whitespace, a comment or the buffer end, so "640x" fails.
        if (p < end && !IsSpace(*p) && *p != '#') return false;
        value = uint32_t(v);
        return !too_large;
    }
};

// Rounds to nearest: with maxval 1023, v 512 gives (130560+511)/1023 = 128. maxval is never 0
// here.
uint8_t Scale(uint32_t v, uint32_t maxval) { return uint8_t((uint64_t(v) * 255 + maxval / 2) / maxval); }

}  // namespace

bool DecodePpm(const uint8_t* data, size_t size, Picture& out, std::string& error) {
    out = Picture{};
    if (!data || size < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '3'))
        return Fail(error, "not a PPM file");
    bool binary = data[1] == '6';
    Cursor c{data + 2, data + size};
    // The magic must be followed by whitespace or a comment, so "P61" is refused.
    if (c.p < c.end && !IsSpace(*c.p) && *c.p != '#') return Fail(error, "not a PPM file");

    uint32_t width = 0, height = 0, maxval = 0;
    bool too_large = false;
    // Sizes beyond the picture cap are read in full, so the message can give them.
    constexpr uint32_t kLargestNumber = 1u << 30;
    // If the width fails, the height is never read, so too_large describes whichever number
    // failed.
    if (!c.Number(kLargestNumber, width, too_large) || !c.Number(kLargestNumber, height, too_large)) {
        if (too_large) return Fail(error, "PPM size is out of range");
        return Fail(error, "PPM size is missing or malformed");
    }
    // Zero passes Number, so it is refused here, since CheckPictureSize would report it as too
    // large.
    if (width == 0 || height == 0) return Fail(error, "PPM size is out of range");
    if (!CheckPictureSize("PPM", width, height, error)) return false;
    if (!c.Number(65535, maxval, too_large)) {
        if (too_large) return Fail(error, "PPM maximum value is out of range");
        return Fail(error, "PPM maximum value is missing or malformed");
    }
    // A maxval of 0 would divide by zero in Scale.
    if (maxval == 0) return Fail(error, "PPM maximum value is out of range");

    // At most 64 M pixels after CheckPictureSize, so the product stays far from overflow.
    const uint64_t samples = uint64_t(width) * height * 3;
    if (binary) {
        // Exactly one whitespace byte separates the header from the samples.
        if (c.p >= c.end || !IsSpace(*c.p)) return Fail(error, "PPM pixel data is cut short");
        ++c.p;
        // maxval above 255 means two bytes per sample, high byte first, as the loop below reads
        // them.
        uint64_t sample_bytes = maxval > 255 ? 2 : 1;
        if (uint64_t(c.end - c.p) < samples * sample_bytes) return Fail(error, "PPM pixel data is cut short");
    } else if (uint64_t(c.end - c.p) < samples * 2 - 1) {
        // Each text sample needs at least a digit and a separator.
        return Fail(error, "PPM pixel data is cut short");
    }

    try {
        out.pixels.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        out = Picture{};
        return Fail(error, "PPM picture is too large");
    }
    out.width = int(width);
    out.height = int(height);
    out.source_bits = maxval > 255 ? 48 : 24;

    // Samples come in red, green, blue order per pixel and are packed into 0x00BBGGRR.
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        uint32_t rgb[3];
        for (uint32_t& s : rgb) {
            uint32_t v = 0;
            if (binary && maxval > 255) {
                v = uint32_t(c.p[0]) << 8 | c.p[1];
                c.p += 2;
            } else if (binary) {
                v = *c.p++;
            } else if (!c.Number(maxval, v, too_large)) {
                out = Picture{};
                if (too_large) return Fail(error, "PPM sample is above the maximum value");
                return Fail(error, c.p >= c.end ? "PPM pixel data is cut short" : "PPM pixel data is malformed");
            }
            // Binary samples above maxval are clamped rather than refused.
            s = Scale(v > maxval ? maxval : v, maxval);
        }
        out.pixels[i] = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    }
    return true;
}

bool ReadPpm(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    std::vector<uint8_t> bytes;
    if (!sys::ReadFileBytes(path, bytes, kMaxPictureFileBytes, error)) return false;
    return DecodePpm(bytes.data(), bytes.size(), out, error);
}

}  // namespace dd
