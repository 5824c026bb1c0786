// The used-file list: what each list holds, the total, and what "Copy" leaves in the
// target directory.
#include <cstring>
#include <filesystem>
#include <vector>
#include "app/app_fixture.h"
#include "persist/persist.h"
#include "saver/saver.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;

class UsedFilesTest : public AppTest {
protected:
    std::string dir;   // the scene's files, ending in "/"
    ui::Window dialog = 0;

    void SetUp() override {
        AppTest::SetUp();
        dir = (root / "scene").string() + "/";
        fs::create_directories(dir);
        std::memset(ObjectFileName, 0, sizeof ObjectFileName);
        std::memset(ObjectTextureName, 0, sizeof ObjectTextureName);
        std::memset(ObjectAlphaTextureName, 0, sizeof ObjectAlphaTextureName);
        std::memset(MusicFileName, 0, sizeof MusicFileName);
        std::memset(PluginTable.PluginName, 0, sizeof PluginTable.PluginName);
        SceneFilePath = dir + "show.scn";
        ProgramDir = (root / "bin").string() + "/";
        PackageMode = 0;
        // Bare names (plug-ins) are looked for in the working directory first: one
        // holding nothing of the test's, whatever directory the test runs from.
        cwd = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(cwd);
        AppTest::TearDown();
    }
    fs::path cwd;
    static void Set(char* field, const std::string& value) { std::strcpy(field, value.c_str()); }
    // An X file naming the given bitmaps, as a text X file names them.
    std::string XFile(const std::string& path, const std::vector<std::string>& bitmaps) {
        std::string body = "xof 0302txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
        for (const auto& b : bitmaps) body += "TextureFilename { \"" + b + "\"; }\n";
        return Write(path, body);
    }
    void Open() {
        dialog = ui::CreateDialog("FILELIST", 0, UsedFilesProc);
        ASSERT_NE(dialog, 0u);
    }
    std::vector<std::string> Rows(int id) {
        std::vector<std::string> rows;
        const ui::Window list = ui::GetDlgItem(dialog, id);
        for (int r = 0; r < ui::ListCount(list); ++r) rows.push_back(ui::ListText(list, r));
        return rows;
    }
    void Copy(const std::string& target) {
        ui::SetDlgItemText(dialog, IDC_FILES_TARGET, target);
        ui::ClickControl(ui::GetDlgItem(dialog, IDC_FILES_COPY));
    }
    static std::vector<std::string> Names(const fs::path& d) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(UsedFilesTest, ListsEachFileOnceAndCountsAllButTheMusicAndMissingFiles) {
    const std::string ship = XFile(dir + "ship.x", {"wood.bmp", "Hull.bmp"});        // 126 bytes
    const std::string rock = XFile(dir + "rock.x", {});
    Set(ObjectFileName[1], ship);
    Set(ObjectFileName[2], rock);
    Set(ObjectFileName[3], dir + "SHIP.X");   // the same file, named in other letters
    Set(ObjectFileName[5], ship);
    Set(ObjectTextureName[0], Write(dir + "wood.bmp", std::string(1000, 'w')));
    Set(ObjectAlphaTextureName[4], dir + "wood.bmp");   // also the alpha texture: once
    Set(ObjectTextureName[7], Write(dir + "sky.bmp", std::string(300, 's')));
    Set(ObjectTextureName[8], dir + "gone.bmp");        // missing: listed, not counted
    Set(ObjectTextureName[9], "ab");                    // too short to be a name
    Write(root / "bin" / "plasma.plg", std::string(50, 'p'));
    Set(PluginTable.PluginName[3], "plasma.plg");
    Set(PluginTable.PluginName[4], "PLASMA.plg");
    Write(dir + "hull.bmp", std::string(40, 'h'));      // the X file says "Hull.bmp"
    Set(MusicFileName, "tune.mid");                     // found beside the scene
    Write(dir + "tune.mid", std::string(5000, 'm'));

    Open();
    EXPECT_EQ(Rows(IDC_FILES_OBJECTS), (std::vector<std::string>{rock, ship, dir + "tune.mid"}));
    EXPECT_STREQ(MusicFileName, (dir + "tune.mid").c_str()) << "the music name is resolved in place";
    EXPECT_EQ(Rows(IDC_FILES_TEXTURES),
              (std::vector<std::string>{dir + "gone.bmp", dir + "sky.bmp", dir + "wood.bmp", "plasma.plg"}));
    // The bitmaps the object files name, beside the object file; ship.x named twice.
    EXPECT_EQ(Rows(IDC_FILES_OBJECT_TEXTURES), (std::vector<std::string>{dir + "Hull.bmp", dir + "wood.bmp"}));
    const uint64_t expected = fs::file_size(ship) + fs::file_size(rock) + 1000 + 300 + 50 + 40 + 1000;
    EXPECT_EQ(ui::GetDlgItemText(dialog, IDC_FILES_SIZE), std::to_string(expected));
}

TEST_F(UsedFilesTest, ObjectsWithoutBitmapsLeaveTheirListEmpty) {
    Set(ObjectFileName[1], XFile(dir + "plain.x", {}));
    Set(ObjectFileName[2], dir + "missing.x");
    Open();
    EXPECT_EQ(Rows(IDC_FILES_OBJECTS).size(), 2u);
    EXPECT_TRUE(Rows(IDC_FILES_OBJECT_TEXTURES).empty());
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(UsedFilesTest, CopyKeepsFilesAlreadyThereAndTheFirstOfTwoSameNames) {
    // Two wood.bmp: one named inside a.x, one the texture of an object; the texture
    // list comes first, so its wood.bmp is the one copied.
    fs::create_directories(dir + "a");
    const std::string a = XFile(dir + "a/a.x", {"wood.bmp", "lost.bmp"});
    Write(dir + "a/wood.bmp", "wood of a");
    Set(ObjectFileName[1], a);
    Set(ObjectTextureName[1], Write(dir + "wood.bmp", "wood of the scene"));
    Set(ObjectTextureName[2], Write(dir + "sky.bmp", "new sky"));
    const fs::path target = root / "target";
    Write(target / "sky.bmp", "old sky");

    Open();
    headless::QueuePress("MESSAGE", ui::IdOk);   // lost.bmp named by a.x is not there
    Copy(target.string());
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Texture :'" + dir + "a/lost.bmp' was not found!\r\n"}));
    EXPECT_EQ(Names(target), (std::vector<std::string>{"a.x", "sky.bmp", "wood.bmp"}));
    EXPECT_EQ(Read(target / "sky.bmp"), "old sky");
    EXPECT_EQ(Read(target / "wood.bmp"), "wood of the scene");

    // In a package the missing bitmap is passed over in silence.
    headless::ClearRecords();
    PackageMode = 1;
    Copy(target.string() + "/");
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(UsedFilesTest, OnlyTheFirst120TexturesInNameOrderAreCopied) {
    // 121 bitmaps, given in reverse so that list order and slot order differ.
    for (int i = 0; i < 121; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%03d.bmp", 120 - i);
        const std::string path = Write(dir + name, name);
        Set(i < 100 ? ObjectTextureName[i] : ObjectAlphaTextureName[i - 100], path);
    }
    Open();
    ASSERT_EQ(Rows(IDC_FILES_TEXTURES).size(), 121u);
    headless::QueuePress("MESSAGE2", ui::IdOk);   // create the target directory
    Copy((root / "target").string());
    EXPECT_EQ(Names(root / "target").size(), 120u);
    EXPECT_TRUE(fs::exists(root / "target" / "t119.bmp"));
    EXPECT_FALSE(fs::exists(root / "target" / "t120.bmp"));
}

// What the screen showed each time the copy drew it: the bar and the files already there.
struct ProgressSeen {
    int pos, max;
    size_t copied;
};
std::vector<ProgressSeen> g_seen;
ui::Window g_watched = 0;
fs::path g_target;

TEST_F(UsedFilesTest, TheBarAdvancesWithEachFileAndIsDrawnAsItGoes) {
    Set(ObjectFileName[1], XFile(dir + "a.x", {"lost.bmp"}));
    Set(ObjectTextureName[0], Write(dir + "sky.bmp", "sky"));
    Set(ObjectTextureName[1], Write(dir + "sea.bmp", "sea"));
    Open();
    g_seen.clear();
    g_watched = dialog;
    g_target = root / "target";
    fs::create_directories(g_target);
    ui::FrontEnd watching = *ui::CurrentFrontEnd();
    watching.redraw = [] {
        int lo = 0, hi = 0;
        const ui::Window bar = ui::GetDlgItem(g_watched, IDC_FILES_PROGRESS);
        ui::GetScrollRange(bar, &lo, &hi);
        size_t n = 0;
        for (auto it = fs::directory_iterator(g_target); it != fs::directory_iterator(); ++it) ++n;
        g_seen.push_back({ui::GetScrollPos(bar), hi, n});
    };
    const ui::FrontEnd* plain = ui::CurrentFrontEnd();
    ui::SetFrontEnd(&watching);
    headless::QueuePress("MESSAGE", ui::IdOk);   // lost.bmp, the last row, still counts
    Copy(g_target.string());
    ui::SetFrontEnd(plain);

    ASSERT_EQ(g_seen.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_seen[size_t(i)].max, 4);
        EXPECT_EQ(g_seen[size_t(i)].pos, i);
        EXPECT_EQ(g_seen[size_t(i)].copied, size_t(std::min(i, 3)));   // drawn after each copy
    }
}

TEST_F(UsedFilesTest, TargetFieldEmptyOrMissingDirectory) {
    Set(ObjectTextureName[0], Write(dir + "sky.bmp", "sky"));
    Open();
    struct Case {
        const char* name;
        std::string target;
        int answer;          // to the create question; 0 when none is asked
        bool copied;
    } cases[] = {
        {"empty field is refused", "", 0, false},
        {"No keeps the missing directory missing", (root / "new").string(), ui::IdCancel, false},
        {"Yes creates it and copies", (root / "new").string(), ui::IdOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::ClearRecords();
        if (c.target.empty()) headless::QueuePress("MESSAGE", ui::IdOk);
        else headless::QueuePress("MESSAGE2", c.answer);
        Copy(c.target);
        ASSERT_EQ(headless::MessageTexts().size(), 1u);
        if (!c.target.empty()) {
            EXPECT_EQ(headless::MessageTexts()[0], "Directory '" + c.target + "/' does not exist! Create this dir ?\r\n");
        }
        EXPECT_EQ(fs::exists(root / "new" / "sky.bmp"), c.copied);
    }
}

TEST_F(UsedFilesTest, TheCommandOpensTheDialogOverTheEditor) {
    Set(ObjectTextureName[0], Write(dir + "sky.bmp", "sky"));
    headless::QueueSetText("FILELIST", IDC_FILES_TARGET, dir);
    headless::QueuePress("FILELIST", IDC_FILES_COPY);   // into its own directory: nothing changes
    headless::QueuePress("FILELIST", ui::IdOk);
    EXPECT_EQ(UsedFilesCommand(0, 40112), 1);
    EXPECT_EQ(UsedFilesCommand(0, 40111), 0);
    EXPECT_EQ(LastDialog().name, "FILELIST");
    EXPECT_EQ(LastDialog().texts[IDC_FILES_SIZE], "3");
    EXPECT_EQ(Read(dir + "sky.bmp"), "sky");
}

}  // namespace
