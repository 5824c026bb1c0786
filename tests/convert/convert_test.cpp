// The outside converters as the program meets them: modul1 turns JPEG pictures into
// BMP files, conv3ds turns 3DS models into X files, and the "CONVERT" dialog runs it.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <set>
#include <sys/wait.h>
#include "media/media.h"
#include "platform/rm/xfile.h"
#include "persist/persist_fixture.h"
#include "render/render_fixture.h"

namespace {

namespace fs = std::filesystem;
using persist_test::Bytes;
using persist_test::WriteBytes;

const std::string kCorpus = std::string(MRVX_SOURCE_DIR) + "/../shared/corpus/3ds";
const std::string kBin = std::string(MRVX_BINARY_DIR) + "/";

struct RunResult {
    int code = -1;
    std::string output;   // stdout and stderr
};
RunResult Shell(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<std::string> Corpus3ds() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(kCorpus)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".3ds") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Faces (polygons of three or more corners) Assimp finds, counted per node that shows a mesh.
size_t AssimpFaces(const aiScene& scene, const aiNode& node) {
    size_t n = 0;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& m = *scene.mMeshes[node.mMeshes[i]];
        for (unsigned f = 0; f < m.mNumFaces; ++f) n += m.mFaces[f].mNumIndices >= 3;
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) n += AssimpFaces(scene, *node.mChildren[i]);
    return n;
}

// Diffuse texture names of the materials the shown meshes use, and the meshes' colours
// in node order.
void AssimpMaterials(const aiScene& scene, const aiNode& node, std::set<std::string>& textures,
                     std::vector<uint32_t>& colors) {
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& m = *scene.mMeshes[node.mMeshes[i]];
        const aiMaterial& mat = *scene.mMaterials[m.mMaterialIndex];
        aiString t;
        if (mat.GetTexture(aiTextureType_DIFFUSE, 0, &t) == AI_SUCCESS && t.length) textures.insert(t.C_Str());
        aiColor4D c(1, 1, 1, 1);
        mat.Get(AI_MATKEY_COLOR_DIFFUSE, c);
        colors.push_back(uint32_t(c.r * 255 + 0.5f) << 16 | uint32_t(c.g * 255 + 0.5f) << 8 | uint32_t(c.b * 255 + 0.5f));
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) AssimpMaterials(scene, *node.mChildren[i], textures, colors);
}
void XMaterials(const rm::x::Document& doc, const rm::x::Frame& frame, std::set<std::string>& textures,
                std::vector<uint32_t>& colors) {
    for (const rm::x::Mesh& m : frame.meshes)
        for (uint32_t index : m.materials) {
            const rm::x::Material& mat = doc.materials[index];
            textures.insert(mat.textures.begin(), mat.textures.end());
            colors.push_back(uint32_t(mat.face.r * 255 + 0.5f) << 16 | uint32_t(mat.face.g * 255 + 0.5f) << 8 |
                             uint32_t(mat.face.b * 255 + 0.5f));
        }
    for (const rm::x::Frame& child : frame.children) XMaterials(doc, child, textures, colors);
}

// A picture with smooth ramps and a hard edge, so the JPEG has both kinds of blocks.
std::vector<uint8_t> TestPicture(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = x > w / 2 ? 220 : 30;
        }
    return rgb;
}

