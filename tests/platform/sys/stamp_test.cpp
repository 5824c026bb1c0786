/*
 * Tests the executable stamp helpers, which find a 4-byte slot inside a named ELF section and read
 * or write a 32-bit value there. SyntheticElf builds the smallest file the helpers accept. Every
 * other test starts from it and either round-trips a value, spoils one field, cuts the file short
 * or overwrites single bytes, checking that a bad file yields no slot and is left unchanged. The
 * last test runs the lookup on this test binary itself.
 */
#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using sys_test::Scratch;
using Bytes = std::vector<uint8_t>;

// Little-endian stores into a buffer that is already sized; at must leave room for the whole
// value.
void Put16(Bytes& b, size_t at, uint16_t v) {
    for (int i = 0; i < 2; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Put64(Bytes& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A minimal ELF64 file: header, the section-name table at 64, the stamp section at 88,
// and three section headers (null, names, stamp) at 104.
constexpr size_t kNames = 64, kStamp = 88, kTable = 104, kSlot = kStamp + 12;
// Section headers are 64 bytes each, so the names header sits at 168 and the stamp header at 232.
// The slot at 100 is the last four bytes of the 16-byte stamp section.
constexpr size_t kNamesSh = kTable + 64, kStampSh = kTable + 128;
// The name offsets 1 and 11 used below point at the two names inside this table.
constexpr char kNameTable[] = "\0.shstrtab\0.mrvx_stamp";   // 23 bytes with the final NUL

Bytes SyntheticElf() {
    // The buffer is 296 bytes: the tables plus three section headers. The first header is left all
    // zero, as ELF requires for index 0.
    Bytes b(kTable + 3 * 64, 0);
    const uint8_t ident[] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(b.data(), ident, sizeof ident);
    Put16(b, 16, 2);                // executable
    Put16(b, 18, 62);               // x86-64
    Put32(b, 20, 1);
    Put64(b, 40, kTable);           // section headers
    // This is the ELF header size, 64 for ELF64.
    Put16(b, 52, 64);
    Put16(b, 58, 64);               // entry size
    Put16(b, 60, 3);                // count
    Put16(b, 62, 1);                // names section
    std::memcpy(b.data() + kNames, kNameTable, sizeof kNameTable);
    std::memcpy(b.data() + kStamp, sys::kStampMarker, sizeof sys::kStampMarker);
    // Within a section header, +0 is the name offset, +4 the type, +24 the file offset and +32 the
    // size.
    Put32(b, kNamesSh + 0, 1);      // ".shstrtab"
    Put32(b, kNamesSh + 4, 3);      // SHT_STRTAB
    Put64(b, kNamesSh + 24, kNames);
    Put64(b, kNamesSh + 32, sizeof kNameTable);
    Put32(b, kStampSh + 0, 11);     // ".mrvx_stamp"
    Put32(b, kStampSh + 4, 1);      // SHT_PROGBITS
    Put64(b, kStampSh + 24, kStamp);
    Put64(b, kStampSh + 32, 16);
    return b;
}

void WriteBytes(const std::string& path, const Bytes& b) {
    sys_test::WriteText(path, std::string(b.begin(), b.end()));
}

Bytes ReadBytes(const std::string& path) {
    std::string s = sys_test::ReadText(path);
    return Bytes(s.begin(), s.end());
}

TEST(Stamp, ReadWriteRoundTripTouchesOnlyTheSlot) {
    Scratch s;
    const std::string path = s / "runtime";
    const Bytes original = SyntheticElf();
    WriteBytes(path, original);

    EXPECT_EQ(sys::FindStampSlot(path), kSlot);
    EXPECT_EQ(sys::ReadStamp(path), 0u);
    // A fresh file reads 0 because SyntheticElf leaves the slot bytes zeroed after the marker.
    ASSERT_TRUE(sys::WriteStamp(path, 0xA1B2C3D4u));
    EXPECT_EQ(sys::ReadStamp(path), 0xA1B2C3D4u);

    Bytes expected = original;
    Put32(expected, kSlot, 0xA1B2C3D4u);   // little-endian in the file
    // The whole file is compared, proving that only the four slot bytes changed.
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(Stamp, RejectsFilesWithoutAValidSlot) {
    // Each case damages one thing the parser must check: identification bytes, table bounds,
    // header fields, name lookup or section extent. With a zero count at 60, the real count is
    // read from section 0's size field at kTable + 32, so ~0 there must be rejected. A names size
    // of 20 cuts ".mrvx_stamp", which starts at 11 and needs 12 bytes with its NUL. Offset kNames
    // + 21 is its last letter.
    struct Case { const char* what; std::function<void(Bytes&)> spoil; };
    const Case cases[] = {
        {"text file", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o', '\n'}); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"32-bit class", [](Bytes& b) { b[4] = 1; }},
        {"big-endian", [](Bytes& b) { b[5] = 2; }},
        {"section table cut short", [](Bytes& b) { b.resize(kStampSh + 40); }},
        {"table beyond the end", [](Bytes& b) { Put64(b, 40, 1u << 20); }},
        {"table offset overflows", [](Bytes& b) { Put64(b, 40, ~uint64_t(0) - 8); }},
        {"no section table", [](Bytes& b) { Put64(b, 40, 0); }},
        {"entry size too small", [](Bytes& b) { Put16(b, 58, 40); }},
        {"count past the end", [](Bytes& b) { Put16(b, 60, 0xFFFE); }},
        {"names index out of range", [](Bytes& b) { Put16(b, 62, 3); }},
        {"extended count absurd", [](Bytes& b) { Put16(b, 60, 0); Put64(b, kTable + 32, ~uint64_t(0)); }},
        {"names run past the end", [](Bytes& b) { Put64(b, kNamesSh + 32, 1u << 20); }},
        {"names offset huge", [](Bytes& b) { Put64(b, kNamesSh + 24, ~uint64_t(0) - 2); }},
        {"name index past names", [](Bytes& b) { Put32(b, kStampSh, 1000); }},
        {"name cut by table end", [](Bytes& b) { Put64(b, kNamesSh + 32, 20); }},
        {"other name", [](Bytes& b) { b[kNames + 21] = 'q'; }},
        {"section too small", [](Bytes& b) { Put64(b, kStampSh + 32, 15); }},
        {"section past the end", [](Bytes& b) { Put64(b, kStampSh + 24, 1u << 20); }},
        {"section size overflows", [](Bytes& b) { Put64(b, kStampSh + 32, ~uint64_t(0)); }},
        {"no file content", [](Bytes& b) { Put32(b, kStampSh + 4, 8); }},   // SHT_NOBITS
        {"wrong marker", [](Bytes& b) { b[kStamp + 3] = 'Y'; }},
    };
    Scratch s;
    const std::string path = s / "bad";
    for (const Case& c : cases) {
        Bytes b = SyntheticElf();
        c.spoil(b);
        WriteBytes(path, b);
        EXPECT_EQ(sys::FindStampSlot(path), std::nullopt) << c.what;
        EXPECT_EQ(sys::ReadStamp(path), std::nullopt) << c.what;
        EXPECT_FALSE(sys::WriteStamp(path, 7)) << c.what;
        // A refused write must leave every byte of the file as it was.
        EXPECT_EQ(ReadBytes(path), b) << c.what;
    }
    EXPECT_EQ(sys::ReadStamp(s / "missing"), std::nullopt);
    // A missing path and a directory fail the same way as a malformed file.
    EXPECT_EQ(sys::ReadStamp(s.dir()), std::nullopt);
    EXPECT_FALSE(sys::WriteStamp(s.dir(), 7));
}

TEST(Stamp, EveryTruncationIsRejected) {
    Scratch s;
    const std::string path = s / "cut";
    const Bytes full = SyntheticElf();
    // Every prefix, from empty to one byte short, must fail, since the stamp section header ends
    // the file and is needed to find the slot.
    for (size_t len = 0; len < full.size(); ++len) {
        WriteBytes(path, Bytes(full.begin(), full.begin() + long(len)));
        EXPECT_EQ(sys::FindStampSlot(path), std::nullopt) << len;
    }
}

TEST(Stamp, CorruptedBytesNeverYieldASlotOutsideTheFile) {
    Scratch s;
    const std::string path = s / "flip";
    const Bytes full = SyntheticElf();
    // 296 offsets times three values are tried. A corrupted file may still yield a slot, but never
    // one whose four bytes run past the end.
    for (size_t i = 0; i < full.size(); ++i) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
            Bytes b = full;
            b[i] = v;
            WriteBytes(path, b);
            if (std::optional<uint64_t> slot = sys::FindStampSlot(path)) {
                EXPECT_LE(*slot + 4, b.size()) << i;
            }
        }
    }
}

TEST(Stamp, RealExecutableWithoutTheSectionHasNoSlot) {
    // This test program is a large real ELF file that does not carry the section.
    EXPECT_EQ(sys::FindStampSlot(sys::OwnExecutablePath()), std::nullopt);
}

}  // namespace
