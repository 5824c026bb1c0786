/*
 * Exercises the process, search-path, desktop-launch, standard-folder and shared-library helpers
 * against real programs and the real environment. Children are started directly from an argument
 * vector and reaped with WaitProcess or ProcessRunning. EnvVar scopes each change to PATH, HOME or
 * the XDG variables, so later tests see the original values. Where a child writes its result
 * asynchronously, WaitForFile polls for it with a time limit.
 */
#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>

namespace {

using sys_test::EnvVar;
using sys_test::ReadText;
using sys_test::Scratch;
using sys_test::WriteText;

// Polls for a file that a child writes; bounded so a broken child cannot hang the test.
std::string WaitForFile(const std::string& path) {
    // At most 500 polls of 10 ms, about five seconds, then whatever is there is read. A file that
    // never appears reads as an empty string, which fails the caller's comparison instead of
    // hanging the test.
    for (int i = 0; i < 500 && !sys::PathExists(path); ++i) sys::SleepMilliseconds(10);
    sys::SleepMilliseconds(20);
    return ReadText(path);
}

TEST(Process, StartFailuresReturnMinusOne) {
    // An unknown program, a missing absolute path, an empty argument list and an empty program
    // name all report -1 instead of a pid.
    EXPECT_EQ(sys::StartProcess({"mrvx-no-such-program-here"}), -1);
    EXPECT_EQ(sys::StartProcess({"/nonexistent/dir/program"}), -1);
    EXPECT_EQ(sys::StartProcess({}), -1);
    EXPECT_EQ(sys::StartProcess({""}), -1);
}

TEST(Process, ExitCodesAndArgumentsPassWithoutAShell) {
    int code = -1;
    pid_t pid = sys::StartProcess({"/bin/true"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(sys::WaitProcess(pid, 10000, &code));
    EXPECT_EQ(code, 0);

    // sh -c runs the text as a script, and its exit status 7 must come back unchanged through
    // WaitProcess.
    pid = sys::StartProcess({"sh", "-c", "exit 7"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(sys::WaitProcess(pid, 10000, &code));
    EXPECT_EQ(code, 7);

    // Shell metacharacters arrive as plain text in one argument.
    pid = sys::StartProcess({"sh", "-c", "test \"$1\" = 'a b;$(c)*'", "sh", "a b;$(c)*"});
    // The value after the second "sh" becomes $1 (that "sh" itself is $0). The script exits 0 only
    // if the value arrives byte for byte, with its spaces, semicolon, $(...) and * intact.
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(sys::WaitProcess(pid, 10000, &code));
    EXPECT_EQ(code, 0);
}

TEST(Process, WaitIsBoundedAndRunningReaps) {
    pid_t pid = sys::StartProcess({"sleep", "5"});
    ASSERT_GT(pid, 0);
    int code = -1;
    // A 100 ms wait on a five-second sleep times out, returns false and leaves code untouched at
    // -1.
    EXPECT_FALSE(sys::WaitProcess(pid, 100, &code));
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(sys::ProcessRunning(pid));
    kill(pid, SIGKILL);
    ASSERT_TRUE(sys::WaitProcess(pid, 10000, &code));
    // A child killed by a signal reports 128 plus the signal number, the same convention shells
    // use.
    EXPECT_EQ(code, 128 + SIGKILL);

    pid = sys::StartProcess({"/bin/true"});
    ASSERT_GT(pid, 0);
    bool running = true;
    // ProcessRunning is polled for up to 1000 × 10 ms. Once it reports false it has also reaped
    // the child, so the following WaitProcess finds nothing to wait for, and a pid of -1 is never
    // running.
    for (int i = 0; i < 1000 && running; ++i) {
        running = sys::ProcessRunning(pid);
        if (running) sys::SleepMilliseconds(10);
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(sys::WaitProcess(pid, 0));   // reaped already
    EXPECT_FALSE(sys::ProcessRunning(-1));
}

TEST(Process, FindOnPathTakesFirstExecutableRegularFile) {
    Scratch s;
    sys::MakeDirectory(s / "a");
    sys::MakeDirectory(s / "b");
    sys::MakeDirectory(s / "a/tool");               // a directory does not count
    WriteText(s / "b/tool", "", 0644);              // nor a file without x
    WriteText(s / "b/player", "#!/bin/sh\n", 0755);
    sys::MakeDirectory(s / "c");
    WriteText(s / "c/tool", "#!/bin/sh\n", 0755);
    // PATH is a:b::c. The empty entry between b and c must be skipped, a/tool is a directory and
    // b/tool lacks execute bits, so only c/tool qualifies.
    EnvVar path("PATH", s / "a" + ":" + s / "b" + "::" + s / "c");

    EXPECT_EQ(sys::FindOnPath({"tool"}), s / "c/tool");
    // player is found in b before tool would be reached in c. An empty list of names finds
    // nothing.
    EXPECT_EQ(sys::FindOnPath({"absent", "player", "tool"}), s / "b/player");
    EXPECT_EQ(sys::FindOnPath({"absent"}), "");
    EXPECT_EQ(sys::FindOnPath({}), "");
}

TEST(Process, OpenDocumentUsesXdgOpenWithOneArgument) {
    Scratch s;
    sys::MakeDirectory(s / "bin");
    const std::string log = s / "log";
    // The fake xdg-open writes its argument count and first argument to a .part file and then
    // renames it, so WaitForFile sees the log only once it is complete.
    WriteText(s / "bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + log + ".part'\nmv '" +
                                      log + ".part' '" + log + "'\n",
              0755);
    {
        EnvVar path("PATH", s / "bin:/bin:/usr/bin");
        ASSERT_TRUE(sys::OpenDocument("-my scene; rm x.scn"));
        // Exactly one argument is passed. A name beginning with '-' gets a ./ prefix so it cannot
        // be read as an option, and the shell characters stay literal.
        EXPECT_EQ(WaitForFile(log), "1|./-my scene; rm x.scn");
    }
    // With PATH pointing only at a directory that does not exist, no opener is found and
    // OpenDocument reports false.
    EnvVar path("PATH", s / "empty");
    EXPECT_FALSE(sys::OpenDocument("http://example.invalid/"));
}

TEST(Places, ConfigAndDataFollowXdgWithHomeFallback) {
    Scratch s;
    {
        EnvVar cfg("XDG_CONFIG_HOME", s / "cfg/");
        // A trailing slash on XDG_CONFIG_HOME is not doubled, and the mrvx folder is actually
        // created, not just named.
        EXPECT_EQ(sys::ConfigDir(), s / "cfg/mrvx/");
        EXPECT_TRUE(sys::IsDirectory(s / "cfg/mrvx"));
    }
    EnvVar home("HOME", s / "home");
    // Unset and relative values are both ignored, falling back to HOME/.config and
    // HOME/.local/share.
    for (std::optional<std::string> v : {std::optional<std::string>(), std::optional<std::string>("relative")}) {
        EnvVar cfg("XDG_CONFIG_HOME", v);
        EnvVar data("XDG_DATA_HOME", v);
        EXPECT_EQ(sys::ConfigDir(), s / "home/.config/mrvx/");
        EXPECT_EQ(sys::DataHome(), s / "home/.local/share");
    }
    EXPECT_TRUE(sys::IsDirectory(s / "home/.config/mrvx"));
    EnvVar data("XDG_DATA_HOME", s / "data//");
    // Trailing slashes are trimmed from DataHome, which, unlike ConfigDir, returns no trailing
    // separator.
    EXPECT_EQ(sys::DataHome(), s / "data");
}

TEST(Places, OwnExecutableIsThisTestProgram) {
    const std::string self = sys::OwnExecutablePath();
    EXPECT_EQ(sys::SplitPath(self).name, "test_sys");
    EXPECT_TRUE(sys::IsRegularFile(self));
}

TEST(Modules, LoadsLibraryAndFindsSymbols) {
    // libm.so.6 is the C math library's soname on glibc systems, so it loads without a directory.
    void* libm = sys::LoadModule("libm.so.6");
    ASSERT_NE(libm, nullptr) << sys::ModuleError();
    auto* cosine = reinterpret_cast<double (*)(double)>(sys::ModuleSymbol(libm, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // A missing symbol yields nullptr and leaves a non-empty ModuleError.
    EXPECT_EQ(sys::ModuleSymbol(libm, "mrvx_no_such_symbol"), nullptr);
    EXPECT_FALSE(sys::ModuleError().empty());
    sys::FreeModule(libm);

    // The error text for a failed load names the file that was asked for.
    EXPECT_EQ(sys::LoadModule("/nonexistent/sound32.dll"), nullptr);
    EXPECT_NE(sys::ModuleError().find("sound32.dll"), std::string::npos);
}

}  // namespace
