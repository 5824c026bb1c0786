// The outside converters as the program meets them: modul1 turns JPEG pictures into
// BMP files, conv3ds turns 3DS models into X files, and the "CONVERT" dialog runs it.
#include "convert/convert_fixture.h"

namespace {

using namespace convert_test;
namespace fs = std::filesystem;
using persist_test::Bytes;
using persist_test::WriteBytes;

TEST_F(ConvertTest, Modul1WritesTheJpegsPixelsAs24BitBmp) {
    // An odd width, so every BMP row carries padding.
    const std::string jpeg = MakeJpeg(dir + "photo.jpg", 37, 23);
    // Each path is single-quoted for the shell, and Shell folds stderr into the output, so a
    // failure prints the tool's own messages.
    const RunResult r = Shell(Quote(kBin + "modul1") + " -bmp -fast -outfile " + Quote(dir + "photo.bmp") + " " + Quote(jpeg));
    ASSERT_EQ(r.code, 0) << r.output;
    ExpectSamePixels(jpeg, dir + "photo.bmp");

    // The program's own call puts the result into its private temporary directory.
    std::string out;
    // A return of 1 means success, and out names tmp.bmp inside the private temp directory.
    ASSERT_EQ(ConvertJpegToBmp(jpeg, out), 1);
    EXPECT_EQ(out, TempPath("tmp.bmp"));
    ExpectSamePixels(jpeg, out);

    // "*.jpg" converts every JPEG of the private directory beside itself, from there,
    // whatever the program's own working directory is.
    MakeJpeg(TempPath("a.jpg"), 8, 8);
    // The upper-case extension is matched too, and the result takes a lower-case .bmp, so B.JPG
    // becomes B.bmp.
    MakeJpeg(TempPath("B.JPG"), 16, 9);
    // The working directory must differ from TempDir, so the results prove the converter ran
    // inside TempDir itself.
    ASSERT_NE(fs::current_path().string() + "/", TempDir);
    ConvertAllJpegs();
    ExpectSamePixels(TempPath("a.jpg"), TempPath("a.bmp"));
    ExpectSamePixels(TempPath("B.JPG"), TempPath("B.bmp"));
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(ConvertTest, Modul1RefusesADamagedJpegAndKeepsTheOldOutput) {
    // The good JPEG is read back so its first 20 bytes can form the truncated case.
    std::vector<uint8_t> jpeg = Bytes(MakeJpeg(dir + "good.jpg", 32, 32));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut after its header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"no picture at all", std::vector<uint8_t>(300, 0x5A)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir + "bad.jpg", c.bytes);
        // The 11-byte marker is written before each run; finding the same size afterwards shows
        // the failed run left the output alone.
        Write(dir + "old.bmp", "old picture");
        const RunResult r = Shell(Quote(kBin + "modul1") + " -bmp -fast -outfile " + Quote(dir + "old.bmp") + " " + Quote(dir + "bad.jpg"));
        // A refused input gives exit code 1 and a message naming the input file.
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find("bad.jpg"), std::string::npos) << r.output;
        EXPECT_EQ(Bytes(dir + "old.bmp").size(), 11u);
    }
}

TEST_F(ConvertTest, Conv3dsTurnsEveryCorpusModelIntoAnXFileWithAssimpsFaceCount) {
    const std::vector<std::string> models = Corpus3ds();
    // Requiring at least five models keeps the test from passing on an empty or misplaced corpus.
    ASSERT_GE(models.size(), 5u);
    int slot = 1;
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const std::string x = dir + fs::path(model).stem().string() + ".x";
        // The -o option is written directly against the quoted output path, with no space between
        // them.
        const RunResult r = Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(x) + " " + Quote(model));
        ASSERT_EQ(r.code, 0) << r.output;
        Assimp::Importer importer;
        // Assimp, with the left-handed conversion, supplies the reference materials and face
        // counts.
        const aiScene* scene = importer.ReadFile(model, aiProcess_ConvertToLeftHanded);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        // Every mesh keeps its material's colour and texture name, in Assimp's order.
        std::set<std::string> want_textures, got_textures;
        std::vector<uint32_t> want_colors, got_colors;
        AssimpMaterials(*scene, *scene->mRootNode, want_textures, want_colors);
        rm::x::Document doc;
        std::string error;
        ASSERT_TRUE(rm::x::ReadFile(x, doc, error)) << error;
        XMaterials(doc, doc.root, got_textures, got_colors);
        EXPECT_EQ(got_textures, want_textures);
        EXPECT_EQ(got_colors, want_colors);
        PlaceObject(slot, x, {0, 0, 0});
        // Loading into a slot at the origin must yield exactly as many mesh-builder faces as
        // Assimp's polygons with three or more corners.
        EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), AssimpFaces(*scene, *scene->mRootNode));
        ++slot;
    }
}

