/*
 * Checks that dd::DecodePpm turns binary (P6) and text (P3) PPM data into a dd::Picture whose At
 * returns 0x00BBGGRR values scaled to 8 bits per channel, with source_bits recording 24 for
 * one-byte samples and 48 for two-byte ones. The Decode helper wraps the call and turns a false
 * result into a test failure that shows the decoder's error text. Bad and truncated inputs must
 * return false with a non-empty error, and inputs from the table of bad cases must also leave the
 * picture without pixels. The last test writes a temporary file, reads it through dd::ReadPpm,
 * then removes it and expects the exact "no such file" error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/display/display.h"

namespace {

// A failed decode is only a non-fatal expectation, so the caller still gets the untouched Picture
// back and its own ASSERTs on width and height stop the test.
dd::Picture Decode(const std::string& text) {
    dd::Picture p;
    std::string error;
    EXPECT_TRUE(dd::DecodePpm(reinterpret_cast<const uint8_t*>(text.data()), text.size(), p, error)) << error;
    return p;
}

TEST(Ppm, Binary8Bit) {
    // Header words may be split across lines with a whole # comment line between them; maxval 255
    // means one byte per sample.
    std::string f = "P6\n# made by hand\n3 1\n255\n";
    // The explicit length 9 keeps the embedded zero bytes that the C-string constructor would stop
    // at.
    f += std::string("\xFF\x00\x00\x00\x80\x00\x10\x20\x30", 9);
    dd::Picture p = Decode(f);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 1);
    EXPECT_EQ(p.source_bits, 24);
    EXPECT_EQ(p.At(0, 0), 0x0000FFu);   // 0x00BBGGRR
    EXPECT_EQ(p.At(1, 0), 0x008000u);
    EXPECT_EQ(p.At(2, 0), 0x302010u);
}

TEST(Ppm, Binary16BitIsBigEndianAndScaled) {
    std::string f = "P6 1 2 1000\n";
    // 1000 -> 255, 500 -> 128 (rounded), 0 -> 0; second pixel at 65535-scale would overflow.
    f += std::string("\x03\xE8\x01\xF4\x00\x00" "\x00\x00\x03\xE8\x00\x04", 12);
    dd::Picture p = Decode(f);
    ASSERT_EQ(p.width, 1);
    ASSERT_EQ(p.height, 2);
    // Maxval 1000 is above 255, so each sample takes two bytes, most significant first, and the
    // source is counted as 3 x 16 = 48 bits.
    EXPECT_EQ(p.source_bits, 48);
    EXPECT_EQ(p.At(0, 0), 0x0080FFu);
    EXPECT_EQ(p.At(0, 1), 0x01FF00u);   // 4/1000*255 = 1.02 -> 1

    // At full 16-bit range, green 0x8000 = 32768 scales to 32768 * 255 / 65535 = 127.5, which the
    // expected 0x80 shows is rounded up to 128.
    std::string full = "P6 1 1 65535\n";
    full += std::string("\xFF\xFF\x80\x00\x00\xFF", 6);
    EXPECT_EQ(Decode(full).At(0, 0), 0x0180FFu);   // blue 255 of 65535 rounds to 1
}

TEST(Ppm, TextWithCommentsAndSmallMaxval) {
    // A comment may follow a number on the same line and may sit between rows of samples; maxval
    // 15 means 15 maps to 255.
    dd::Picture p = Decode(
        "P3\n# a comment\n2 # width\n2\n15\n"
        "15 0 0   0 15 0\n# between rows\n"
        "0 0 15   7 8 1");
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.source_bits, 24);
    EXPECT_EQ(p.At(0, 0), 0x0000FFu);
    EXPECT_EQ(p.At(1, 0), 0x00FF00u);
    EXPECT_EQ(p.At(0, 1), 0xFF0000u);
    // Each step of 15 is 255 / 15 = 17, so 1, 8, 7 become 17, 136, 119, packed blue-green-red.
    EXPECT_EQ(p.At(1, 1), uint32_t(17 << 16 | 136 << 8 | 119));   // 1, 8, 7 of 15
}

TEST(Ppm, BadInputsAreRejectedWithAReason) {
    // Each case gives its input and a substring the error must contain; nullptr accepts any
    // non-empty error. The 16-byte lengths cut the binary cases short: "P6 2 1 255\n" and "P6 1 1
    // 256\n" are 11 bytes, followed by 5 of the 6 sample bytes each needs.
    struct { const char* name; std::string data; const char* error_part; } cases[] = {
        {"empty", "", "not a PPM"},
        {"grey map", "P5 1 1 255\n\x01", "not a PPM"},
        {"magic glued to digits", "P61 1 255\n\x01\x02\x03", "not a PPM"},
        {"magic only", "P6", "size"},
        {"width missing", "P6\n# nothing else\n", "size"},
        {"negative width", "P3 -1 1 255\n0 0 0", "size"},
        {"zero height", "P3 1 0 255\n", "out of range"},
        {"width too big", "P6 8193 1 255\n", "PPM picture 8193 x 1 is too large (at most 8192 x 8192 pixels)"},
        {"height too big", "P3 1 8193 255\n", "PPM picture 1 x 8193 is too large (at most 8192 x 8192 pixels)"},
        {"width overflows", "P6 99999999999999999999999 1 255\n", "out of range"},
        {"letters in size", "P6 1x 1 255\n", "malformed"},
        {"maxval missing", "P6 1 1\n", "maximum"},
        {"maxval zero", "P6 1 1 0\n\x00\x00\x00", "maximum"},
        {"maxval too big", "P6 1 1 65536\n\x00\x00\x00\x00\x00\x00", "maximum"},
        {"no separator after maxval", "P6 1 1 255", "cut short"},
        {"binary cut", std::string("P6 2 1 255\n\x01\x02\x03\x04\x05", 16), "cut short"},
        {"16-bit binary cut", std::string("P6 1 1 256\n\x01\x02\x03\x04\x05", 16), "cut short"},
        {"text cut", "P3 2 1 255\n1 2 3 4 5", "cut short"},
        {"text sample above maxval", "P3 1 1 15\n1 16 3", "above"},
        {"text garbage", "P3 1 1 255\n1 x 3 4 5", "malformed"},
        {"too large", "P6 16384 16384 255\n", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        dd::Picture p;
        std::string error;
        EXPECT_FALSE(dd::DecodePpm(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), p, error));
        EXPECT_FALSE(error.empty());
        if (c.error_part) { EXPECT_NE(error.find(c.error_part), std::string::npos) << error; }
        // A failed decode must not leave partial pixels in the output.
        EXPECT_TRUE(p.pixels.empty());
    }
}

// Every prefix of two valid files, one binary with 16-bit samples and one text with a header
// comment, is fed to the decoder.
TEST(Ppm, EveryTruncationFailsCleanly) {
    for (std::string full : {std::string("P6 2 2 65535\n") + std::string(24, '\x7F'),
                             std::string("P3 2 1 255 # c\n 1 2 3 40 50 60\n")}) {
        // In the text file the prefix of length last_digit still ends in "6", a complete sample
        // with a smaller value, so only the shorter prefixes, which lack the whole last sample,
        // are required to fail.
        size_t last_digit = full.find_last_of("0123456789");
        // n stops short of full.size(), so each prefix loses at least the final byte; for the P6
        // file that byte is pixel data, so every prefix must fail.
        for (size_t n = 0; n < full.size(); ++n) {
            std::vector<uint8_t> cut(full.begin(), full.begin() + n);
            dd::Picture p;
            std::string error;
            bool ok = dd::DecodePpm(cut.data(), cut.size(), p, error);
            // A text file may lose only trailing white space; a binary one nothing.
            if (full[1] == '6' || n <= last_digit - 1) { EXPECT_FALSE(ok) << n; }
            // Prefixes that still decode are allowed, but any failure has to carry a message.
            if (!ok) { EXPECT_FALSE(error.empty()); }
        }
    }
}

TEST(Ppm, ReadsFromAFile) {
    // The process id in the name keeps concurrent test processes from writing the same file.
    std::string path = testing::TempDir() + "ppm_test_" + std::to_string(getpid()) + ".ppm";
    // Header and samples share one line: 1 x 1, maxval 255, then red 9, green 8, blue 7, read back
    // as 0x070809 in blue-green-red order.
    std::ofstream(path, std::ios::binary) << "P3 1 1 255 9 8 7\n";
    dd::Picture p;
    std::string error;
    ASSERT_TRUE(dd::ReadPpm(path, p, error)) << error;
    EXPECT_EQ(p.At(0, 0), 0x070809u);
    std::remove(path.c_str());
    // Once the file is removed, the same path must fail with exactly this message.
    EXPECT_FALSE(dd::ReadPpm(path, p, error));
    EXPECT_EQ(error, "no such file");
}

}  // namespace
