// Models in the formats people have today: conv3ds reads whatever Assimp reads, the
// object chooser (F4) converts on the fly into the private directory, saving a scene
// keeps the converted file beside it, and mrvx-tool converts without a display.
#include <assimp/Exporter.hpp>

#include "convert/convert_fixture.h"
#include "saver/saver.h"

namespace {

using namespace convert_test;

// Reads the whole file as bytes through the fixture's Bytes and turns them into a string
// unchanged, so a test can compare a file's contents with a literal such as "old".
std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = Bytes(path);
    return std::string(b.begin(), b.end());
}

// Standard base64 with padding: each group of three input bytes becomes a 24-bit number, which is
// split into four 6-bit indices into the alphabet below. A short last group pads with '='. For the
// single byte 0x4d, n is 0x4d0000, the indices are 19 and 16, and the output is "TQ==".
std::string Base64(const std::vector<uint8_t>& in) {
    static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // A missing second or third byte counts as zero, so the high bits still form valid
        // indices; the '=' checks below then replace the characters that only those zeros
        // produced.
        const uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) |
                           (i + 2 < in.size() ? in[i + 2] : 0);
        out += k[n >> 18 & 63];
        out += k[n >> 12 & 63];
        out += i + 1 < in.size() ? k[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
}

// Appends each value's raw bytes in memory order, so a list of n floats adds 4n bytes; the glTF
// buffer below is built this way.
template <typename T> void Append(std::vector<uint8_t>& out, std::initializer_list<T> values) {
    for (T v : values) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    }
}

// An 8 x 8 picture in four quadrants: red top left, green top right, blue bottom left,
// yellow bottom right.
constexpr int kPicture = 8;
// Pixels are row-major RGBA at four bytes each, so pixel (x, y) starts at (y * 8 + x) * 4; alpha
// is always opaque.
std::vector<uint8_t> QuadrantRgba() {
    std::vector<uint8_t> rgba(kPicture * kPicture * 4);
    for (int y = 0; y < kPicture; ++y)
        for (int x = 0; x < kPicture; ++x) {
            const bool right = x >= kPicture / 2, bottom = y >= kPicture / 2;
            uint8_t* p = &rgba[size_t(y * kPicture + x) * 4];
            // Red is on in the top-left and bottom-right quadrants only. Top left gives (true) &&
            // !(false); bottom left fails the second test; top right fails the first. Together
            // with green on the right half, bottom right comes out yellow.
            p[0] = (!right || bottom) && !(bottom && !right) ? 255 : 0;
            p[1] = right ? 255 : 0;
            // Blue is on only where the pixel is in both the bottom half and the left half.
            p[2] = bottom && !right ? 255 : 0;
            p[3] = 255;
        }
    return rgba;
}

// A square of two triangles facing +z as glTF sees it (so a left-handed viewer looking
// along +z sees its front), textured with the quadrant picture the right way up.
// An empty buffer_uri or image_uri puts the quad's data or the picture inside the file.
std::string QuadGltf(const std::string& buffer_uri = "", const std::string& image_uri = "",
                     uint32_t position_count = 4) {
    // One buffer holds positions, texture coordinates and indices back to back. The 48 + 32 + 12 =
    // 92 bytes match the buffer's byteLength and the bufferView offsets 0, 48 and 80 in the JSON
    // below.
    std::vector<uint8_t> data;
    Append<float>(data, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});   // 48 bytes
    // glTF puts v = 0 at the image's top row, so the vertex at (-1, -1) gets v = 1 and the
    // picture's bottom rows land on the quad's bottom edge.
    Append<float>(data, {0, 1, 1, 1, 1, 0, 0, 0});                   // 32 bytes; v runs down
    // Two triangles, 0-1-2 and 0-2-3, cover the square counter-clockwise as seen from +z.
    Append<uint16_t>(data, {0, 1, 2, 0, 2, 3});                      // 12 bytes
    const std::vector<uint8_t> rgba = QuadrantRgba();
    std::vector<uint8_t> png_bytes;
    // stb may call the callback several times; each call appends its chunk to png_bytes, which it
    // reaches through the context pointer. The row stride is 8 pixels times 4 bytes.
    stbi_write_png_to_func(
        [](void* context, void* bytes, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
        },
        &png_bytes, kPicture, kPicture, 4, rgba.data(), kPicture * 4);
    // A non-empty uri is pasted into the JSON as it stands, with no escaping, so callers pass
    // plain relative or absolute paths.
    const std::string buffer = buffer_uri.empty() ? "data:application/octet-stream;base64," + Base64(data) : buffer_uri;
    const std::string image = image_uri.empty() ? "data:image/png;base64," + Base64(png_bytes) : image_uri;
    // componentType 5126 and 5123 are glTF's codes for 32-bit float and unsigned 16-bit integer.
    // position_count replaces only the POSITION accessor's count, so a large value claims far more
    // vertices than the 48-byte view holds.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"name":"quad"}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"picture","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[{"uri":")" +
           image + R"("}],
