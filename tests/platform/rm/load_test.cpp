// Textures from pictures and surfaces; X files into builders and frames, and back.
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include "helpers.h"
#include "platform/sys/scratch.h"

using namespace rm;
using rm_test::ExpectNear;

namespace {

// Writes v low byte first, the little-endian order of BMP header fields; Put32 builds on it, so
// Put32(b, 0x12345678) appends 78 56 34 12.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// 2 x 2, 24 bits, rows stored bottom first: top row red, green; bottom row blue, white.
std::vector<uint8_t> TinyBmp() {
    std::vector<uint8_t> b = {'B', 'M'};
    // File size 70 is 54 header bytes plus 16 pixel bytes, and pixel data starts at offset 54.
    Put32(b, 70); Put32(b, 0); Put32(b, 54);
    // A positive height of 2 is what makes the rows bottom first, matching the order of rows
    // below.
    Put32(b, 40); Put32(b, 2); Put32(b, 2); Put16(b, 1); Put16(b, 24);
    // Image size 16 is two rows of 2 × 3 = 6 pixel bytes, each padded up to a multiple of 4,
    // giving 8.
    Put32(b, 0); Put32(b, 16); Put32(b, 2835); Put32(b, 2835); Put32(b, 0); Put32(b, 0);
    const uint8_t rows[] = {255, 0, 0, 255, 255, 255, 0, 0,    // bottom: blue, white (B, G, R)
                            0, 0, 255, 0, 255, 0, 0, 0};       // top: red, green
    b.insert(b.end(), rows, rows + sizeof rows);
    return b;
}

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the test loads it.
    std::ofstream(path, std::ios::binary) << text;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Same as WriteFile, for raw bytes that may include zeros.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST(TextureTest, BmpTexelsAreArgbTopRowFirst) {
    sys_test::Scratch dir;
    WriteBytes(dir / "tiny.bmp", TinyBmp());
    Ref<Texture> t;
    ASSERT_EQ(LoadTexture(dir / "tiny.bmp", t), Ok);
    ASSERT_EQ(t->width, 2);
    ASSERT_EQ(t->height, 2);
    // At(x, y) counts y from the top, so the last stored row, red then green, is row 0. Each
    // 24-bit pixel gets an opaque alpha of FF.
    EXPECT_EQ(t->At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(t->At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(t->At(0, 1), 0xFF0000FFu);
    EXPECT_EQ(t->At(1, 1), 0xFFFFFFFFu);
    // A 24-bit picture has no alpha channel, so HasAlpha is false even though every texel's alpha
    // byte reads FF.
    EXPECT_FALSE(t->HasAlpha());

    EXPECT_EQ(LoadTexture(dir / "missing.bmp", t), ErrFileNotFound);
    // The BM signature alone is not enough: a file too short for its headers is ErrBadFile, while
    // a missing path is ErrFileNotFound.
    WriteFile(dir / "junk.bmp", "BM not really");
    EXPECT_EQ(LoadTexture(dir / "junk.bmp", t), ErrBadFile);
}

TEST(TextureTest, OnlyRegularFilesAreRead) {
    sys_test::Scratch dir;
    WriteBytes(dir / "tiny.bmp", TinyBmp());
    // A link to a regular file loads. A directory, a FIFO and a link to a device are all reported
    // as ErrFileNotFound, like a missing file.
    std::filesystem::create_symlink(dir / "tiny.bmp", dir / "link.bmp");
    std::filesystem::create_directory(dir / "dir.bmp");
    ASSERT_EQ(mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.bmp");
    const struct {
        const char* name;
        int result;
    } cases[] = {{"link.bmp", Ok}, {"dir.bmp", ErrFileNotFound}, {"fifo.bmp", ErrFileNotFound}, {"zero.bmp", ErrFileNotFound}};
    for (const auto& c : cases) {
        Ref<Texture> t;
        EXPECT_EQ(LoadTexture(dir / c.name, t), c.result) << c.name;
        // On failure the out reference stays empty; it is set only when loading succeeds.
        EXPECT_EQ(bool(t), c.result == Ok) << c.name;
    }
}

TEST(TextureTest, SurfaceTexelsFollowTheSurfaceOnChanged) {
    auto s = Ref<dd::Surface>::Adopt(new dd::Surface);
    s->width = 2;
    s->height = 1;
    // Pitch 8 is 2 pixels × 4 bytes, so the row has no padding.
    s->pitch = 8;
    s->format = dd::PixelFormat::Xrgb8888;
    s->pixels = {0x11, 0x22, 0x33, 0x80,   0, 0, 0, 0};   // word 0x80332211: GDI order with alpha
    Ref<Texture> t;
    // In Abgr order the word's lowest byte is red: 0x80332211 becomes ARGB 0x80112233. The alpha
    // byte is kept although the format is Xrgb8888.
    ASSERT_EQ(CreateTextureFromSurface(s.get(), t, TexelOrder::Abgr), Ok);
    EXPECT_EQ(t->At(0, 0), 0x80112233u);
    EXPECT_EQ(t->At(1, 0), 0x00000000u);
    EXPECT_TRUE(t->HasAlpha());
    // Setting byte 4, pixel 1's low byte, and byte 7, its top byte, makes the word 0xFF0000FF,
    // which in Abgr order is opaque red, 0xFFFF0000.
    s->pixels[4] = 0xFF;
    s->pixels[7] = 0xFF;
    EXPECT_EQ(t->At(1, 0), 0u);   // not until told
    // Changed with these arguments makes the texture read the surface's pixels again, and only
    // then does the new texel appear.
    ASSERT_EQ(t->Changed(true, false), Ok);
    EXPECT_EQ(t->At(1, 0), 0xFFFF0000u);

    Ref<Texture> opaque;
    // Argb order keeps the word's bytes where they are, and passing false replaces the stored
    // alpha 0x80 with FF, so 0x80332211 reads 0xFF332211.
    ASSERT_EQ(CreateTextureFromSurface(s.get(), opaque, TexelOrder::Argb, false), Ok);
    EXPECT_EQ(opaque->At(0, 0), 0xFF332211u);
}

// Two top-level objects: a textured quad at z = 5 with no material, and a frame whose matrix's
// last row moves by (10, 0, 0). The frame holds a triangle with a half-transparent red material,
// power 5, specular (0.1, 0.2, 0.3) and texture tiny.bmp.
const char* kTwoObjects =
    "xof 0303txt 0032\n"
    "Mesh Quad {\n"
    "  4;\n"
    "  0.0;0.0;5.0;, 0.0;1.0;5.0;, 1.0;1.0;5.0;, 1.0;0.0;5.0;;\n"
    "  1;\n"
    "  4;0,1,2,3;;\n"
    "  MeshTextureCoords { 4; 0.0;0.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;; }\n"
    "}\n"
    "Frame Top {\n"
    "  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }\n"
    "  Mesh Tri {\n"
    "    3;\n"
    "    0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;\n"
    "    1;\n"
    "    3;0,1,2;;\n"
    "    MeshMaterialList {\n"
    "      1; 1; 0;;\n"
    "      Material Red {\n"
    "        1.0;0.0;0.0;0.5;; 5.0; 0.1;0.2;0.3;; 0.0;0.0;0.0;;\n"
    "        TextureFilename { \"tiny.bmp\"; }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n";

// Collects each texture name the loader passes to the callback, in call order.
struct TextureLog {
    std::vector<std::string> names;
};

// Has the texture callback's shape: arg is the TextureLog given to Load, and out receives the
// texture. Returning LoadTexture's result passes its error code back to the loader.
int LogAndLoad(const char* name, void* arg, Ref<Texture>& out) {
    static_cast<TextureLog*>(arg)->names.push_back(name);
    return LoadTexture(name, out);   // found through the search path
}

TEST(LoadTest, BuilderLoadFlattensEveryMeshAndAsksForTextures) {
    sys_test::Scratch dir;
    WriteBytes(dir / "tiny.bmp", TinyBmp());
    WriteFile(dir / "two.x", kTwoObjects);
    // The bare name tiny.bmp resolves only because the scratch directory is on the search path,
    // which is cleared again before the test ends.
    SetSearchPath({dir.dir()});
    TextureLog log;
    auto mb = CreateMeshBuilder();
    ASSERT_EQ(mb->Load(dir / "two.x", LogAndLoad, &log), Ok);
    EXPECT_EQ(log.names, std::vector<std::string>{"tiny.bmp"});
    ASSERT_EQ(mb->GetFaceCount(), 2u);
    // 7 vertices: the quad's 4 plus the triangle's 3, both meshes flattened into one builder.
    ASSERT_EQ(mb->GetVertexCount(), 7u);
    EXPECT_EQ(mb->faces[0].color, 0xFFFFFFFFu);   // no material: white
    EXPECT_EQ(mb->texcoords[1].v, 1.0f);
    const Face& tri = mb->faces[1];
    // Material alpha 0.5 gives 0x80 and red 1.0 gives FF, so the face colour is 0x80FF0000.
    EXPECT_EQ(tri.color, 0x80FF0000u);
    ASSERT_TRUE(tri.material);
    EXPECT_EQ(tri.material->GetPower(), 5.0f);
    EXPECT_NEAR(tri.material->GetSpecular().g, 0.2f, 1e-6f);
    ASSERT_TRUE(tri.texture);
    EXPECT_EQ(tri.texture->width, 2);
    // Triangle vertex 1 is (0, 1, 0) in the file; the frame's (10, 0, 0) translation puts it at
    // (10, 1, 0).
    ExpectNear(mb->vertices[tri.vertices[1]], {10, 1, 0});   // the frame's matrix applied

    // Saved and read back: same geometry, face order and looks.
    ASSERT_EQ(mb->Save(dir / "saved.x", XFormat::Text, SaveNormals | SaveTexCoords | SaveMaterials | SaveTextureNames), Ok);
    // SaveTextureNames wrote tiny.bmp into the saved file, which is why the reload asks the
    // callback for it again.
    TextureLog again;
    auto back = CreateMeshBuilder();
    ASSERT_EQ(back->Load(dir / "saved.x", LogAndLoad, &again), Ok);
    EXPECT_EQ(again.names, std::vector<std::string>{"tiny.bmp"});
    ASSERT_EQ(back->GetFaceCount(), 2u);
    EXPECT_EQ(back->faces[1].color, 0x80FF0000u);
    // Equal vertex indices show the face and vertex order survive the round trip.
    EXPECT_EQ(back->faces[0].vertices, mb->faces[0].vertices);
    ExpectNear(back->vertices[back->faces[1].vertices[1]], {10, 1, 0});
    SetSearchPath({});

    EXPECT_EQ(mb->Load(dir / "none.x", nullptr, nullptr), ErrFileNotFound);
    // A header followed by an unclosed Mesh block must be reported as ErrBadFile.
    WriteFile(dir / "bad.x", "xof 0303txt 0032\nMesh {");
    EXPECT_EQ(mb->Load(dir / "bad.x", nullptr, nullptr), ErrBadFile);
    EXPECT_EQ(mb->GetFaceCount(), 2u);   // a failed load leaves the builder alone
}

// Acts as the LoadObjects callback. A frame is attached to the container directly, and any other
// object, here a mesh, becomes the visual of a new frame made under the container. So the file's
// quad and frame give two children, in file order.
void Keep(Object* o, void* arg) {
    auto* container = static_cast<Frame*>(arg);
    if (o->kind == ObjectKind::Frame) {
        container->AddChild(static_cast<Frame*>(o));
    } else {
        auto holder = CreateFrame(container);
        holder->AddVisual(o);
    }
}

TEST(LoadTest, LoadObjectsHandsOutTopLevelFramesAndMeshes) {
    sys_test::Scratch dir;
    WriteFile(dir / "two.x", kTwoObjects);
    auto container = CreateFrame(nullptr);
    ASSERT_EQ(LoadObjects(dir / "two.x", Keep, container.get(), nullptr, nullptr), Ok);
    ASSERT_EQ(container->GetChildren().size(), 2u);
    // Child 0 is the holder made for the top-level quad; child 1 is the frame named Top.
    Frame* top = container->GetChildren()[1].get();
    EXPECT_EQ(top->name, "Top");
    ExpectNear(top->GetPosition(container.get()), {10, 0, 0});
    ASSERT_EQ(top->GetVisuals().size(), 1u);
    EXPECT_EQ(AsMeshBuilder(top->GetVisuals()[0].get())->GetFaceCount(), 1u);
    // Flattening the container gives what the builder load gave.
    auto flat = CreateMeshBuilder();
    // The flattened container holds the holder's quad and Top's triangle with Top's translation
    // applied.
    flat->AddFrame(container.get());
    EXPECT_EQ(flat->GetFaceCount(), 2u);
    ExpectNear(flat->vertices[flat->faces[1].vertices[1]], {10, 1, 0});
}

// Materials in several meshes and frames naming the same picture, directly, by reference
// and with junk after a NUL that the callback never sees; one name that cannot be loaded.
std::string SharedPictureFile() {
    // One triangle's vertices and face list, reused for both meshes.
    std::string tri = "3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n";
    // Mesh A's one face uses list entry 0, a reference to the top-level Shared material. Its two
    // inline materials are listed but no face uses them.
    std::string f = "xof 0303txt 0032\n"
                    "Material Shared { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tiny.bmp\"; } }\n"
                    "Mesh A { " + tri + "MeshMaterialList { 3; 1; 0;; {Shared}"
                    " Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"missing.bmp\"; } TextureFilename { \"tiny.bmp\"; } }"
                    " Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tiny.bmp";
    // The NUL goes in through a separate std::string, because a const char* holding it would end
    // there when added to f.
    f += std::string(1, '\0') + "junk\"; } } } }\n";
    // Mesh B's face uses entry 1, its own blue material: its first texture name cannot be loaded,
    // and its second is tiny.bmp.
    f += "Frame F { Mesh B { " + tri + "MeshMaterialList { 2; 1; 1;; {Shared} Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;;"
         " TextureFilename { \"missing.bmp\"; } TextureFilename { \"tiny.bmp\"; } } } } }\n";
    return f;
}

TEST(LoadTest, MaterialsNamingOnePictureShareOneTexturePerLoad) {
    sys_test::Scratch dir;
    WriteBytes(dir / "tiny.bmp", TinyBmp());
    WriteFile(dir / "shared.x", SharedPictureFile());
    SetSearchPath({dir.dir()});
    TextureLog log;
    auto mb = CreateMeshBuilder();
    ASSERT_EQ(mb->Load(dir / "shared.x", LogAndLoad, &log), Ok);
    // Each name is asked for once, as the callback receives it.
    EXPECT_EQ(log.names, (std::vector<std::string>{"tiny.bmp", "missing.bmp"}));
    ASSERT_EQ(mb->GetFaceCount(), 2u);
    ASSERT_TRUE(mb->faces[0].texture && mb->faces[1].texture);
    // Both faces hold the same texture object, because every material naming tiny.bmp in this load
    // shares one texture, including the name cut at the NUL.
    EXPECT_EQ(mb->faces[0].texture.get(), mb->faces[1].texture.get());
    EXPECT_EQ(mb->faces[1].color, 0xFF0000FFu);  // B's own material: blue, its first loadable texture
    // Materials stay one per list entry.
    EXPECT_NE(mb->faces[0].material.get(), mb->faces[1].material.get());

    auto container = CreateFrame(nullptr);
    // Reusing log appends the second load's names after the first load's.
    ASSERT_EQ(LoadObjects(dir / "shared.x", Keep, container.get(), LogAndLoad, &log), Ok);
    // A new load asks again, so a picture changed on disk is read anew.
    EXPECT_EQ(log.names, (std::vector<std::string>{"tiny.bmp", "missing.bmp", "tiny.bmp", "missing.bmp"}));
    auto flat = CreateMeshBuilder();
    flat->AddFrame(container.get());
    ASSERT_EQ(flat->GetFaceCount(), 2u);
    ASSERT_TRUE(flat->faces[0].texture);
    EXPECT_EQ(flat->faces[0].texture.get(), flat->faces[1].texture.get());
    // Textures are shared only within one load, so this load made a new object.
    EXPECT_NE(flat->faces[0].texture.get(), mb->faces[0].texture.get());
    SetSearchPath({});
}

}  // namespace
