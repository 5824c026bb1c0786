// The stamp slot inside an ELF64 executable, found through its section headers. The
// file may be any file a user hands us, so every offset and size is checked against
// the file's real size before it is used.
#include "platform/sys/sys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace sys {

namespace {

#pragma pack(push, 1)
// The packed layout makes offsetof give the on-disk field offsets, which the Le16/Le32/Le64
// readers use instead of copying the struct, so parsing is independent of host byte order and
// alignment.
struct Elf64Header {
    uint8_t ident[16];
    uint16_t type;
    uint16_t machine;
    uint32_t version;
    uint64_t entry;
    uint64_t phoff;
    uint64_t shoff;
    uint32_t flags;
    uint16_t ehsize;
    uint16_t phentsize;
    uint16_t phnum;
    uint16_t shentsize;
    uint16_t shnum;
    uint16_t shstrndx;
};
// ReadSection fills only name, type, offset, size and link; the other fields stay unset and must
// not be read.
struct Elf64SectionHeader {
    uint32_t name;
    uint32_t type;
    uint64_t flags;
    uint64_t addr;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
    uint32_t info;
    uint64_t addralign;
    uint64_t entsize;
};
#pragma pack(pop)
static_assert(sizeof(Elf64Header) == 64);
static_assert(sizeof(Elf64SectionHeader) == 64);

constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnXindex = 0xFFFF;
// The slot starts 12 bytes into the section, after the marker; kStampSize is 16, and shorter
// sections are skipped before any name is read.
constexpr size_t kSlotOffset = sizeof kStampMarker;   // slot follows the marker
constexpr uint64_t kStampSize = kSlotOffset + 4;

// Assembled byte by byte, so the file bytes need no alignment.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// Reads exactly size bytes at offset, within the file's size.
bool ReadAt(int fd, uint64_t file_size, uint64_t offset, void* out, size_t size) {
    // The bound is checked as size > file_size - offset after offset <= file_size, so it cannot
    // overflow; a pread returning 0 (the file shrank) fails instead of looping.
    if (offset > file_size || size > file_size - offset) return false;
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        ssize_t n = pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

bool ReadSection(int fd, uint64_t file_size, uint64_t shoff, uint64_t entsize, uint64_t index,
                 Elf64SectionHeader& sh) {
    uint8_t b[sizeof(Elf64SectionHeader)];
    // Rejects any index whose shoff + index * entsize would pass 64 bits; entsize must be non-zero
    // here, which FindSlot ensures by requiring at least 64.
    if (index > (UINT64_MAX - shoff) / entsize) return false;
    if (!ReadAt(fd, file_size, shoff + index * entsize, b, sizeof b)) return false;
    sh.name = Le32(b + offsetof(Elf64SectionHeader, name));
    sh.type = Le32(b + offsetof(Elf64SectionHeader, type));
    sh.offset = Le64(b + offsetof(Elf64SectionHeader, offset));
    sh.size = Le64(b + offsetof(Elf64SectionHeader, size));
    sh.link = Le32(b + offsetof(Elf64SectionHeader, link));
    return true;
}

// A section's bytes lie inside the file.
bool InFile(const Elf64SectionHeader& sh, uint64_t file_size) {
    // A NOBITS section has a size but no bytes in the file; the subtraction form keeps offset +
    // size from overflowing.
    return sh.type != kShtNobits && sh.offset <= file_size && sh.size <= file_size - sh.offset;
}

std::optional<uint64_t> FindSlot(int fd) {
    struct stat st;
    // Only a regular file is parsed, so a FIFO or device opened with O_NONBLOCK is never read
    // from.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const uint64_t file_size = uint64_t(st.st_size);

    uint8_t h[sizeof(Elf64Header)];
    if (!ReadAt(fd, file_size, 0, h, sizeof h)) return std::nullopt;
    // 64-bit, little-endian, current version only.
    if (std::memcmp(h, "\x7f" "ELF", 4) != 0 || h[4] != 2 || h[5] != 1 || h[6] != 1)
        return std::nullopt;
    const uint64_t shoff = Le64(h + offsetof(Elf64Header, shoff));
    const uint64_t entsize = Le16(h + offsetof(Elf64Header, shentsize));
    uint64_t shnum = Le16(h + offsetof(Elf64Header, shnum));
    uint64_t shstrndx = Le16(h + offsetof(Elf64Header, shstrndx));
    // An entry size below 64 would make headers overlap; a larger one is accepted and entries are
    // stepped by it.
    if (shoff == 0 || entsize < sizeof(Elf64SectionHeader)) return std::nullopt;

    // Large section counts live in section 0.
    if (shnum == 0 || shstrndx == kShnXindex) {
        // Under ELF extended numbering, section 0's size holds the real section count and its link
        // holds the real string-table index.
        Elf64SectionHeader first;
        if (!ReadSection(fd, file_size, shoff, entsize, 0, first)) return std::nullopt;
        if (shnum == 0) shnum = first.size;
        if (shstrndx == kShnXindex) shstrndx = first.link;
    }
    // The whole table must fit in the file; this also bounds the loop below.
    if (shnum == 0 || shnum > (file_size / entsize) || shoff > file_size ||
        shnum * entsize > file_size - shoff || shstrndx >= shnum)
        return std::nullopt;

    // The section-name string table; each name offset is checked against its size before the bytes
    // are read.
    Elf64SectionHeader names;
    if (!ReadSection(fd, file_size, shoff, entsize, shstrndx, names) || !InFile(names, file_size))
        return std::nullopt;

    for (uint64_t i = 0; i < shnum; ++i) {
        Elf64SectionHeader sh;
        if (!ReadSection(fd, file_size, shoff, entsize, i, sh)) return std::nullopt;
        if (sh.size < kStampSize || !InFile(sh, file_size)) continue;
        // The name is compared including its NUL, so a longer name that merely starts with
        // ".mrvx_stamp" does not match.
        char name[sizeof kStampSection];   // with its terminating NUL
        if (sh.name > names.size || sizeof name > names.size - sh.name) continue;
        if (!ReadAt(fd, file_size, names.offset + sh.name, name, sizeof name)) continue;
        if (std::memcmp(name, kStampSection, sizeof name) != 0) continue;
        char marker[sizeof kStampMarker];
        if (!ReadAt(fd, file_size, sh.offset, marker, sizeof marker)) continue;
        if (std::memcmp(marker, kStampMarker, sizeof marker) != 0) continue;
        // The first section with both the right name and the marker wins; the marker check rejects
        // a same-named section with other contents.
        return sh.offset + kSlotOffset;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint64_t> FindStampSlot(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<uint64_t> slot = FindSlot(fd);
    close(fd);
    return slot;
}

std::optional<uint32_t> ReadStamp(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<uint32_t> value;
    struct stat st;
    uint8_t b[4];
    // The file is stat-ed again to bound the 4-byte read at the slot, and the value is decoded
    // little-endian.
    if (std::optional<uint64_t> slot = FindSlot(fd);
        slot && fstat(fd, &st) == 0 && ReadAt(fd, uint64_t(st.st_size), *slot, b, sizeof b))
        value = Le32(b);
    close(fd);
    return value;
}

bool WriteStamp(const std::string& path, uint32_t value) {
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    if (std::optional<uint64_t> slot = FindSlot(fd)) {
        // The value is written in place, little-endian, without changing the file size; a short
        // write or a failed close makes the result false.
        const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
        ssize_t n;
        do n = pwrite(fd, b, sizeof b, off_t(*slot));
        while (n < 0 && errno == EINTR);
        ok = n == ssize_t(sizeof b);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}

}  // namespace sys