"buffers":[{"byteLength":92,"uri":")" +
           buffer + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":)" +
           std::to_string(position_count) + R"(,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// Builds on ConvertTest's directory and window with helpers that run the two command-line
// converters and inspect the editor's object slots.
class ModelTest : public ConvertTest {
protected:
    // Runs conv3ds through the shell, with the output after -o and the input last. Every path is
    // quoted, so a name with spaces passes as one argument.
    RunResult Conv(const std::string& in, const std::string& out) {
        return Shell(Quote(kBin + "conv3ds") + " -m -o" + Quote(out) + " " + Quote(in));
    }
    // The batch tool takes its input before its output, the reverse of conv3ds's order.
    RunResult Tool(const std::string& in, const std::string& out) {
        return Shell(Quote(kBin + "mrvx-tool") + " convert " + Quote(in) + " " + Quote(out));
    }
    // Faces Assimp itself finds in a file, read as the converter reads it.
    size_t AssimpFaceCount(const std::string& path) {
        // The importer owns the scene it returns, so the count is taken before the importer goes
        // out of scope.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_ConvertToLeftHanded);
        // This uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from
        // void functions. A failed read returns 0, which the callers' ASSERT_GT then rejects.
        EXPECT_NE(scene, nullptr) << path << ": " << importer.GetErrorString();
        return scene ? AssimpFaces(*scene, *scene->mRootNode) : 0;
    }
    // The names are sorted so comparisons do not depend on the order in which the file system
    // returns entries.
    static std::vector<std::string> Listing(const std::string& d) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Matches the exact string against each slot's recorded file name and returns -1 when no slot
    // holds the path; callers' ASSERT_GE(slot, 1) turns that into a failure.
    static int SlotOf(const std::string& path) {
        for (int i = 0; i < SLOT_ROWS; ++i)
            if (path == ObjectFileName[i]) return i;
        return -1;
    }
    void PressF4() {
        // F1 + 3 is F4. The key-down message goes straight to the window handler, bypassing the
        // accelerator table, and Drain then processes what the handler queued.
        ui::Message m{window, ui::MsgKeyDown, uintptr_t(ui::KeyF1 + 3), 1, 0};
        ui::DispatchMessage(m);
        Drain();
    }
};

// Each format's file is exported from the corpus model, converted with conv3ds and placed in a
// fresh slot. Its face count is compared with what Assimp reads from the exported file, not from
// the original 3ds.
TEST_F(ModelTest, ModelsOfEveryCommonFormatConvertAndLoadWithAssimpsFaceCount) {
    // Made here from a corpus model by Assimp's own exporters.
    const struct {
        const char* exporter;
        const char* ext;
    } formats[] = {{"gltf2", ".gltf"}, {"glb2", ".glb"}, {"obj", ".obj"}, {"stl", ".stl"}, {"stlb", ".stl"},
                   {"ply", ".ply"},    {"collada", ".dae"}};
    Assimp::Importer source;
    // With flags 0 the source is read as it is, without post-processing, only to feed the
    // exporters.
    const aiScene* scene = source.ReadFile(kCorpus + "/test1.3ds", 0);
    ASSERT_NE(scene, nullptr) << source.GetErrorString();
    Assimp::Exporter exporter;
    fs::create_directories(dir + "made");
    fs::create_directories(dir + "out");
    // Each format gets its own slot, 1 through 7, and the batch tool's result takes slot 8, so no
    // result replaces an earlier one.
    int slot = 1;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.exporter);
        const std::string model = dir + "made/" + f.exporter + f.ext;
        ASSERT_EQ(exporter.Export(scene, f.exporter, model), AI_SUCCESS) << exporter.GetErrorString();
        const std::string x = dir + "out/" + f.exporter + ".x";
        const RunResult r = Conv(model, x);
        ASSERT_EQ(r.code, 0) << r.output;
        const size_t want = AssimpFaceCount(model);
        ASSERT_GT(want, 0u);
        PlaceObject(slot, x, {0, 0, 0});
        EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), want);
        ++slot;
    }
    // The batch tool does the same through the converter beside it.
    const RunResult r = Tool(dir + "made/obj.obj", dir + "out/tool.x");
    ASSERT_EQ(r.code, 0) << r.output;
    PlaceObject(slot, dir + "out/tool.x", {0, 0, 0});
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), AssimpFaceCount(dir + "made/obj.obj"));
    // Neither loading nor conversion may have raised a message box.
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(ModelTest, AnEmbeddedGltfPictureBecomesAPngBesideTheXFileAndShowsTheRightWayRound) {
    fs::create_directories(dir + "in");
    fs::create_directories(dir + "out");
    Write(dir + "in/quad.gltf", QuadGltf());
    const RunResult r = Conv(dir + "in/quad.gltf", dir + "out/quad.x");
    ASSERT_EQ(r.code, 0) << r.output;
    // The output directory must hold exactly two files: the picture embedded in the glTF, written
    // as quad-0.png and named from the .x file's stem, and the .x file itself.
    EXPECT_EQ(Listing(dir + "out"), (std::vector<std::string>{"quad-0.png", "quad.x"}));
    int w = 0, h = 0, n = 0;
    // Forcing 4 channels gives RGBA whatever the PNG stores, so the bytes compare directly with
    // QuadrantRgba. PNG is lossless, so the match must be exact.
    stbi_uc* got = stbi_load((dir + "out/quad-0.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + size_t(w) * h * 4), QuadrantRgba());
    stbi_image_free(got);
    rm::x::Document doc;
    std::string error;
    ASSERT_TRUE(rm::x::ReadFile(dir + "out/quad.x", doc, error)) << error;
    ASSERT_EQ(doc.materials.size(), 1u);
    // The material names the picture by its bare file name, relative to the .x file.
    EXPECT_EQ(doc.materials[0].textures, (std::vector<std::string>{"quad-0.png"}));

    // Loaded and seen from in front: the picture stands as it was drawn, not mirrored.
    int slot = 0;
    // The call must report one object loaded; the face count of two below is the quad's two
    // triangles.
    ASSERT_EQ(LoadObject(dir + "out/quad.x", window, Context(), {0, 0, 0}, 0, {0, 0, 1}, {0, 1, 0}, 0, 1, &slot), 1);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[1].get())->GetFaceCount(), 2u);
    dd::SurfaceRef surface;
    // The camera stands at z = -3 looking along +z toward the quad at the origin; the quadrant
    // colours checked below are written for this viewpoint.
    ASSERT_NO_FATAL_FAILURE(DrawLitScene({0, 0, -3}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, 1, surface));
    const std::vector<render_test::Rgb> picture = render_test::SurfaceRgb(*surface);
    const int sw = surface->width, sh = surface->height;
    const render_test::Rgb bg{0x20, 0x30, 0x40};
    // This is the bounding box of every pixel that differs from the background. It starts empty
    // (x0 = width, x1 = -1), so if nothing was drawn, x0 < x1 fails.
    int x0 = sw, x1 = -1, y0 = sh, y1 = -1;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            if (render_test::Differs(picture[size_t(y) * sw + x], bg)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_LT(x0, x1) << "nothing drawn: the quad faces away";
    // Samples at a fraction of the drawn box. (0.25, 0.25) lies a quarter across and a quarter
    // down, well inside the top-left quadrant and away from borders and edges.
    const auto at = [&](float fx, float fy) {
        return picture[size_t(y0 + int((y1 - y0) * fy)) * sw + size_t(x0 + int((x1 - x0) * fx))];
    };
    const render_test::Rgb tl = at(0.25f, 0.25f), tr = at(0.75f, 0.25f), bl = at(0.25f, 0.75f), br = at(0.75f, 0.75f);
    // Thresholds of 128 and 64 leave room for lighting and filtering while still telling the four
    // colours apart.
    EXPECT_TRUE(tl.r > 128 && tl.g < 64 && tl.b < 64) << "top left is red";
    EXPECT_TRUE(tr.g > 128 && tr.r < 64 && tr.b < 64) << "top right is green";
    EXPECT_TRUE(bl.b > 128 && bl.r < 64 && bl.g < 64) << "bottom left is blue";
    EXPECT_TRUE(br.r > 128 && br.g > 128 && br.b < 64) << "bottom right is yellow";
    render_test::ExpectGolden(*surface, "imported_gltf", "convert", {0x203040, 300});
}

// Each bad input must fail with exit code 1 and a message naming the file and the reason. This
// holds for both conv3ds and the batch tool, and an existing output file must stay untouched.
TEST_F(ModelTest, ADamagedOrEmptyModelEndsWithExitCode1AndSaysWhy) {
    const std::string good = QuadGltf();
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"damaged.gltf", good.substr(0, good.size() / 2), "damaged.gltf: not a readable GLTF model"},
        {"empty.obj", "", "empty.obj: not a readable OBJ model (the file is empty)"},
        {"points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "points.obj: not a readable OBJ model"},
        {"nobuffer.gltf", QuadGltf("missing.bin"), "nobuffer.gltf: not a readable GLTF model"},
        {"model.xyz", "solid\n", "model.xyz: Assimp does not read .xyz files"},
    };
    // points.obj has vertices but no faces, nobuffer.gltf points at a buffer file that does not
    // exist, and model.xyz has an extension Assimp does not read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir + c.name, c.bytes);
        // Rewritten for every case, so every run starts from the same old output and any write
        // would change its contents.
        Write(dir + "old.x", "old");
        for (bool tool : {false, true}) {
            const RunResult r = tool ? Tool(dir + c.name, dir + "old.x") : Conv(dir + c.name, dir + "old.x");
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
            EXPECT_EQ(Text(dir + "old.x"), "old") << "a failed run keeps what was there";
        }
    }
    // Only the inputs and old.x remain, so no run left a partial or temporary file behind.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"damaged.gltf", "empty.obj", "model.xyz", "nobuffer.gltf",
                                                      "old.x", "points.obj"}));
}

