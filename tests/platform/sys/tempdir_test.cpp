/*
 * Tests the private temporary directory helpers. MakePrivateTempDir creates a fresh owner-only
 * directory under TMPDIR, EmptyAndRemovePrivateDir deletes it, and EnsurePrivateDir creates or
 * accepts a single private directory. Cleanup acts only on the exact canonical, slash-terminated
 * form that MakePrivateTempDir returns. It removes entries at that one level, including links but
 * not their targets, and does not descend into subdirectories. TMPDIR points into a Scratch
 * directory in each test, and the foreign-owner cases run only as root.
 */
#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using sys_test::EnvVar;
using sys_test::ReadText;
using sys_test::Scratch;
using sys_test::WriteText;

unsigned ModeOf(const std::string& path) {
    struct stat st;
    // lstat reports a link's own mode rather than its target's. On failure the result is ~0u,
    // which can never equal an expected mode.
    return lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
}

TEST(PrivateTempDir, IsFreshPrivateAndCanonical) {
    Scratch s;
    std::filesystem::create_directory(s / "real");
    std::filesystem::create_directory_symlink(s / "real", s / "link");
    EnvVar tmp("TMPDIR", s / "link/");   // through a link, with a trailing slash

    const std::string a = sys::MakePrivateTempDir();
    const std::string b = sys::MakePrivateTempDir();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // The result begins with s/real/mrvx-, so both the symlink and the trailing slash in TMPDIR
    // were resolved away.
    EXPECT_EQ(a.rfind(s / "real/mrvx-", 0), 0u) << a;
    EXPECT_EQ(a.back(), '/');
    EXPECT_TRUE(sys::IsDirectory(a));
    // The trailing slash is dropped so that lstat checks the directory entry itself.
    EXPECT_EQ(ModeOf(a.substr(0, a.size() - 1)), 0700u);

    // Canonical, so the cleanup accepts it.
    sys::EmptyAndRemovePrivateDir(a);
    sys::EmptyAndRemovePrivateDir(b);
    EXPECT_FALSE(sys::PathExists(a));
    EXPECT_FALSE(sys::PathExists(b));
}

TEST(PrivateTempDir, CleanupRemovesLinksNotTheirTargets) {
    Scratch s;
    EnvVar tmp("TMPDIR", s.dir());
    WriteText(s / "outside", "precious");
    std::filesystem::create_directory(s / "outside_dir");
    WriteText(s / "outside_dir/file", "precious too");

    const std::string dir = sys::MakePrivateTempDir();
    ASSERT_FALSE(dir.empty());
    WriteText(dir + "sc.s3d", "scene");
    // Links inside the directory are removed as links, and their targets outside must keep their
    // contents.
    std::filesystem::create_symlink(s / "outside", dir + "file_link");
    std::filesystem::create_directory_symlink(s / "outside_dir", dir + "dir_link");

    sys::EmptyAndRemovePrivateDir(dir);
    EXPECT_FALSE(sys::PathExists(dir));
    EXPECT_EQ(ReadText(s / "outside"), "precious");
    EXPECT_EQ(ReadText(s / "outside_dir/file"), "precious too");
}

TEST(PrivateTempDir, CleanupDoesNotRecurse) {
    Scratch s;
    EnvVar tmp("TMPDIR", s.dir());
    const std::string dir = sys::MakePrivateTempDir();
    ASSERT_FALSE(dir.empty());
    WriteText(dir + "top", "");
    std::filesystem::create_directory(dir + "sub");
    // The subdirectory is not entered, so sub/deep survives; only the top-level file is checked as
    // gone.
    WriteText(dir + "sub/deep", "kept");

    sys::EmptyAndRemovePrivateDir(dir);
    EXPECT_FALSE(sys::PathExists(dir + "top"));
    EXPECT_EQ(ReadText(dir + "sub/deep"), "kept");
}

TEST(PrivateTempDir, CleanupRefusesAnythingButTheCanonicalDirectory) {
    Scratch s;
    std::filesystem::create_directory(s / "victim");
    chmod((s / "victim").c_str(), 0700);
    WriteText(s / "victim/file", "precious");
    std::filesystem::create_directory_symlink(s / "victim", s / "link");

    // victim is 0700 and owned by us, so each refusal below comes from the spelling of the path,
    // not from the directory's mode or owner.
    const std::string refused[] = {
        s / "link/",               // a link to another directory
        s / "link",                // no trailing slash either
        s / "victim",              // real, but not in the form the temp dir is given in
        s / "victim/../victim/",   // not canonical
        s / "victim/file/",        // not a directory
        "",
        "/",
    };
    for (const std::string& dir : refused) {
        sys::EmptyAndRemovePrivateDir(dir);
        EXPECT_EQ(ReadText(s / "victim/file"), "precious") << dir;
    }
    // The link itself also survives every refused call.
    EXPECT_TRUE(sys::IsDirectory(s / "link"));
}

TEST(PrivateTempDir, CleanupRefusesForeignDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a directory to another user";
    Scratch s;
    std::filesystem::create_directory(s / "foreign");
    WriteText(s / "foreign/file", "theirs");
    // Handing the directory to another user id needs root, which is why this test skips otherwise.
    ASSERT_EQ(chown((s / "foreign").c_str(), 65534, 65534), 0);
    sys::EmptyAndRemovePrivateDir(s / "foreign/");
    EXPECT_EQ(ReadText(s / "foreign/file"), "theirs");
}

TEST(EnsurePrivateDir, RecreatesOnlyWhatIsMissing) {
    Scratch s;
    const std::string dir = s / "priv/";
    {
        // Even a umask that would strip everything leaves the directory usable.
        mode_t old = umask(0777);
        EXPECT_TRUE(sys::EnsurePrivateDir(dir));
        umask(old);
    }
    // The mode is 0700 even though a 0777 umask would have masked every bit at creation.
    EXPECT_EQ(ModeOf(s / "priv"), 0700u);
    EXPECT_TRUE(sys::EnsurePrivateDir(dir));   // already there and ours

    std::filesystem::create_directory(s / "open");
    chmod((s / "open").c_str(), 0755);
    // An existing directory with looser permissions is refused and is not tightened in place.
    EXPECT_FALSE(sys::EnsurePrivateDir(s / "open/"));
    EXPECT_EQ(ModeOf(s / "open"), 0755u);

    std::filesystem::create_directory_symlink(s / "priv", s / "link");
    EXPECT_FALSE(sys::EnsurePrivateDir(s / "link/"));
    WriteText(s / "file", "");
    EXPECT_FALSE(sys::EnsurePrivateDir(s / "file/"));
    // Only the last level is created, so a missing parent fails, as does an empty path.
    EXPECT_FALSE(sys::EnsurePrivateDir(s / "no/parent/"));
    EXPECT_FALSE(sys::EnsurePrivateDir(""));
}

TEST(EnsurePrivateDir, RefusesForeignDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a directory to another user";
    Scratch s;
    std::filesystem::create_directory(s / "foreign");
    chmod((s / "foreign").c_str(), 0700);
    ASSERT_EQ(chown((s / "foreign").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(sys::EnsurePrivateDir(s / "foreign/"));
}

}  // namespace
