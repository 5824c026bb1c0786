// A package is a file from someone else: every damaged or hostile one is refused with a
// reason before anything is written, and nothing ever lands outside the target.
#include "saver_fixture.h"

namespace {

// One file of a built package: the name goes into the names table, the size into the sizes table,
// and the body after the tables.
struct Entry {
    std::string name;           // written as is, up to 255 bytes, no terminator added past that
    // May disagree with body.size(): "body past the end" claims 100 bytes over a 5-byte body.
    uint32_t size;
    std::string body;           // appended after the tables
};

struct Hostile {
    const char* label;
    std::vector<Entry> entries;
    std::vector<std::string> scenes = {};
    int64_t stamp_shift = 0;    // added to the runtime size the player uses
    int64_t cut = 0;            // bytes taken off the end
    // A part of the refusal message the row expects, matched as a substring.
    const char* reason;
};

}  // namespace

class HostileTest : public SaverTest {
protected:
    // Lays out the runtime's bytes, the zeroed head with the scene and file tables, then every
    // body in entry order; the cut and the stamp shift are applied last.
    std::string MakePackage(const Hostile& h) {
        std::string bytes = Read(Runtime());
        auto head = std::make_unique<PackageHead>();
        // Zeroed so unused slots stay empty and every name shorter than its slot ends with a zero
        // byte.
        std::memset(head.get(), 0, sizeof *head);
        for (size_t i = 0; i < h.scenes.size(); ++i)
            std::memcpy(head->SceneList[i], h.scenes[i].data(), std::min<size_t>(h.scenes[i].size(), SCENE_LIST_PATH));
        std::string bodies;
        for (size_t i = 0; i < h.entries.size(); ++i) {
            // A name of PACKAGE_NAME bytes or more fills its slot with no zero, which the 300-byte
            // "unterminated name" row relies on.
            std::memcpy(head->Names[i], h.entries[i].name.data(), std::min<size_t>(h.entries[i].name.size(), PACKAGE_NAME));
            head->Sizes[i] = h.entries[i].size;
            bodies += h.entries[i].body;
        }
        bytes.append(reinterpret_cast<const char*>(head.get()), sizeof *head);
        bytes += bodies;
        // With an empty body, the 1000-byte cut of "tables cut short" eats into the head itself.
        bytes.resize(bytes.size() - size_t(h.cut));
        // The same path every time, so each row overwrites the last package.
        const std::string path = Write(root / "incoming" / "package.scr", bytes);
        // The stamp holds the runtime size plus the row's shift; 1 << 20 points it a mebibyte
        // further.
        EXPECT_TRUE(sys::WriteStamp(path, uint32_t(int64_t(RuntimeBytes()) + h.stamp_shift)));
        return path;
    }
    // Everything under root but the private directory, with sizes.
    std::vector<std::string> Outside() {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string rel = fs::relative(e.path(), root).string();
            // Inside tmp/ only the entries on the way to TempDir are kept; other private
            // directories and TempDir's own contents are left out, the latter being checked
            // through DirectoryListing.
            if (rel.rfind("tmp/", 0) == 0 && fs::path(TempDir).lexically_relative(root).string().rfind(rel, 0) != 0)
                continue;
            // Directories carry no size and files carry ":" and their byte count, so a changed
            // size shows as well as a new file.
            out.push_back(rel + (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : ""));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(HostileTest, RefusedPackagesWriteNothing) {
    const std::string big(300, 'x');
    // Entry numbers in reasons count from 1: the empty name is the second entry, hence "file entry
    // 2". Names are refused whether or not they would leave the target, as "a..b" shows.
    const std::vector<Hostile> table = {
        {"parent directory", {{"../escape.txt", 4, "evil"}}, {}, 0, 0, "'../escape.txt' names a directory"},
        {"dots alone", {{"..", 4, "evil"}}, {}, 0, 0, "'..' refers to a directory"},
        {"dots inside", {{"a..b", 4, "evil"}}, {}, 0, 0, "'a..b' refers to a directory"},
        {"slash", {{"sub/evil.txt", 4, "evil"}}, {}, 0, 0, "'sub/evil.txt' names a directory"},
        {"absolute", {{"/tmp/evil.txt", 4, "evil"}}, {}, 0, 0, "'/tmp/evil.txt' names a directory"},
        {"backslash", {{"..\\evil.txt", 4, "evil"}}, {}, 0, 0, "'..\\evil.txt' names a directory"},
        {"drive letter", {{"C:evil.txt", 4, "evil"}}, {}, 0, 0, "'C:evil.txt' starts with a drive"},
        {"control character", {{"bad\nname.txt", 4, "evil"}}, {}, 0, 0, "holds control characters"},
        {"escape character", {{"a\x1b[2J.txt", 4, "evil"}}, {}, 0, 0, "holds control characters"},
        {"empty name with a body", {{"ok.txt", 2, "ok"}, {"", 4, "evil"}}, {}, 0, 0,
         "file entry 2 has a size but an empty name"},
        {"duplicate name", {{"a.txt", 2, "ok"}, {"a.txt", 4, "evil"}}, {}, 0, 0, "two files named 'a.txt'"},
        {"unterminated name", {{big, 1, "x"}}, {}, 0, 0, "file name 1 has no end"},
        {"body past the end", {{"a.txt", 2, "ok"}, {"b.txt", 100, "short"}}, {}, 0, 0,
         "'b.txt' runs past the end of the package"},
        {"past the total limit", {{"a.txt", 0xFFFFFFFFu, "x"}}, {}, 0, 0, "larger than 1 GB"},
        {"scene name leaving", {{"a.scn", 2, "ok"}}, {"../../a.scn"}, 0, 0, "scene list holds"},
        {"unterminated scene", {{"a.scn", 2, "ok"}}, {std::string(260, 's')}, 0, 0, "scene entry 1 has no end"},
        {"stamp past the end", {{"a.txt", 2, "ok"}}, {}, 1 << 20, 0, "stamp does not point inside the file"},
        {"tables cut short", {{"a.txt", 0, ""}}, {}, 0, 1000, "cut short before its file tables"},
    };
    for (const Hostile& h : table) {
        SCOPED_TRACE(h.label);
        // Cleared so the check below proves a refused package leaves the scene list untouched.
        std::memset(SceneList, 0, sizeof SceneList);
        const std::string package = MakePackage(h);
        // Taken after the package is written, so the package file itself is no difference.
        const std::vector<std::string> before = Outside();
        // The player's size follows the stamp shift, so in the "stamp past the end" row both agree
        // and the refusal comes from the offset lying beyond the file.
        RuntimeSize = uint32_t(int64_t(RuntimeBytes()) + h.stamp_shift);
        headless::ClearRecords();
        headless::QueuePress("MESSAGE", ui::IdOk);
        EXPECT_EQ(ExtractPackage(package, TempDir, 1), 0);
        ASSERT_EQ(headless::MessageTexts().size(), 1u);
        EXPECT_NE(headless::MessageTexts()[0].find(h.reason), std::string::npos) << headless::MessageTexts()[0];
        // Every refusal opens with the same sentence naming the package's path.
        EXPECT_EQ(headless::MessageTexts()[0].rfind("Can not play the package " + package + ": ", 0), 0u);
        EXPECT_TRUE(DirectoryListing(TempDir).empty());
        EXPECT_EQ(Outside(), before);
        EXPECT_EQ(SceneList[0][0], 0);   // the package's project is not taken either
        EXPECT_TRUE(FirstExtractedFile.empty());
    }

    // The same maker's package without a fault extracts whole.
    const std::string good = MakePackage({"good", {{"about.txt", 5, "about"}, {"empty.txt", 0, ""}, {"a.scn", 3, "scn"}},
                                          {"a.scn"}, 0, 0, ""});
    RuntimeSize = RuntimeBytes();
    ASSERT_EQ(ExtractPackage(good, TempDir, 1), 1);
    // The listing holds no empty.txt, the entry whose size is zero.
    EXPECT_EQ(DirectoryListing(TempDir), (std::vector<std::string>{"a.scn", "about.txt"}));
    EXPECT_EQ(Read(TempDir + "a.scn"), "scn");
    EXPECT_EQ(std::string(SceneList[0]), TempDir + "a.scn");
}

TEST_F(HostileTest, FilesAreCreatedNewAndNeverThroughALink) {
    const std::string package = MakePackage({"", {{"about.txt", 5, "about"}, {"a.scn", 3, "scn"}}, {}, 0, 0, ""});
    RuntimeSize = RuntimeBytes();
    // A link at a name the package carries, planted where the files go.
    const std::string victim = Write(root / "work" / "victim.txt", "user's file");
    // A link named like a package entry, aimed at a file of the user's.
    fs::create_symlink(victim, fs::path(TempDir) / "a.scn");
    headless::QueuePress("MESSAGE", ui::IdOk);
    EXPECT_EQ(ExtractPackage(package, TempDir, 1), 0);
    EXPECT_NE(headless::MessageTexts().at(0).find("a.scn already exists in"), std::string::npos);
    EXPECT_EQ(Read(victim), "user's file");
    // Checked before the first file was made: about.txt is not left behind either.
    EXPECT_EQ(DirectoryListing(TempDir), (std::vector<std::string>{"a.scn"}));
    // Removed so the second half starts from an empty TempDir.
    fs::remove(fs::path(TempDir) / "a.scn");

    // The target directory itself reached through a link is refused.
    const fs::path elsewhere = root / "work" / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere, root / "work" / "link");
    headless::QueuePress("MESSAGE", ui::IdOk);
    // The trailing separator matches TempDir's form, which has file names appended directly.
    EXPECT_EQ(ExtractPackage(package, (root / "work" / "link").string() + "/", 1), 0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(HostileTest, PlayerOfADamagedPackageEndsAndRemovesItsPrivateDirectory) {
    const std::string package = MakePackage({"", {{"../escape.txt", 4, "evil"}}, {}, 0, 0, ""});
    // A fresh tmp/ and an empty TempDir, so WinMain makes its own private directory there and the
    // checks below can see whether it is gone.
    fs::remove_all(root / "tmp");
    fs::create_directories(root / "tmp");
    CleanTempDir();
    TempDir.clear();
    headless::QueuePress("MESSAGE", ui::IdOk);
    // With "/s" on a damaged package WinMain ends with 1 after one message.
    EXPECT_EQ(WinMain(package, "/s", 1), 1);
    EXPECT_NE(headless::MessageTexts().at(0).find("'../escape.txt' names a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
    // Nothing escaped to root or to the package's own directory.
    EXPECT_FALSE(fs::exists(root / "escape.txt"));
    EXPECT_FALSE(fs::exists(root / "incoming" / "escape.txt"));
}

TEST_F(HostileTest, PlayerOfAGoodPackageRemovesItsPrivateDirectoryWhenItQuits) {
    const std::string scene = SaveSceneWith(root / "work" / "a.scn", {});
    const std::string package = MakePackage({"", {{"about.txt", 5, "about"}, {"a.scn", uint32_t(fs::file_size(scene)), Read(scene)}},
                                             {"a.scn"}, 0, 0, ""});
    ReleaseTestScene();
    fs::remove_all(root / "tmp");
    fs::create_directories(root / "tmp");
    CleanTempDir();
    TempDir.clear();
    // The headless loop quits after three pumps, so WinMain returns from a running player.
    headless::QuitAfterPumps(3);
    EXPECT_EQ(WinMain(package, "/s", 1), 0);
    EXPECT_EQ(PackageMode, 1);
    // TempDir still holds the path WinMain chose, although its directory is gone by now.
    EXPECT_EQ(std::string(SceneList[0]), TempDir + "a.scn");
    EXPECT_TRUE(headless::MessageTexts().empty());
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

// A large package is written by several threads: it still arrives byte for byte, and one
// that is cut short under the extractor leaves none of its files behind.
TEST_F(HostileTest, ALargePackageExtractsWholeOrNotAtAll) {
    std::vector<Entry> entries;
    for (int i = 0; i < 6; ++i) {
        // Six bodies of 6 MiB plus 977 * i bytes, so every size differs.
        std::string body((6u << 20) + 977 * i, '\0');
        // The pattern depends on offset, entry and 4 KiB block, so a misplaced, swapped or
        // repeated block reads as a mismatch.
        for (size_t k = 0; k < body.size(); ++k) body[k] = char((k * 7 + i * 13 + k / 4096) % 253);
        entries.push_back({"part" + std::to_string(i) + ".bin", uint32_t(body.size()), body});
    }
    const std::string package = MakePackage({"", entries, {}, 0, 0, ""});
    RuntimeSize = RuntimeBytes();
    ASSERT_EQ(ExtractPackage(package, TempDir, 1), 1);
    // Compared inside EXPECT_TRUE so a failure prints the name, not megabytes of body.
    for (const Entry& e : entries) EXPECT_TRUE(Read(TempDir + e.name) == e.body) << e.name;
    for (const Entry& e : entries) fs::remove(TempDir + e.name);

    // The index is read before the cut, so it still promises the full sizes.
    int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PackageIndex index;
    std::string error;
    ASSERT_TRUE(ReadPackageIndex(fd, RuntimeBytes(), index, error)) << error;
    // Five bytes off the end fall inside part5.bin, the last body.
    ASSERT_EQ(truncate(package.c_str(), off_t(fs::file_size(package) - 5)), 0);
    EXPECT_FALSE(WritePackageFiles(fd, index, TempDir, error));
    close(fd);
    EXPECT_EQ(error, "part5.bin ends before its size");
    // None of the six files stays, not even those lying wholly before the cut.
    EXPECT_TRUE(fs::is_empty(TempDir));
}
