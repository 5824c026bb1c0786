// Building a package from a project and extracting it again.
#include <sys/stat.h>
#include "saver_fixture.h"
#include "anim/anim.h"

class PackageTest : public SaverTest {
protected:
    // Messages that every build in this scratch place shows: no music library is built.
    void AnswerMessages(int n) {
        // One OK press for each message box the build will show.
        for (int i = 0; i < n; ++i) headless::QueuePress("MESSAGE", ui::IdOk);
    }
    // Keeps the messages in order, dropping each that contains expected_always.
    std::vector<std::string> MessagesBut(const char* expected_always) {
        std::vector<std::string> out;
        for (const std::string& m : headless::MessageTexts())
            if (m.find(expected_always) == std::string::npos) out.push_back(m);
        return out;
    }
};

TEST_F(PackageTest, InformationFileComesFirstAndTheSceneListHoldsBareNamesThenTempDirPaths) {
    const std::string info = Write(root / "work" / "about.txt", "made by us");
    // A text X file naming wood.bmp in quotes; the texture sits beside it, in the object's
    // directory.
    const std::string obj = Write(root / "models" / "cube.x", "xof 0303txt 0032\nTextureFilename { \"wood.bmp\"; }\n");
    Write(root / "models" / "wood.bmp", "BMwood");
    const std::string s1 = SaveSceneWith(root / "work" / "first.scn", {.objects = {obj}});
    const std::string s2 = SaveSceneWith(root / "other" / "second.scn", {});
    SetScenes({s1, s2});
    // Both are set before the build; extraction after resetting them to 0 brings back 1, so the
    // package carries them.
    EndChoice = 1;
    FadeFirst = 1;
    AnswerMessages(1);   // no music library beside the program
    const std::string package = Build(info, root / "work" / "show.scr");
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"Can`t find 'Sound32.dll'\r\n"}));

    // The order is the information file, the scenes in list order, pixel3.x, then each object
    // followed by the textures found in it.
    EXPECT_EQ(Names(package),
              (std::vector<std::string>{"about.txt", "first.scn", "second.scn", "pixel3.x", "cube.x", "wood.bmp"}));
    // The runtime part carries its own size in its slot; the package is larger and runs.
    EXPECT_EQ(sys::ReadStamp(package), RuntimeBytes());
    EXPECT_GT(fs::file_size(package), RuntimeBytes());
    // Read, write and execute for the owner and read and execute for the rest, so the package runs
    // as a program.
    EXPECT_EQ(fs::status(package).permissions() & fs::perms::all, fs::perms(0755));
    const std::string bytes = Read(package);
    const size_t r = RuntimeBytes();
    // The tables begin at the runtime size the stamp holds; scene slots lie 260 bytes apart, each
    // a bare name with its zero.
    EXPECT_EQ(bytes.substr(r, 10), std::string("first.scn\0", 10));
    EXPECT_EQ(bytes.substr(r + 260, 11), std::string("second.scn\0", 11));
    EXPECT_EQ(bytes.substr(r + 5200, 12), std::string("\1\0\0\0\0\0\0\0\1\0\0\0", 12));
    // Apart from the slot, the runtime part is the runtime's bytes.
    std::string runtime = Read(Runtime());
    // Copying the package's four stamp bytes into the runtime makes the whole prefix equal, so the
    // slot is the only change.
    const uint64_t slot = *sys::FindStampSlot(package);
    std::memcpy(runtime.data() + slot, bytes.data() + slot, 4);
    EXPECT_EQ(bytes.substr(0, r), runtime);
    EXPECT_EQ(Files(package)["wood.bmp"], "BMwood");

    // Extraction: the files land in the private directory and the list points at them.
    std::memset(SceneList, 0, sizeof SceneList);
    // Cleared and reset so that extraction alone has to fill the list and restore both flags.
    EndChoice = FadeFirst = 0;
    RuntimeSize = RuntimeBytes();
    ASSERT_EQ(ExtractPackage(package, TempDir, 1), 1);
    // The information file is extracted first and remembered as FirstExtractedFile.
    EXPECT_EQ(FirstExtractedFile, TempDir + "about.txt");
    EXPECT_EQ(Read(FirstExtractedFile), "made by us");
    EXPECT_EQ(std::string(SceneList[0]), TempDir + "first.scn");
    EXPECT_EQ(std::string(SceneList[1]), TempDir + "second.scn");
    // An empty third slot ends the list.
    EXPECT_EQ(SceneList[2][0], 0);
    EXPECT_EQ(EndChoice, 1);
    EXPECT_EQ(FadeFirst, 1);
    EXPECT_EQ(Read(TempDir + "first.scn"), Read(s1));
    EXPECT_EQ(DirectoryListing(TempDir), (std::vector<std::string>{"about.txt", "cube.x", "first.scn", "pixel3.x",
                                                                     "second.scn", "wood.bmp"}));
}