class ConvertTest : public persist_test::EditorSceneTest {
protected:
    void SetUp() override {
        EditorSceneTest::SetUp();
        ConverterWaitLimitMs = CONVERTER_WAIT_LIMIT_MS;
    }
    std::string MakeJpeg(const std::string& path, int w, int h) {
        const std::vector<uint8_t> rgb = TestPicture(w, h);
        EXPECT_TRUE(stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 90));
        return path;
    }
    // The BMP's pixels equal the JPEG's as stb_image decodes it.
    void ExpectSamePixels(const std::string& jpeg, const std::string& bmp) {
        int w = 0, h = 0, n = 0;
        uint8_t* rgb = stbi_load(jpeg.c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr);
        dd::Picture picture;
        std::string error;
        ASSERT_TRUE(dd::ReadBmp(bmp, picture, error)) << error;
        EXPECT_EQ(picture.source_bits, 24);
        ASSERT_EQ(picture.width, w);
        ASSERT_EQ(picture.height, h);
        int different = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                different += picture.At(x, y) != (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            }
        stbi_image_free(rgb);
        EXPECT_EQ(different, 0) << bmp;
    }
    ui::Window OpenConvert() {
        ui::Window d = ui::CreateDialog("CONVERT", window, ConvertProc);
        EXPECT_NE(d, 0u);
        return d;
    }
    std::string Status(ui::Window d) { return ui::GetDlgItemText(d, IDC_CONVERT_STATUS); }
    // The slot holding an object loaded from path, or -1.
    static int SlotOf(const std::string& path) {
        for (int i = 0; i < SLOT_ROWS; ++i)
            if (path == ObjectFileName[i]) return i;
        return -1;
    }
};

TEST_F(ConvertTest, Modul1WritesTheJpegsPixelsAs24BitBmp) {
    // An odd width, so every BMP row carries padding.
    const std::string jpeg = MakeJpeg(dir + "photo.jpg", 37, 23);
    const RunResult r = Shell(Quote(kBin + "modul1") + " -bmp -fast -outfile " + Quote(dir + "photo.bmp") + " " + Quote(jpeg));
    ASSERT_EQ(r.code, 0) << r.output;
    ExpectSamePixels(jpeg, dir + "photo.bmp");

    // The program's own call puts the result into its private temporary directory.
    std::string out;
    ASSERT_EQ(ConvertJpegToBmp(jpeg, out), 1);
    EXPECT_EQ(out, TempPath("tmp.bmp"));
    ExpectSamePixels(jpeg, out);

    // "*.jpg" converts every JPEG of the private directory beside itself, from there,
    // whatever the program's own working directory is.
    MakeJpeg(TempPath("a.jpg"), 8, 8);
    MakeJpeg(TempPath("B.JPG"), 16, 9);
    ASSERT_NE(fs::current_path().string() + "/", TempDir);
    ConvertAllJpegs();
    ExpectSamePixels(TempPath("a.jpg"), TempPath("a.bmp"));
    ExpectSamePixels(TempPath("B.JPG"), TempPath("B.bmp"));
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(ConvertTest, Modul1RefusesADamagedJpegAndKeepsTheOldOutput) {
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
        Write(dir + "old.bmp", "old picture");
        const RunResult r = Shell(Quote(kBin + "modul1") + " -bmp -fast -outfile " + Quote(dir + "old.bmp") + " " + Quote(dir + "bad.jpg"));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find("bad.jpg"), std::string::npos) << r.output;
        EXPECT_EQ(Bytes(dir + "old.bmp").size(), 11u);
    }
}

TEST_F(ConvertTest, Conv3dsTurnsEveryCorpusModelIntoAnXFileWithAssimpsFaceCount) {
    const std::vector<std::string> models = Corpus3ds();
    ASSERT_GE(models.size(), 5u);
    int slot = 1;
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const std::string x = dir + fs::path(model).stem().string() + ".x";
        const RunResult r = Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(x) + " " + Quote(model));
        ASSERT_EQ(r.code, 0) << r.output;
        Assimp::Importer importer;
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
        Write(dir + "bad.x", "old");
        const RunResult r = Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(dir + "bad.x") + " " + Quote(dir + "bad.3ds"));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find("not a readable 3DS model"), std::string::npos) << r.output;
        EXPECT_EQ(Bytes(dir + "bad.x").size(), 3u) << "a failed run keeps what was there";
    }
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
        EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_OUTPUT), dir + "ship.x");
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
    headless::QueueFile(dir + "Ship.3DS");
    ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_BROWSE));
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_INPUT), dir + "Ship.3DS");
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_OUTPUT), dir + "Ship.x");
    const headless::FileChooserRecord first = LastFileChooser();
    EXPECT_EQ(first.request.title, "Select 3DS file to convert");
    ASSERT_EQ(first.request.filters.size(), 1u);
    EXPECT_EQ(first.request.filters[0].patterns, "*.3ds");
    // A cancelled chooser changes nothing; the next one starts where the last choice was.
    headless::QueueCancelFile();
    ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_BROWSE));
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_INPUT), dir + "Ship.3DS");
    EXPECT_EQ(LastFileChooser().request.start_dir, dir);
    ui::DestroyWindow(d);
}