// Each crafted model either converts or exits with 1, with no sanitizer report in the output.
// Afterwards the output directory holds at most model.x, and the secret directory is as it was.
TEST_F(ModelTest, HostileModelsNeitherCrashTheConverterNorReachOutOfTheirDirectories) {
    fs::create_directories(dir + "secret");
    Write(dir + "secret/secret.png", "private picture");
    // These are 92 zero bytes, the quad's byteLength, so the file's size alone would satisfy
    // outbuffer.gltf. Its refusal therefore comes from where the file lies, not from its length.
    std::string buffer(92, '\0');
    Write(dir + "secret/data.bin", buffer);
    // A binary STL is an 80-byte header, a 32-bit triangle count, then 50-byte triangle records.
    // Here the count is set to its largest value while only one record follows.
    std::string stl(80, ' ');
    stl += std::string("\xff\xff\xff\xff", 4) + std::string(50, '\0');
    const struct {
        const char* name;
        std::string bytes;
        bool converts;
    } cases[] = {
        // Names that reach out: the picture is not copied, the buffer is not read.
        {"outside.gltf", QuadGltf("", "../secret/secret.png"), true},
        {"absolute.gltf", QuadGltf("", dir + "secret/secret.png"), true},
        {"outbuffer.gltf", QuadGltf("../secret/data.bin"), false},
        {"zero.gltf", QuadGltf("/dev/zero"), false},
        {"outside.obj", "mtllib ../secret/evil.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n", true},
        // Counts far beyond what the file holds.
        {"count.gltf", QuadGltf("", "", 1000000000), false},
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2000000000\n", false},
        {"vertices.ply", "ply\nformat ascii 1.0\nelement vertex 4000000000\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n",
         false},
        {"faces.stl", stl, false},
    };
    // Written once, before the loop, in the secret directory. outside.obj reaches it with mtllib
    // ../secret/evil.mtl, and its map_Kd asks for the secret picture.
    Write(dir + "secret/evil.mtl", "newmtl m\nmap_Kd secret.png\n");
    fs::create_directories(dir + "in");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the listing below sees only that case's output.
        fs::remove_all(dir + "out");
        fs::create_directories(dir + "out");
        Write(dir + "in/" + c.name, c.bytes);
        const RunResult r = Conv(dir + "in/" + c.name, dir + "out/model.x");
        EXPECT_EQ(r.code, c.converts ? 0 : 1) << r.output;
        // These are strings the sanitizers print. Any such report fails the case even when the
        // exit code matches.
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
        // Only the output itself, or nothing, in the target; nothing copied from outside.
        EXPECT_EQ(Listing(dir + "out"), c.converts ? std::vector<std::string>{"model.x"} : std::vector<std::string>{});
    }
    // Nothing was written into or removed from the secret directory.
    EXPECT_EQ(Listing(dir + "secret"), (std::vector<std::string>{"data.bin", "evil.mtl", "secret.png"}));
}