// Two textures named wood.bmp come from different directories and b's appears in both tables; the
// name is packed once, with a's body, because a comes first.
TEST_F(PackageTest, SameNamedFilesFromTheTablesArePackedOnceAndTheFirstWins) {
    const std::string info = Write(root / "about.txt", "i");
    const std::string a = Write(root / "a" / "wood.bmp", "first wood");
    const std::string b = Write(root / "b" / "wood.bmp", "second wood");
    const std::string alpha = Write(root / "b" / "glass.bmp", "glass");
    SetScenes({SaveSceneWith(root / "work" / "s.scn", {.textures = {a, b}, .alpha_textures = {b, alpha}})});
    AnswerMessages(1);
    const std::string package = Build(info, root / "out.scr");
    EXPECT_EQ(Names(package), (std::vector<std::string>{"about.txt", "s.scn", "pixel3.x", "wood.bmp", "glass.bmp"}));
    EXPECT_EQ(Files(package)["wood.bmp"], "first wood");
}

TEST_F(PackageTest, TexturesNamedInXFilesComeFromTheObjectsOwnDirectory) {
    const std::string info = Write(root / "about.txt", "i");
    const std::string other = Write(root / "pictures" / "wood.bmp", "the scene's wood");
    // Text quotes, any letter case, and a binary file's zero before the name.
    const std::string obj = Write(root / "models" / "table.x",
                                  std::string("xof 0303txt 0032 \"wood.bmp\" \"Leaf.PPM\" \"wood.bmp\"") +
                                      std::string("\x08\0\0\0", 4) + "bark.BMP");
    Write(root / "models" / "wood.bmp", "the object's wood");
    Write(root / "models" / "Leaf.PPM", "leaf");
    Write(root / "models" / "bark.BMP", "bark");
    SetScenes({SaveSceneWith(root / "work" / "s.scn", {.objects = {obj}, .textures = {other}})});
    AnswerMessages(1);
    // The X file holds three quoted names, wood.bmp twice, then four binary bytes ending in zero
    // before bark.BMP, which count like an opening quote. Scene textures go before objects, so
    // wood.bmp stands ahead of table.x; Leaf.PPM and bark.BMP follow the object in scan order and
    // the repeated wood.bmp adds nothing.
    const std::string package = Build(info, root / "out.scr");
    // The object's texture takes the place of the listed one: one name, the object's body.
    EXPECT_EQ(Names(package),
              (std::vector<std::string>{"about.txt", "s.scn", "pixel3.x", "wood.bmp", "table.x", "Leaf.PPM", "bark.BMP"}));
    EXPECT_EQ(Files(package)["wood.bmp"], "the object's wood");
}

TEST_F(PackageTest, XFileTextureScanFindsQuotedNamesOfAtMost20Characters) {
    // "a_texture_name_of_21.bmp" is 24 characters and skipped, the unquoted name is skipped, the
    // second "ok.ppm" is listed once, and "B.BmP" shows the extension match ignores case.
    const std::string x = Write(root / "m.x", "\"a_texture_name_of_21.bmp\" \"twenty_characters.bmp\" \"ok.ppm\" "
                                              "no quote before this name.bmp \"ok.ppm\" \"B.BmP\"");
    ListXFileTextures(x);
    std::vector<std::string> names;
    // Filled slots are collected; an empty one has a zero first byte.
    for (const auto& t : XFileTextures)
        if (t[0]) names.push_back(t);
    // "twenty_characters.bmp" is 21 characters: skipped, and the scan goes on.
    EXPECT_EQ(names, (std::vector<std::string>{"ok.ppm", "B.BmP"}));

    // The other pictures the program reads as textures count too.
    ListXFileTextures(Write(root / "p.x", "\"quad-0.png\" \"photo.JPG\" \"t.tga\" \"not.gif\""));
    names.clear();
    for (const auto& t : XFileTextures)
        if (t[0]) names.push_back(t);
    // PNG, JPEG and TGA names count as textures; the GIF name does not.
    EXPECT_EQ(names, (std::vector<std::string>{"quad-0.png", "photo.JPG", "t.tga"}));

    const std::string twenty = std::string(16, 'n') + ".bmp";
    // Exactly 20 characters, 16 letters and ".bmp", is the longest name taken.
    ListXFileTextures(Write(root / "n.x", "\"" + twenty + "\""));
    EXPECT_STREQ(XFileTextures[0], twenty.c_str());

    headless::QueuePress("MESSAGE", ui::IdOk);
    // An unreadable file shows one message and leaves the list empty, so each call clears what the
    // previous one found.
    ListXFileTextures((root / "missing.x").string());
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{"err345\r\n"}));
    EXPECT_EQ(XFileTextures[0][0], 0);
}

