/*
 * Exercises the file helpers in sys against real files in a Scratch directory. Kind checks and
 * FileSize32 come first, then ReadFileBytes with its size cap, then atomic writes, no-overwrite
 * copies, offset byte copies and directory creation and change. FIFOs, sockets, symlinks and
 * device files are made on purpose, and each must be recognised and refused without being read, so
 * none blocks or runs forever. Several checks count directory entries to show that no temporary
 * file is left behind after success or failure.
 */
#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

using sys_test::ReadText;
using sys_test::Scratch;
using sys_test::WriteText;

// Counts every entry in dir, so tests can show that only the expected files remain.
size_t EntryCount(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(Files, KindsAndSizes) {
    Scratch s;
    WriteText(s / "five", "12345");
    WriteText(s / "empty", "");
    std::filesystem::create_directory(s / "dir");
    // A FIFO exists and is not a directory, yet has no size to report.
    mkfifo((s / "fifo").c_str(), 0600);

    EXPECT_TRUE(sys::PathExists(s / "five"));
    EXPECT_TRUE(sys::PathExists(s / "dir"));
    EXPECT_FALSE(sys::PathExists(s / "missing"));
    EXPECT_TRUE(sys::IsRegularFile(s / "five"));
    EXPECT_FALSE(sys::IsRegularFile(s / "dir"));
    EXPECT_TRUE(sys::IsDirectory(s / "dir"));
    EXPECT_FALSE(sys::IsDirectory(s / "five"));

    EXPECT_EQ(sys::FileSize32(s / "five"), 5u);
    EXPECT_EQ(sys::FileSize32(s / "empty"), 0u);
    EXPECT_EQ(sys::FileSize32(s / "missing"), sys::kNoFileSize);
    EXPECT_EQ(sys::FileSize32(s / "dir"), sys::kNoFileSize);
    EXPECT_EQ(sys::FileSize32(s / "fifo"), sys::kNoFileSize);   // and does not block
}

TEST(Files, FileSizeOfHugeSparseFileStaysDistinctFromMissing) {
    Scratch s;
    WriteText(s / "big", "");
    // 4 GiB + 3 bytes: the low 32 bits alone would say 3.
    if (truncate((s / "big").c_str(), (off_t(1) << 32) + 3) != 0) GTEST_SKIP() << "no sparse files";
    // A size that does not fit in 32 bits reads as kNoFileSize - 1, one below the missing marker,
    // instead of the wrapped low bits.
    EXPECT_EQ(sys::FileSize32(s / "big"), sys::kNoFileSize - 1);
}

TEST(ReadFileBytes, ReadsRegularFilesAndSaysWhatAnythingElseIs) {
    Scratch s;
    WriteText(s / "digits", "0123456789");
    std::filesystem::create_directory(s / "dir");
    ASSERT_EQ(mkfifo((s / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(s / "digits", s / "link");
    std::filesystem::create_symlink(s / "dir", s / "dirlink");
    std::filesystem::create_symlink(s / "fifo", s / "fifolink");
    std::filesystem::create_symlink(s / "gone", s / "dangling");
    // A socket cannot even be opened; the reader still says what it is.
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = s / "sock";
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    // Binding creates the socket file at sock_path, so the path exists with the socket type.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const struct {
        std::string path;
        const char* error;   // null: read, giving "0123456789"
    } cases[] = {
        {s / "digits", nullptr},
        {s / "link", nullptr},   // a link to a regular file is fine
        {s / "missing", "no such file"},
        {s / "dangling", "no such file"},
        {s / "digits/below", "no such file"},
        {s / "dir", "is a directory"},
        {s / "dirlink", "is a directory"},
        {s / "fifo", "is not a regular file (a FIFO)"},   // and does not wait for a writer
        {s / "fifolink", "is not a regular file (a FIFO)"},
        {"/dev/zero", "is not a regular file (a character device)"},   // would never end
        {"/dev/null", "is not a regular file (a character device)"},
        {sock_path, "is not a regular file (a socket)"},
    };
    for (const auto& c : cases) {
        // out starts as {42} and error as stale, so each case shows the call resets both: success
        // leaves error empty, failure leaves out empty.
        std::vector<uint8_t> out{42};
        std::string error = "stale";
        bool ok = sys::ReadFileBytes(c.path, out, 1 << 20, error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.path << ": " << error;
            EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789") << c.path;
            EXPECT_EQ(error, "") << c.path;
        } else {
            EXPECT_FALSE(ok) << c.path;
            EXPECT_EQ(error, c.error) << c.path;
            EXPECT_TRUE(out.empty()) << c.path;
        }
    }
    close(sock);
}

TEST(ReadFileBytes, CapRefusesOrCutsALargerFile) {
    Scratch s;
    WriteText(s / "digits", "0123456789");
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(sys::ReadFileBytes(s / "digits", out, 10, error)) << error;   // exactly the cap
    EXPECT_EQ(out.size(), 10u);
    EXPECT_FALSE(sys::ReadFileBytes(s / "digits", out, 9, error));
    // One byte over the cap is refused with the cap in the message, and out is emptied.
    EXPECT_EQ(error, "is larger than 9 bytes");
    EXPECT_TRUE(out.empty());
    // Fixed records read their first bytes and ignore a tail.
    ASSERT_TRUE(sys::ReadFileBytes(s / "digits", out, 4, error, sys::Oversize::ReadPrefix)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "0123");
    // ReadPrefix does not lift the refusal of non-regular files.
    EXPECT_FALSE(sys::ReadFileBytes("/dev/zero", out, 4, error, sys::Oversize::ReadPrefix));
    EXPECT_EQ(error, "is not a regular file (a character device)");

    // A large file is refused on its size, before anything is read or reserved.
    WriteText(s / "big", "");
    ASSERT_EQ(truncate((s / "big").c_str(), off_t(3) << 20), 0);
    EXPECT_FALSE(sys::ReadFileBytes(s / "big", out, 2 << 20, error));
    // The cap is given in MB when it is a whole number of megabytes, as 2 << 20 is, and in KB
    // otherwise: 3 << 19 = 1572864 bytes = 1536 KB.
    EXPECT_EQ(error, "is larger than 2 MB");
    EXPECT_FALSE(sys::ReadFileBytes(s / "big", out, 3 << 19, error));
    EXPECT_EQ(error, "is larger than 1536 KB");
    // A cap equal to the 3 MB size accepts the sparse file and reads it all.
    ASSERT_TRUE(sys::ReadFileBytes(s / "big", out, 3 << 20, error)) << error;
    EXPECT_EQ(out.size(), size_t(3) << 20);
}

TEST(WriteFileAtomic, ReplacesContentAndAppliesMode) {
    Scratch s;
    const std::string target = s / "out.ini";
    ASSERT_TRUE(sys::WriteFileAtomic(target, "first", 5, 0600));
    // Replacing also applies the new mode, 0640 instead of the first call's 0600.
    ASSERT_TRUE(sys::WriteFileAtomic(target, "second!", 7, 0640));
    EXPECT_EQ(ReadText(target), "second!");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(s.dir()), 1u);   // no temporary left beside it

    const std::string longest = s / std::string(255, 'n');   // the longest allowed name
    // A name at the 255-byte limit leaves no room for a longer temporary name beside it, yet the
    // write must still succeed.
    ASSERT_TRUE(sys::WriteFileAtomic(longest, "long", 4));
    EXPECT_EQ(ReadText(longest), "long");
}

TEST(WriteFileAtomic, FailureKeepsOldStateAndLeavesNoTemporary) {
    Scratch s;
    // Target is a directory: the rename fails after the temporary was written.
    std::filesystem::create_directory(s / "taken");
    WriteText(s / "taken/inner", "keep");
    EXPECT_FALSE(sys::WriteFileAtomic(s / "taken", "new", 3));
    EXPECT_EQ(ReadText(s / "taken/inner"), "keep");
    // Only taken remains in the scratch directory, so the temporary was removed after the rename
    // failed.
    EXPECT_EQ(EntryCount(s.dir()), 1u);

    EXPECT_FALSE(sys::WriteFileAtomic(s / "missing/dir/file", "new", 3));
    // A path ending in a slash names a directory, not a file, and is refused.
    EXPECT_FALSE(sys::WriteFileAtomic(s.dir() + "/", "new", 3));
}

TEST(WriteFileAtomic, UnwritableDirectoryKeepsOldFile) {
    Scratch s;
    std::filesystem::create_directory(s / "ro");
    WriteText(s / "ro/file", "old");
    chmod((s / "ro").c_str(), 0555);
    // Root can write despite mode 0555, so the test is skipped wherever access reports the
    // directory writable.
    if (access((s / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions not enforced (root)";
    EXPECT_FALSE(sys::WriteFileAtomic(s / "ro/file", "new", 3));
    EXPECT_EQ(ReadText(s / "ro/file"), "old");
}

TEST(CopyFileNew, CopiesButNeverOverwrites) {
    Scratch s;
    WriteText(s / "src", std::string(100000, 'q'), 0750);
    ASSERT_TRUE(sys::CopyFileNew(s / "src", s / "dst"));
    EXPECT_EQ(ReadText(s / "dst"), std::string(100000, 'q'));
    struct stat st;
    ASSERT_EQ(stat((s / "dst").c_str(), &st), 0);
    // The copy keeps the source's 0750 mode as well as its bytes.
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    WriteText(s / "existing", "mine");
    // An existing destination is refused and keeps its content.
    EXPECT_FALSE(sys::CopyFileNew(s / "src", s / "existing"));
    EXPECT_EQ(ReadText(s / "existing"), "mine");

    EXPECT_FALSE(sys::CopyFileNew(s / "missing", s / "dst2"));
    // A directory as source fails too, and neither failed copy creates its destination.
    EXPECT_FALSE(sys::CopyFileNew(s.dir(), s / "dst3"));
    EXPECT_FALSE(sys::PathExists(s / "dst2"));
    EXPECT_FALSE(sys::PathExists(s / "dst3"));
}

// Every run lands whole after what out already holds, whatever the two offsets are within
// a page and across the copy's 32 MB windows.
TEST(CopyBytes, CopiesAnyRunToTheOutputsPosition) {
    Scratch s;
    std::string source((33u << 20) + 9000, '\0');
    // The source is filled with a pattern that changes with both byte index and page number, not a
    // constant.
    for (size_t i = 0; i < source.size(); ++i) source[i] = char((i * 31 + i / 4096) % 251);
    WriteText(s / "src", source);
    struct Case {
        uint64_t offset, size;
        size_t already;   // bytes out holds before the copy
    };
    // Cases: a start at 0, an odd offset with 3 bytes already in out, a run starting one byte
    // before a page boundary and longer than 32 MB so it spans two windows, an empty run, and the
    // whole 33 MB file.
    for (const Case c : {Case{0, 8192, 0}, Case{4097, 10000, 3}, Case{4095, (32u << 20) + 4100, 1000},
                         Case{100, 0, 7}, Case{0, source.size(), 0}}) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.size));
        WriteText(s / "out", std::string(c.already, 'h'));
        int in = open((s / "src").c_str(), O_RDONLY | O_CLOEXEC);
        // O_APPEND puts the copied run after the already bytes.
        int out = open((s / "out").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        std::string error;
        EXPECT_TRUE(sys::CopyBytes(in, c.offset, out, c.size, error)) << error;
        // CopyBytes reads at the given offset without moving in's file position, which stays 0.
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), 0);
        close(in);
        close(out);
        // EXPECT_TRUE on == avoids printing megabyte-long strings when the comparison fails.
        EXPECT_TRUE(ReadText(s / "out") == std::string(c.already, 'h') + source.substr(c.offset, c.size));
    }

    // A run past the input's end is refused.
    int in = open((s / "src").c_str(), O_RDONLY | O_CLOEXEC);
    int out = open((s / "out").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    std::string error;
    // Offset size - 10 with 11 bytes reaches one byte past the end.
    EXPECT_FALSE(sys::CopyBytes(in, source.size() - 10, out, 11, error));
    EXPECT_EQ(error, "ends before its size");
    close(in);
    close(out);
}

TEST(Directories, MakeAndChange) {
    Scratch s;
    EXPECT_TRUE(sys::MakeDirectory(s / "one"));
    EXPECT_TRUE(sys::MakeDirectory(s / "one"));   // existing is fine
    EXPECT_FALSE(sys::MakeDirectory(s / "no/parent"));
    // Doubled and trailing slashes are accepted, and every missing level is created.
    EXPECT_TRUE(sys::MakeDirectories(s / "a/b//c/"));
    EXPECT_TRUE(sys::IsDirectory(s / "a/b/c"));
    WriteText(s / "file", "");
    // A regular file in the way makes both MakeDirectory and MakeDirectories fail.
    EXPECT_FALSE(sys::MakeDirectory(s / "file"));
    EXPECT_FALSE(sys::MakeDirectories(s / "file/sub"));

    const std::string before = sys::CurrentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(sys::ChangeDirectory(s / "a/b"));
    EXPECT_EQ(sys::CurrentDirectory(), s / "a/b");
    EXPECT_FALSE(sys::ChangeDirectory(s / "missing"));
    // The working directory is process-wide, so it is restored for the tests that follow.
    ASSERT_TRUE(sys::ChangeDirectory(before));
}

}  // namespace
