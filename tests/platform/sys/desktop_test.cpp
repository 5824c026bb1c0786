#include "platform/sys/sys.h"
#include "platform/sys/scratch.h"

#include <gtest/gtest.h>

namespace {

using sys_test::EnvVar;
using sys_test::ReadText;
using sys_test::Scratch;
using sys_test::WriteText;

// Steps one character past each match rather than past the whole match, so overlapping occurrences
// are counted too.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Data home redirected into a scratch directory, and PATH holding stand-ins for the
// refresh tools that log how they were called.
class Desktop : public ::testing::Test {
  protected:
    Desktop()
        : data_("XDG_DATA_HOME", s_ / "data"), path_("PATH", s_ / "bin:/bin:/usr/bin") {
        sys::MakeDirectory(s_ / "bin");
        for (const char* tool : {"update-desktop-database", "update-mime-database"})
            WriteText(s_ / "bin" + "/" + tool,
                      std::string("#!/bin/sh\necho \"") + tool + " $*\" >> '" + Log() + "'\n", 0755);
    }
    std::string Log() const { return s_ / "log"; }
    std::string Apps(const std::string& name) const { return s_ / "data/applications/" + name; }
    std::string Package() const { return s_ / "data/mime/packages/mrvx.xml"; }

    // s_ must stay declared before data_ and path_: members are initialised in declaration order,
    // and their initialisers build paths inside the scratch directory.
    Scratch s_;
    EnvVar data_;
    EnvVar path_;
};

TEST_F(Desktop, WritesEntryAndKeepsEveryTypeInThePackage) {
    // The extension gives both the desktop file name mrvx-x.desktop and the MIME type
    // application/x-mrvx-x used in its MimeType line.
    ASSERT_TRUE(sys::RegisterDesktopFileType("x", "/usr/bin/mrvx"));
    EXPECT_EQ(ReadText(Apps("mrvx-x.desktop")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Morvalendrix\n"
              "Exec=/usr/bin/mrvx %f\n"
              "MimeType=application/x-mrvx-x;\n"
              "NoDisplay=true\n");
    // Each refresh tool runs once, given its own directory, desktop database first.
    EXPECT_EQ(ReadText(Log()), "update-desktop-database " + s_ / "data/applications\n" +
                                   "update-mime-database " + s_ / "data/mime\n");

    // Extensions are lower-cased and a leading dot is dropped, so SCN is stored as scn and .x
    // repeats x, which must not add a second x entry or glob.
    ASSERT_TRUE(sys::RegisterDesktopFileType("SCN", "/usr/bin/mrvx"));
    ASSERT_TRUE(sys::RegisterDesktopFileType(".x", "/usr/bin/mrvx"));   // again: no duplicate
    EXPECT_TRUE(sys::IsRegularFile(Apps("mrvx-scn.desktop")));
    const std::string xml = ReadText(Package());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mime-info ", 0), 0u);
    EXPECT_EQ(Count(xml, "<mime-type type=\"application/x-mrvx-x\">"), 1u);
    EXPECT_EQ(Count(xml, "<glob pattern=\"*.x\"/>"), 1u);
    EXPECT_EQ(Count(xml, "<mime-type type=\"application/x-mrvx-scn\">"), 1u);
    EXPECT_EQ(Count(xml, "<glob pattern=\"*.scn\"/>"), 1u);
    EXPECT_EQ(Count(xml, "</mime-type>"), 2u);
    EXPECT_EQ(Count(xml, "</mime-info>"), 1u);
}

TEST_F(Desktop, ExecPathIsQuotedAndEscaped) {
    struct Case { const char* exec; const char* line; };
    // Spaces and shell characters force quotes, and % is doubled to %%. Inside quotes a backslash,
    // quote, $ or ` gets a backslash, and every backslash is then doubled again, so one backslash
    // in the path becomes four in the file.
    const Case cases[] = {
        {"/opt/My Apps/mrvx", "Exec=\"/opt/My Apps/mrvx\" %f\n"},
        {"/opt/100%/mrvx", "Exec=/opt/100%%/mrvx %f\n"},
        {"/a\\b\"$`x", "Exec=\"/a\\\\\\\\b\\\\\"\\\\$\\\\`x\" %f\n"},
        {"/a;b&c", "Exec=\"/a;b&c\" %f\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sys::RegisterDesktopFileType("x", c.exec)) << c.exec;
        EXPECT_NE(ReadText(Apps("mrvx-x.desktop")).find(c.line), std::string::npos) << c.exec;
    }
}

TEST_F(Desktop, RejectsUnsafeExtensionsAndUnwritableData) {
    // Empty, dot-only, path-like, quoted or spaced extensions are refused before anything is
    // written; the data directory is never even created.
    for (const char* ext : {"", ".", "../x", "a/b", "x\"y", "a b"})
        EXPECT_FALSE(sys::RegisterDesktopFileType(ext, "/usr/bin/mrvx")) << ext;
    EXPECT_FALSE(sys::PathExists(s_ / "data"));
    EXPECT_FALSE(sys::PathExists(s_ / "x.desktop"));

    // A regular file where the data directory belongs must make registration fail.
    WriteText(s_ / "data", "a file where the directory should be");
    EXPECT_FALSE(sys::RegisterDesktopFileType("x", "/usr/bin/mrvx"));
}

TEST_F(Desktop, KeepsTypesFromAnEarlierPackageFile) {
    sys::MakeDirectories(s_ / "data/mime/packages");
    // An earlier package with one valid mrvx type and one entry whose type is bad and whose glob
    // holds an escaped quote; only the valid one is carried over.
    WriteText(Package(),
              "<?xml version=\"1.0\"?>\n<mime-info>\n"
              "<mime-type type=\"application/x-mrvx-mvprj\"><glob pattern=\"*.mvprj\"/></mime-type>\n"
              "<mime-type type=\"bad\"><glob pattern=\"*.a&quot;b\"/></mime-type>\n"
              "</mime-info>\n");
    ASSERT_TRUE(sys::RegisterDesktopFileType("x", "/usr/bin/mrvx"));
    const std::string xml = ReadText(Package());
    EXPECT_EQ(Count(xml, "<glob pattern=\"*.mvprj\"/>"), 1u);
    EXPECT_EQ(Count(xml, "<glob pattern=\"*.x\"/>"), 1u);
    EXPECT_EQ(Count(xml, "<glob "), 2u);   // the malformed entry is dropped
}

}  // namespace