TEST_F(PackageTest, OnlyTheFirstScenesMusicAndPlugInsFromBesideTheProgram) {
    const std::string info = Write(root / "about.txt", "i");
    // Each scene has its own music, yet only the first scene's intro.mid is packed.
    Write(root / "work" / "intro.mid", "MThd1");
    Write(root / "work" / "later.mid", "MThd2");
    // The plug-in is named bare in the scene, found beside the program in bin, and packed before
    // the music.
    Write(root / "bin" / "plasma.plg", "ELF");
    SetScenes({SaveSceneWith(root / "work" / "a.scn", {.plugins = {"plasma.plg"}, .music = "intro.mid"}),
               SaveSceneWith(root / "work" / "b.scn", {.music = "later.mid"})});
    AnswerMessages(1);
    const std::string package = Build(info, root / "out.scr");
    EXPECT_EQ(Names(package),
              (std::vector<std::string>{"about.txt", "a.scn", "b.scn", "pixel3.x", "plasma.plg", "intro.mid"}));
}

TEST_F(PackageTest, MissingFilesAreReportedAndLeftOut) {
    // Removed so its absence is reported too.
    fs::remove(root / "bin" / "pixel3.x");
    const std::string obj = Write(root / "models" / "cube.x", "\"gone.bmp\"");
    SetScenes({SaveSceneWith(root / "work" / "a.scn", {.objects = {obj}, .textures = {"/nowhere/stone.bmp"}})});
    // Five messages: the information file, the music library, pixel3.x, the object's texture,
    // looked for in the object's own directory, and the listed texture.
    AnswerMessages(5);
    const std::string package = Build((root / "no-info.txt").string(), root / "out.scr");
    const std::string models = (root / "models").string() + "/";
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{
                  "Can`t find " + (root / "no-info.txt").string() + "\r\n", "Can`t find 'Sound32.dll'\r\n",
                  "Can`t find 'pixel3.x'\r\n",
                  "Can`t find Texture :" + models + "gone.bmp !(Textures must be in same directory as object)\r\n",
                  "Can`t find /nowhere/stone.bmp\r\n"}));
    // Missing files are left out, but the package is still built from what was found.
    EXPECT_EQ(Names(package), (std::vector<std::string>{"a.scn", "cube.x"}));
}

TEST_F(PackageTest, MakeDialogAsksForBothNamesThenBuildsWithTheRunningRuntime) {
    // OwnExePath and RuntimeSize describe the test runtime as the running program.
    OwnExePath = Runtime();
    RuntimeSize = RuntimeBytes();
    const std::string info = Write(root / "about.txt", "i");
    SetScenes({SaveSceneWith(root / "work" / "a.scn", {})});
    const std::string out = (root / "work" / "made.scr").string();
    // Set so the test sees the dialog clear it.
    Playing = 1;
    // OK with nothing chosen warns about the information file; after browsing for it, OK reports
    // bad parameters since no output is chosen; after browsing for the output, OK builds.
    headless::QueuePress("MAKEIT", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MAKEIT", IDC_MAKE_BROWSE_INFO);
    headless::QueueFile(info);
    headless::QueuePress("MAKEIT", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);
    headless::QueuePress("MAKEIT", IDC_MAKE_BROWSE_OUTPUT);
    headless::QueueFile(out);
    headless::QueuePress("MAKEIT", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);   // no music library
    ui::DialogBox("MAKEIT", 0, MakePackageProc);
    EXPECT_EQ(headless::Dialogs().front().texts.at(IDC_MAKE_TITLE), "Make Screen Saver  (SCR) File");
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"You should select info file.\r\n", "Bad parameters\r\n",
                                        "Can`t find 'Sound32.dll'\r\n"}));
    EXPECT_EQ(Playing, 0);
    // The built package holds the information file, the scene and pixel3.x.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"about.txt", "a.scn", "pixel3.x"}));
    // Nothing but the package is left beside it.
    EXPECT_EQ(DirectoryListing(root / "work"), (std::vector<std::string>{"a.scn", "made.scr"}));
}