TEST_F(ConvertTest, Conv3dsRefusesADamagedModelWithExitCode1) {
    const std::vector<uint8_t> good = Bytes(kCorpus + "/test1.3ds");
    ASSERT_GT(good.size(), 100u);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut in its first chunk", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"not a model", std::vector<uint8_t>(500, 0x33)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir + "bad.3ds", c.bytes);
        // The 3-byte marker must survive each refused conversion.
        Write(dir + "bad.x", "old");
        const RunResult r = Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(dir + "bad.x") + " " + Quote(dir + "bad.3ds"));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find("not a readable 3DS model"), std::string::npos) << r.output;
        EXPECT_EQ(Bytes(dir + "bad.x").size(), 3u) << "a failed run keeps what was there";
    }
    // A missing input also gives exit code 1, with "no such file" in the output.
    const RunResult none = Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(dir + "none.x") + " " + Quote(dir + "none.3ds"));
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.output.find("no such file"), std::string::npos);
}

TEST_F(ConvertTest, DialogConvertsBesideTheInputAndLoadsOnlyWhenAsked) {
    fs::copy_file(kCorpus + "/test1.3ds", dir + "ship.3ds");
    // Written only first, then loaded: the scene holds no object until then.
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "Load To Editor" : "only written");
        fs::remove(dir + "ship.x");
        ui::Window d = OpenConvert();
        EXPECT_TRUE(ui::IsDlgButtonChecked(d, IDC_CONVERT_LOAD));
        ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "ship.3ds");
        if (!load) ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_LOAD));
        ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
        EXPECT_TRUE(fs::exists(dir + "ship.x"));
        // OK fills the output field with the input's stem plus .x, placed beside the input.
        EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_OUTPUT), dir + "ship.x");
        // "All OK" appears only after loading; a write-only conversion leaves the status empty.
        EXPECT_EQ(Status(d), load ? "All OK" : "");
        const int slot = SlotOf(dir + "ship.x");
        EXPECT_EQ(slot >= 0, load);
        if (slot >= 0) {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(dir + "ship.3ds", aiProcess_ConvertToLeftHanded);
            ASSERT_NE(scene, nullptr);
            EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), AssimpFaces(*scene, *scene->mRootNode));
        }
        ui::DestroyWindow(d);
    }
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(ConvertTest, BrowseFillsBothFieldsAndStartsFromTheLastChoice) {
    fs::copy_file(kCorpus + "/test1.3ds", dir + "Ship.3DS");
    ui::Window d = OpenConvert();
    // The queued file answers the next file chooser the dialog opens.
    headless::QueueFile(dir + "Ship.3DS");
    ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_BROWSE));
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_INPUT), dir + "Ship.3DS");
    // The output replaces the extension whatever its case, so Ship.3DS becomes Ship.x.
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_OUTPUT), dir + "Ship.x");
    const headless::FileChooserRecord first = LastFileChooser();
    EXPECT_EQ(first.request.title, "Select 3DS file to convert");
    ASSERT_EQ(first.request.filters.size(), 2u);
    EXPECT_EQ(first.request.filters[0].patterns, "*.3ds");
    EXPECT_EQ(first.request.filters[1].description, "3D models (*.3ds;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl)");
    EXPECT_EQ(first.request.filters[1].patterns, "*.3ds;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl");
    // A cancelled chooser changes nothing; the next one starts where the last choice was.
    headless::QueueCancelFile();
    ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_BROWSE));
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_INPUT), dir + "Ship.3DS");
    // The next chooser starts in the directory of the last choice, with its trailing slash.
    EXPECT_EQ(LastFileChooser().request.start_dir, dir);
    ui::DestroyWindow(d);
}