TEST_F(ConvertTest, DialogLoadsTheConvertedModelIntoTheScene) {
    fs::copy_file(kCorpus + "/test1.3ds", dir + "ship.3ds");
    headless::QueueSetText("CONVERT", IDC_CONVERT_INPUT, dir + "ship.3ds");
    headless::QueuePress("CONVERT", ui::IdOk);
    headless::QueuePress("CONVERT", ui::IdCancel);
    Post(40043);
    EXPECT_EQ(LastDialog().name, "CONVERT");
    ASSERT_GE(SlotOf(dir + "ship.x"), 0);
    EXPECT_EQ(headless::MessageTexts().size(), 0u);

    // The model stands at the origin; a camera in front of it and above takes it whole,
    // without the editor's grid.
    const int slot = SlotOf(dir + "ship.x");
    const rm::Vector size = GetObjectSize(ObjectFrame[slot].get());
    const float r = std::max({size.x, size.y, size.z});
    ASSERT_GT(r, 0);
    Context()->scene->DeleteChild(GridFrame.get());
    Context()->scene->DeleteChild(AxisFrame.get());
    Context()->camera->SetPosition(Context()->scene.get(), 0, r, -2 * r);
    Context()->camera->SetOrientation(Context()->scene.get(), 0, -1, 2, 0, 2, 1);
    rm::Ref<rm::Frame> sun = rm::CreateFrame(Context()->scene.get());
    sun->SetOrientation(Context()->scene.get(), 0.5f, -0.5f, 1, 0, 1, 0);
    sun->AddLight(rm::CreateLightRGB(rm::LightType::Directional, 0.8f, 0.8f, 0.8f).get());
    dd::SurfaceRef surface;
    rm::Ref<rm::Device> device;
    rm::Ref<rm::Viewport> viewport;
    ASSERT_NO_FATAL_FAILURE(render_test::CreateGoldenTarget(Context()->camera.get(), surface, device, viewport));
    Context()->scene->SetSceneBackground(0xFF203040);
    ASSERT_EQ(viewport->Clear(rm::ClearTarget | rm::ClearZBuffer), rm::Ok);
    ASSERT_EQ(viewport->Render(Context()->scene.get()), rm::Ok);
    ASSERT_EQ(device->Update(), rm::Ok);
    render_test::ExpectGolden(*surface, "imported_3ds", "convert", {0x203040, 300});
}

TEST_F(ConvertTest, DialogDeletesAnOldOutputAndSaysWhatWentWrong) {
    WriteBytes(dir + "ship.3ds", std::vector<uint8_t>(200, 0x11));   // damaged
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
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "none.3ds");
    ui::SetDlgItemText(d, IDC_CONVERT_OUTPUT, dir + "keep.x");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    EXPECT_TRUE(fs::exists(dir + "keep.x"));
    fs::copy_file(kCorpus + "/test1.3ds", dir + "real.3ds");
    ProgramDir = (root / "bin").string() + "/";
    ui::SetDlgItemText(d, IDC_CONVERT_INPUT, dir + "real.3ds");
    headless::QueuePress("MESSAGE", ui::IdOk);
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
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
        Write(bin + name, "#!/bin/sh\nexec sleep 30\n");
        fs::permissions(bin + name, fs::perms::owner_all);
    }
    ProgramDir = bin;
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
    EXPECT_EQ(ConvertJpegToBmp(MakeJpeg(dir + "a.jpg", 8, 8), out), 0);
    EXPECT_EQ(out, "unchanged");
    const std::string stopped = "The converter did not finish in time (1 s) and was stopped.\r\n";
    EXPECT_EQ(headless::MessageTexts(), (std::vector<std::string>{stopped, stopped}));
}

}  // namespace