TEST_F(PackageTest, MakeDialogBuildsFromTheRuntimeWithoutDebugInformationBesideTheProgram) {
    // The editor carries weight a package does not need; the lean copy beside it is the
    // same program, and packages start with it.
    const std::string lean = (root / "bin" / "mrvx-runtime").string();
    // The lean copy is taken first, then the running program grows by 100000 bytes, so the two
    // differ and the test can tell which one a package starts with.
    fs::copy_file(Runtime(), lean);
    std::ofstream(Runtime(), std::ios::binary | std::ios::app) << std::string(100000, 'd');
    OwnExePath = Runtime();
    RuntimeSize = RuntimeBytes();
    const uint32_t lean_size = uint32_t(fs::file_size(lean));
    const std::string info = Write(root / "about.txt", "i");
    SetScenes({SaveSceneWith(root / "work" / "a.scn", {})});
    const std::string out = (root / "work" / "made.scr").string();
    // Typed names instead of browsing: the dialog reads its text fields on OK.
    headless::QueueSetText("MAKEIT", IDC_MAKE_INFO, info);
    headless::QueueSetText("MAKEIT", IDC_MAKE_OUTPUT, out);
    headless::QueuePress("MAKEIT", ui::IdOk);
    headless::QueuePress("MESSAGE", ui::IdOk);   // no music library
    ui::DialogBox("MAKEIT", 0, MakePackageProc);

    uint64_t runtime = 0;
    std::string error;
    // Reads back the runtime size the package's stamp holds.
    ASSERT_TRUE(PackageRuntimeSize(out, runtime, error)) << error;
    EXPECT_EQ(runtime, lean_size);
    const std::string package = Read(out), lean_bytes = Read(lean);
    // A slot at offset 0 counts as not found here.
    const uint64_t slot = sys::FindStampSlot(lean).value_or(0);
    ASSERT_GT(slot, 0u);
    // Byte for byte the lean runtime but for its stamp, which holds its size.
    std::string expected = lean_bytes;
    // The size is written little-endian, lowest byte first, into the four stamp bytes.
    for (int i = 0; i < 4; ++i) expected[slot + i] = char(lean_size >> (8 * i));
    EXPECT_EQ(package.substr(0, lean_size), expected);
    PackageIndex index;
    int fd = open(out.c_str(), O_RDONLY);
    ASSERT_TRUE(ReadPackageIndex(fd, runtime, index, error)) << error;
    close(fd);
    ASSERT_FALSE(index.files.empty());
    // The index read at that size finds the information file first.
    EXPECT_EQ(index.files.front().name, "about.txt");
}

TEST_F(PackageTest, AFailedBuildKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string out = Write(root / "work" / "old.scr", "old package");
    SetScenes({});
    std::string error;
    // pixel3.x has no stamp slot, so it cannot serve as a runtime.
    EXPECT_FALSE(AssemblePackage(out, (root / "bin" / "pixel3.x").string(), 10, error));
    EXPECT_NE(error.find("no stamp slot"), std::string::npos) << error;
    // A runtime size one byte over the real file fails too, as does the kNoFileSize value.
    EXPECT_FALSE(AssemblePackage(out, Runtime(), RuntimeBytes() + 1, error));
    EXPECT_FALSE(AssemblePackage(out, Runtime(), sys::kNoFileSize, error));
    // Each failure leaves the old package as it was and no temporary beside it.
    EXPECT_EQ(Read(out), "old package");
    EXPECT_EQ(DirectoryListing(root / "work"), (std::vector<std::string>{"old.scr"}));
}