TEST_F(ConvertTest, DialogLoadsTheConvertedModelIntoTheScene) {
    fs::copy_file(kCorpus + "/test1.3ds", dir + "ship.3ds");
    headless::QueueSetText("CONVERT", IDC_CONVERT_INPUT, dir + "ship.3ds");
    headless::QueuePress("CONVERT", ui::IdOk);
    headless::QueuePress("CONVERT", ui::IdCancel);
    // The posted command opens the CONVERT dialog. The queued answers fill the input, press OK,
    // then Cancel to close it.
    Post(40043);
    EXPECT_EQ(LastDialog().name, "CONVERT");
    ASSERT_GE(SlotOf(dir + "ship.x"), 0);
    EXPECT_EQ(headless::MessageTexts().size(), 0u);

    // The model stands at the origin; a camera in front of it and above takes it whole,
    // without the editor's grid.
    const int slot = SlotOf(dir + "ship.x");
    const rm::Vector size = GetObjectSize(ObjectFrame[slot].get());
    // The largest extent, r, places the camera at (0, r, -2r), looking down toward the origin, so
    // the whole model fits in view.
    const float r = std::max({size.x, size.y, size.z});
    ASSERT_GT(r, 0);
    dd::SurfaceRef surface;
    ASSERT_NO_FATAL_FAILURE(DrawLitScene({0, r, -2 * r}, {0, -1, 2}, {0, 2, 1}, {0.5f, -0.5f, 1}, 0.8f, surface));
    render_test::ExpectGolden(*surface, "imported_3ds", "convert", {0x203040, 300});
}

TEST_F(ConvertTest, DialogDeletesAnOldOutputAndSaysWhatWentWrong) {
    WriteBytes(dir + "ship.3ds", std::vector<uint8_t>(200, 0x11));   // damaged
    // A cube file stands in the output's place. A failed conversion deletes it first, so the old
    // file can never be loaded as the result.
    Write(dir + "ship.x", persist_test::CubeX(1, 0, 0));                            // from an earlier run
    ui::Window d = OpenConvert();
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "ship.3ds");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    EXPECT_FALSE(fs::exists(dir + "ship.x")) << "the old file is never taken for the result";
    EXPECT_EQ(SlotOf(dir + "ship.x"), -1);
    EXPECT_EQ(Status(d), "");

    // A missing input starts nothing; a missing converter is named.
    Write(dir + "keep.x", "keep");
    // A missing input shows its message and starts no converter, so the existing keep.x is
    // untouched.
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "none.3ds");
    ui::SetDlgItemText(d, IDC_CONVERT_OUTPUT, dir + "keep.x");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    EXPECT_TRUE(fs::exists(dir + "keep.x"));
    fs::copy_file(kCorpus + "/test1.3ds", dir + "real.3ds");
    // ProgramDir now points at bin, which holds no conv3ds, so the message names the converter
    // with its full path.
    ProgramDir = (root / "bin").string() + "/";
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "real.3ds");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    // The three messages appear in the order the failures happened.
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"The converter could not convert '" + dir + "ship.3ds'.\r\n",
                                        "Can not find input file!\r\n",
                                        "Can not find converter module! " + ProgramDir + "conv3ds\r\n"}));
    ui::DestroyWindow(d);
}

TEST_F(ConvertTest, AConverterThatNeverEndsIsStoppedWithAMessage) {
    // A stand-in converter that hangs without writing anything.
    const std::string bin = (root / "bin").string() + "/";
    for (const char* name : {"conv3ds", "modul1"}) {
        // Both converter names now point at scripts that sleep 30 s and write nothing.
        Write(bin + name, "#!/bin/sh\nexec sleep 30\n");
        fs::permissions(bin + name, fs::perms::owner_all);
    }
    ProgramDir = bin;
    // With a limit of 1000 ms, each run is stopped after about a second, and the message reports
    // it as 1 s.
    ConverterWaitLimitMs = 1000;
    fs::copy_file(kCorpus + "/test1.3ds", dir + "ship.3ds");
    ui::Window d = OpenConvert();
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "ship.3ds");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    EXPECT_EQ(Status(d), "");
    EXPECT_FALSE(fs::exists(dir + "ship.x"));
    ui::DestroyWindow(d);

    std::string out = "unchanged";
    headless::QueuePress("MESSAGE", ui::IdOk);
    // A stopped conversion returns 0 and leaves out as it was.
    EXPECT_EQ(ConvertJpegToBmp(MakeJpeg(dir + "a.jpg", 8, 8), out), 0);
    EXPECT_EQ(out, "unchanged");
    const std::string stopped = "The converter did not finish in time (1 s) and was stopped.\r\n";
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{stopped, stopped}));
}

}  // namespace