// The chooser converts into the private TempDir and loads from there, leaving the model's
// directory alone. Saving copies the converted files beside the scene under names that overwrite
// nothing, and the saved scene then loads without TempDir.
TEST_F(ModelTest, TheObjectChooserConvertsOnTheFlyAndSavingKeepsTheFileBesideTheScene) {
    fs::create_directories(dir + "models");
    Write(dir + "models/quad.gltf", QuadGltf());
    // A different file of the converted name already stands beside the scene: it stays.
    Write(dir + "quad.x", "someone else's quad");
    // Queued so that the headless file chooser opened by F4 returns this path.
    headless::QueueFile(dir + "models/quad.gltf");
    PressF4();
    const headless::FileChooserRecord chooser = LastFileChooser();
    const auto& filters = chooser.request.filters;
    // The chooser offers every model format in one pattern string, and the test requires exactly
    // this string in some filter.
    EXPECT_TRUE(std::any_of(filters.begin(), filters.end(), [](const ui::FileFilter& f) {
        return f.patterns == "*.3ds;*.obj;*.gltf;*.glb;*.fbx;*.dae;*.ply;*.stl";
    }));
    ASSERT_FALSE(TempDir.empty());
    // The converted file keeps the model's stem: quad.gltf becomes quad.x in TempDir.
    const int slot = SlotOf(TempDir + "quad.x");
    ASSERT_GE(slot, 1) << "the converted file is loaded from the private directory";
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), 2u);
    EXPECT_TRUE(fs::exists(TempDir + "quad-0.png"));
    EXPECT_EQ(Listing(dir + "models"), (std::vector<std::string>{"quad.gltf"})) << "nothing written beside the model";

    // A second model of the same name converts under a name of its own.
    Write(dir + "models/quad.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nf 1 2 3\n");
    headless::QueueFile(dir + "models/quad.obj");
    PressF4();
    // quad.x already exists in TempDir, so the second model's output becomes quad-2.x.
    const int second = SlotOf(TempDir + "quad-2.x");
    ASSERT_GE(second, 1);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[second].get())->GetFaceCount(), 1u);

    // Saving points each object at a copy beside the scene. The first object wants quad.x, which
    // the unrelated file holds, so it gets quad-2.x. The second also wants quad-2.x, now taken, so
    // it gets quad-2-2.x.
    SaveScene(Context(), dir + "scene.scn");
    EXPECT_EQ(Text(dir + "quad.x"), "someone else's quad");
    EXPECT_EQ(ObjectFileName[slot], dir + "quad-2.x");
    EXPECT_EQ(ObjectFileName[second], dir + "quad-2-2.x");
    // Each copy is byte for byte the converted file it came from.
    EXPECT_EQ(Bytes(dir + "quad-2.x"), Bytes(TempDir + "quad.x"));
    EXPECT_EQ(Bytes(dir + "quad-2-2.x"), Bytes(TempDir + "quad-2.x"));
    EXPECT_EQ(Bytes(dir + "quad-0.png"), Bytes(TempDir + "quad-0.png")) << "its picture goes along";

    // A package of the scene carries the copy and its picture.
    std::memset(SceneList, 0, sizeof SceneList);
    AddSceneEntry(dir + "scene.scn");
    CollectPackageFiles(Write(dir + "about.txt", "made here"));
    const std::vector<std::string> packed(std::begin(PackageList), std::end(PackageList));
    EXPECT_NE(std::find(packed.begin(), packed.end(), dir + "quad-2.x"), packed.end());
    EXPECT_NE(std::find(packed.begin(), packed.end(), dir + "quad-0.png"), packed.end());

    // The saved scene names the copies, which load without the private directory.
    CleanTempDir();
    ResetScene();
    LoadScene(Context(), dir + "scene.scn");
    // The reload puts the object back in the same slot, pointing at the copy's path.
    EXPECT_EQ(ObjectFileName[slot], dir + "quad-2.x");
    ASSERT_TRUE(ObjectFrame[slot]);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), 2u);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

