// modul1: JPEG pictures to 24-bit BMP files.
//   modul1 -bmp -fast -outfile OUT IN   one picture
//   modul1 -bmp -fast *.jpg             every .jpg of the working directory, NAME.bmp beside it
// The pattern arrives unexpanded (no shell starts us), so the tool lists the directory
// itself. Exit code 0 when every picture was written, 1 otherwise, with the reason on
// stderr.
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include "platform/sys/sys.h"

namespace {

#pragma pack(push, 1)
// Packed to byte alignment so that sizeof is the 14 bytes of the file header. The struct only
// supplies sizes: EncodeBmp writes each field through Put16 and Put32 at its fixed offset.
struct BmpFileHeader {
    uint8_t Magic[2];
    uint32_t FileSize;
    uint32_t Reserved;
    uint32_t PixelOffset;
};
// The 40-byte info header. Width sits at offset 4, height at 8, planes at 12, bit count at 14,
// image size at 20 and the resolutions at 24 and 28. Compression and the colour counts keep the
// zeros that EncodeBmp fills in first.
struct BmpInfoHeader {
    uint32_t HeaderSize;
    int32_t Width, Height;
    uint16_t Planes, BitCount;
    uint32_t Compression, ImageSize;
    int32_t XPixelsPerMeter, YPixelsPerMeter;
    uint32_t ColorsUsed, ColorsImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(sizeof(BmpInfoHeader) == 40);

// 2^30 bytes. Convert checks the decoded RGB size against it before decoding, and EncodeBmp checks
// the whole file size against it.
constexpr uint64_t kLargestBmp = uint64_t(1) << 30;   // beyond this no texture is sensible

// Writes least significant byte first whatever the host byte order, so 54 becomes the bytes 36 00
// 00 00 in hex.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bottom-up rows of blue, green, red, each padded to four bytes.
bool EncodeBmp(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out, std::string& error) {
    // Rounds three bytes per pixel up to a multiple of four. A width of 5 gives 15, then 18 & ~3 =
    // 16. The arithmetic is in 64 bits so that a large width times height cannot wrap before the
    // size check.
    const uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t pixels = stride * uint64_t(height);
    const uint64_t total = sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) + pixels;
    if (total > kLargestBmp) {
        error = "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // Zero-filled, so the row padding and the reserved, compression and colour-count fields need
    // no writes.
    out.assign(size_t(total), 0);
    uint8_t* f = out.data();
    f[0] = 'B', f[1] = 'M';
    Put32(f + 2, uint32_t(total));
    // Pixel data starts right after both headers, at 14 + 40 = 54.
    Put32(f + 10, sizeof(BmpFileHeader) + sizeof(BmpInfoHeader));
    uint8_t* h = f + sizeof(BmpFileHeader);
    Put32(h + 0, sizeof(BmpInfoHeader));
    Put32(h + 4, uint32_t(width));
    // A positive height marks the rows as stored bottom-up, which is why the loop below reads
    // source rows from the last one.
    Put32(h + 8, uint32_t(height));
    Put16(h + 12, 1);
    Put16(h + 14, 24);
    Put32(h + 20, uint32_t(pixels));
    Put32(h + 24, 2835);   // 72 dots per inch
    Put32(h + 28, 2835);
    uint8_t* body = h + sizeof(BmpInfoHeader);
    for (int y = 0; y < height; ++y) {
        // File row y takes source row height-1-y. With a height of 3, file row 0 comes from source
        // row 2.
        const uint8_t* src = rgb + size_t(height - 1 - y) * size_t(width) * 3;
        uint8_t* dst = body + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The source is red, green, blue, so red and blue change places.
            dst[3 * x + 0] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + 0];
        }
    }
    return true;
}

bool Convert(const std::string& in, const std::string& out) {
    std::vector<uint8_t> data;
    std::string error;
    if (!sys::IsRegularFile(in)) {
        std::fprintf(stderr, "modul1: %s: no such file\n", in.c_str());
        return false;
    }
    // Files over 256 MiB are refused by the reader with its own message.
    if (!sys::ReadFileBytes(in, data, uint64_t(256) << 20, error)) {
        std::fprintf(stderr, "modul1: %s: %s\n", in.c_str(), error.c_str());
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // stb takes the length as an int, so a larger buffer is refused before the cast.
    if (data.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(data.data(), int(data.size()), &width, &height, &channels)) {
        std::fprintf(stderr, "modul1: %s: not a JPEG picture\n", in.c_str());
        return false;
    }
    // Only the header has been read so far, so an oversized picture is refused without decoding
    // it. Three bytes per pixel matches the channel count requested below.
    if (uint64_t(width) * uint64_t(height) * 3 > kLargestBmp) {
        std::fprintf(stderr, "modul1: %s: the picture is too large (%d x %d)\n", in.c_str(), width, height);
        return false;
    }
    // Asking for 3 channels yields RGB whatever the file holds; channels still receives the file's
    // own count.
    uint8_t* rgb = stbi_load_from_memory(data.data(), int(data.size()), &width, &height, &channels, 3);
    if (!rgb) {
        std::fprintf(stderr, "modul1: %s: %s\n", in.c_str(), stbi_failure_reason());
        return false;
    }
    std::vector<uint8_t> bmp;
    const bool encoded = EncodeBmp(rgb, width, height, bmp, error);
    // Freed before the result is tested, so both outcomes release the decoded pixels.
    stbi_image_free(rgb);
    if (!encoded) {
        std::fprintf(stderr, "modul1: %s: %s\n", in.c_str(), error.c_str());
        return false;
    }
    // Written beside the target and renamed over it: a failure keeps an older file whole.
    if (!sys::WriteFileAtomic(out, bmp.data(), bmp.size())) {
        std::fprintf(stderr, "modul1: %s: cannot write\n", out.c_str());
        return false;
    }
    return true;
}

bool EndsWithJpg(const std::string& name) {
    // At least one character must come before ".jpg", so a file named just ".jpg" is skipped.
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".jpg";
}

int ConvertAll() {
    DIR* d = opendir(".");
    if (!d) {
        std::fprintf(stderr, "modul1: cannot list the working directory\n");
        return 1;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (EndsWithJpg(e->d_name)) names.push_back(e->d_name);
    closedir(d);
    // Sorted, so the order of conversions and messages does not depend on the order readdir
    // returns.
    std::sort(names.begin(), names.end());
    int failed = 0;
    for (const std::string& n : names)
        if (!Convert(n, n.substr(0, n.size() - 4) + ".bmp")) ++failed;
    return failed ? 1 : 0;
}

int Usage() {
    std::fprintf(stderr, "usage: modul1 -bmp -fast -outfile OUT IN\n       modul1 -bmp -fast *.jpg\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string outfile;
    std::vector<std::string> inputs;
    bool bmp = false;
    // -fast is accepted and ignored. An -outfile with nothing after it falls through to the dash
    // test and ends in the usage text.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-bmp") bmp = true;
        else if (args[i] == "-fast") continue;
        else if (args[i] == "-outfile" && i + 1 < args.size()) outfile = args[++i];
        else if (!args[i].empty() && args[i][0] == '-') return Usage();
        else inputs.push_back(args[i]);
    }
    if (!bmp || inputs.size() != 1) return Usage();
    // Only the literal pattern without -outfile converts the directory. With -outfile, "*.jpg" is
    // taken as a file name.
    if (inputs[0] == "*.jpg" && outfile.empty()) return ConvertAll();
    if (outfile.empty()) return Usage();
    return Convert(inputs[0], outfile) ? 0 : 1;
}
