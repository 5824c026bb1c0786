/*
 * Table-driven checks of the path helpers JoinPath, SplitPath and FindCaseInsensitive. The first
 * two are pure string functions and are fed literal cases. FindCaseInsensitive looks at the real
 * disk, so its tests build files in a Scratch directory that is removed when the test ends. Each
 * row streams its input as the failure message, so a broken case is named in the output.
 */
#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sys_test::Scratch;

TEST(JoinPath, AddsSeparatorOnlyWhenNeeded) {
    struct Case { const char* dir; const char* name; const char* want; };
    const Case cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"C:\\scenes\\", "b.x", "C:\\scenes\\b.x"},
        {"", "b", "b"},
        {"/", "etc", "/etc"},
    };
    // A separator is added only when dir is non-empty and does not already end in one. "a/" plus
    // "b" gives "a/b", not "a//b", and an empty dir yields the name alone.
    for (const Case& c : cases) EXPECT_EQ(sys::JoinPath(c.dir, c.name), c.want) << c.dir;
}

TEST(SplitPath, AcceptsBothSeparatorsAndDrives) {
    struct Case { const char* path; const char* dir; const char* name; const char* ext; };
    const Case cases[] = {
        {"C:\\a\\b.X", "C:\\a\\", "b", ".X"},
        {"/home/u/scene.scn", "/home/u/", "scene", ".scn"},
        {"dir/sub\\file.tar.gz", "dir/sub\\", "file.tar", ".gz"},
        {"sub\\dir/file", "sub\\dir/", "file", ""},
        {"dir.d/name", "dir.d/", "name", ""},
        {"C:file.x", "C:", "file", ".x"},
        {"noext", "", "noext", ""},
        {"a/", "a/", "", ""},
        {".hidden", "", "", ".hidden"},
        {"", "", "", ""},
    };
    // The extension starts at the last dot of the last component only, so "dir.d/name" has none
    // and "file.tar.gz" splits into "file.tar" and ".gz". A leading dot counts too, leaving
    // ".hidden" with an empty name.
    for (const Case& c : cases) {
        sys::PathParts p = sys::SplitPath(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(FindCaseInsensitive, MatchesLastComponentInSameDirectory) {
    Scratch s;
    std::filesystem::create_directory(s / "Sub");
    sys_test::WriteText(s / "Sub/wood.bmp", "x");
    // The found path is spelled with forward slashes, so queries written with backslashes must
    // come back in this form.
    const std::string found = s / "Sub/wood.bmp";

    struct Case { std::string query; std::string want; };
    const Case cases[] = {
        {s / "Sub/wood.bmp", found},
        {s / "Sub/WOOD.BMP", found},
        {s.dir() + "/Sub\\Wood.Bmp", found},
        {s.dir() + "\\Sub\\wood.bmp", found},
        {s / "Sub/stone.bmp", ""},
        {s / "sub/wood.bmp", ""},          // only the last component ignores case
        {s / "Missing/wood.bmp", ""},
        {s / "Sub/wood.bmp/x", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::FindCaseInsensitive(c.query), c.want) << c.query;
}

TEST(FindCaseInsensitive, ExactNameWinsOverOtherCases) {
    Scratch s;
    sys_test::WriteText(s / "Tex.BMP", "a");
    sys_test::WriteText(s / "tex.bmp", "b");
    // A name that exists exactly as asked is returned unchanged, even though the other file also
    // matches when case is ignored. In the no-exact-match case below, the expected Tex.BMP is the
    // byte-wise smaller of the two names.
    EXPECT_EQ(sys::FindCaseInsensitive(s / "tex.bmp"), s / "tex.bmp");
    EXPECT_EQ(sys::FindCaseInsensitive(s / "Tex.BMP"), s / "Tex.BMP");
    // Neither is exact: the choice must not depend on directory order.
    EXPECT_EQ(sys::FindCaseInsensitive(s / "TEX.bmp"), s / "Tex.BMP");
}

}  // namespace