// Browsing for a glTF fills the output field with the same stem plus .x in the model's directory.
// OK then converts, loads the result into a slot and writes its picture beside it.
TEST_F(ModelTest, TheConverterDialogTakesAModelOfAnotherFormatAndNamesItsXFile) {
    Write(dir + "quad.gltf", QuadGltf());
    ui::Window d = OpenConvert();
    headless::QueueFile(dir + "quad.gltf");
    ui::ClickControl(ui::GetDlgItem(d, IDC_CONVERT_BROWSE));
    EXPECT_EQ(ui::GetDlgItemText(d, IDC_CONVERT_OUTPUT), dir + "quad.x");
    ui::ClickControl(ui::GetDlgItem(d, ui::IdOk));
    // "All OK" is the dialog status after a successful conversion.
    EXPECT_EQ(Status(d), "All OK");
    const int slot = SlotOf(dir + "quad.x");
    ASSERT_GE(slot, 1);
    EXPECT_EQ(GetMeshBuilder(ObjectFrame[slot].get())->GetFaceCount(), 2u);
    EXPECT_TRUE(fs::exists(dir + "quad-0.png"));
    ui::DestroyWindow(d);
    EXPECT_TRUE(headless::MessageTexts().empty());
}

TEST_F(ModelTest, AModelTheConverterCannotReadIsReportedAndLoadsNothing) {
    Write(dir + "broken.obj", "");
    headless::QueueFile(dir + "broken.obj");
    // The message box would otherwise wait for input; the queued press answers it with OK.
    headless::QueuePress("MESSAGE", ui::IdOk);
    PressF4();
    // No slot from 1 up may be in use, so the failed conversion loaded nothing.
    for (int s = 1; s < SLOT_ROWS; ++s) EXPECT_FALSE(ObjectSlotInUse(s)) << s;
    // The text names the model's full path in quotes and ends with \r\n.
    EXPECT_EQ(headless::MessageTexts(),
              (std::vector<std::string>{"The converter could not convert '" + dir + "broken.obj'.\r\n"}));
}

}  // namespace
