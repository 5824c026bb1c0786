// The writer: every corpus file survives a write and a read in both encodings, names and
// strings that cannot be written as they are stay readable, and files are replaced safely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rm/xfile.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using rm::x::Document;
using rm::x::Format;

bool SameVec3(const std::vector<rm::x::Vec3>& a, const std::vector<rm::x::Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;  // bit for bit
    return true;
}

// Walks both frame trees in step; materials are looked up through each document's own list, so the
// two documents may number their materials differently as long as each mesh's entries resolve to
// equal contents.
void ExpectSameFrame(const Document& da, const rm::x::Frame& a, const Document& db, const rm::x::Frame& b) {
    SCOPED_TRACE("frame " + a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.matrix, b.matrix);
    // A failed ASSERT returns from this call only, so the indexed loops below never read past the
    // shorter vector.
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const rm::x::Mesh &x = a.meshes[i], &y = b.meshes[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_TRUE(SameVec3(x.vertices, y.vertices));
        EXPECT_EQ(x.faces, y.faces);
        EXPECT_TRUE(SameVec3(x.normals, y.normals));
        EXPECT_EQ(x.face_normals, y.face_normals);
        ASSERT_EQ(x.uvs.size(), y.uvs.size());
        for (size_t j = 0; j < x.uvs.size(); ++j) EXPECT_TRUE(x.uvs[j].u == y.uvs[j].u && x.uvs[j].v == y.uvs[j].v);
        ASSERT_EQ(x.vertex_colors.size(), y.vertex_colors.size());
        for (size_t j = 0; j < x.vertex_colors.size(); ++j)
            EXPECT_EQ(0, std::memcmp(&x.vertex_colors[j], &y.vertex_colors[j], sizeof(rm::x::Color4)));
        EXPECT_EQ(x.face_materials, y.face_materials);
        ASSERT_EQ(x.materials.size(), y.materials.size());
        for (size_t j = 0; j < x.materials.size(); ++j) {
            // at() throws on an index outside the document's list, which gtest reports as a
            // failure instead of reading out of range.
            const rm::x::Material &p = da.materials.at(x.materials[j]), &q = db.materials.at(y.materials[j]);
            EXPECT_EQ(p.name, q.name);
            EXPECT_EQ(0, std::memcmp(&p.face, &q.face, sizeof p.face));
            EXPECT_EQ(p.power, q.power);
            // Packs both colours into two-element lists so the bitwise comparison can be reused.
            EXPECT_TRUE(SameVec3({p.specular, p.emissive}, {q.specular, q.emissive}));
            EXPECT_EQ(p.textures, q.textures);
        }
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    // Children are paired by position, so their order must also survive the round trip.
    for (size_t i = 0; i < a.children.size(); ++i) ExpectSameFrame(da, a.children[i], db, b.children[i]);
}

// Each corpus file is read once from disk, then written and re-parsed in both encodings, and
// compared against the document first read.
TEST(XWrite, CorpusRoundTripsInBothEncodings) {
    ASSERT_TRUE(InCorpus("x"));
    for (const auto& e : fs::directory_iterator(CorpusPath("x"))) {
        std::string ext = e.path().extension().string();
        if (ext != ".x" && ext != ".X") continue;
        SCOPED_TRACE(e.path().filename().string());
        Document doc;
        std::string error;
        ASSERT_TRUE(rm::x::ReadFile(e.path().string(), doc, error)) << error;
        for (Format f : {Format::Text, Format::Binary}) {
            std::vector<uint8_t> bytes = rm::x::Write(doc, f);
            // The header is 16 bytes; requiring more also keeps the substring on the next line in
            // range.
            ASSERT_GT(bytes.size(), 16u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), f == Format::Text ? "xof 0303txt 0032" : "xof 0303bin 0032");
            Document back;
            ASSERT_TRUE(rm::x::Parse(bytes.data(), bytes.size(), back, error)) << error;
            // The parser must detect the encoding from the header it was given.
            EXPECT_EQ(back.format, f);
            ExpectSameFrame(doc, doc.root, back, back.root);
        }
    }
}

TEST(XWrite, AwkwardNamesAndAMovedRootStayReadable) {
    Document doc;
    doc.root.matrix[13] = 5;  // a moved root has to become a frame of its own
    rm::x::Frame f;
    f.name = "my frame {1}";
    rm::x::Mesh m;
    m.name = "9lives";
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.faces.Add({0, 1, 2});
    m.faces.Add({2, 1, 0});
    rm::x::Material mat;
    mat.name = "a;b";
    mat.textures = {"C:\\maps\\wood.bmp", "say \"hi\".png"};
    doc.materials = {mat};
    m.materials = {0, 0};  // one material in two list entries
    // Face 0 uses entry 1 and face 1 uses entry 0; both entries name the same document material,
    // so the two entries have to stay separate for these indices to mean anything after reading
    // back.
    m.face_materials = {1, 0};
    f.meshes.push_back(m);
    doc.root.children.push_back(f);
    for (Format fmt : {Format::Text, Format::Binary}) {
        std::vector<uint8_t> bytes = rm::x::Write(doc, fmt);
        Document back;
        std::string error;
        ASSERT_TRUE(rm::x::Parse(bytes.data(), bytes.size(), back, error)) << error;
        // The written file wraps the moved root in a frame of its own, so the parsed root holds
        // one child with the matrix, and "my frame {1}" sits one level deeper.
        ASSERT_EQ(back.root.children.size(), 1u);
        const rm::x::Frame& root = back.root.children[0];
        EXPECT_EQ(root.matrix[13], 5.0f);
        const rm::x::Mesh& bm = root.children.at(0).meshes.at(0);
        EXPECT_EQ(bm.faces, m.faces);
        EXPECT_EQ(bm.face_materials, m.face_materials);
        std::vector<std::string> tex = rm::x::TextureNames(back);
        // Two textures for each of the mesh's two material entries: 2 × 2 = 4.
        ASSERT_EQ(tex.size(), 4u);
        EXPECT_EQ(tex[0], "C:\\maps\\wood.bmp");  // backslashes survive the text doubling
        if (fmt == Format::Binary) EXPECT_EQ(tex[1], "say \"hi\".png");
        else EXPECT_EQ(tex[1], "say _hi_.png");  // text strings have no way to hold a quote
    }
}

TEST(XWrite, WriteFileReplacesOnlyOnSuccess) {
    // Clearing leftovers from an earlier run keeps the entry count checked below exact.
    fs::path dir = fs::path(MRVX_BINARY_DIR) / "xfile_write_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Document doc;
    rm::x::Mesh m;
    m.vertices = {{1, 2, 3}};
    doc.root.meshes.push_back(m);

    std::string error;
    fs::path file = dir / "out.x";
    { std::ofstream(file) << "old"; }
    // The file already holds "old", so reading back a mesh shows the content was replaced.
    ASSERT_TRUE(rm::x::WriteFile(file.string(), doc, Format::Binary, error)) << error;
    Document back;
    ASSERT_TRUE(rm::x::ReadFile(file.string(), back, error)) << error;
    EXPECT_EQ(back.root.meshes.at(0).vertices.at(0).z, 3.0f);

    // A directory in the way: the write fails, the directory and its content stay, no
    // temporary file is left behind.
    fs::path blocked = dir / "blocked.x";
    fs::create_directories(blocked / "keep");
    EXPECT_FALSE(rm::x::WriteFile(blocked.string(), doc, Format::Text, error));
    // The error must name the path it failed on.
    EXPECT_NE(error.find("blocked.x"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(blocked / "keep"));
    // A missing parent directory must also fail cleanly and leave nothing behind in dir.
    EXPECT_FALSE(rm::x::WriteFile((dir / "missing" / "a.x").string(), doc, Format::Text, error));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u);  // out.x and blocked.x only

    // A link planted at the temporary name a writer could guess is never followed.
    fs::path victim = dir / "victim";
    { std::ofstream(victim) << "precious"; }
    // The link uses this process's id, and WriteFile runs in this process, so a writer naming its
    // temporary file this way would meet the link.
    fs::create_symlink(victim, dir / ("out.x.tmp" + std::to_string(::getpid())));
    ASSERT_TRUE(rm::x::WriteFile(file.string(), doc, Format::Text, error)) << error;
    std::ifstream in(victim);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unchanged victim shows the write did not go through the link.
    EXPECT_EQ(kept, "precious");
    fs::remove_all(dir);
}

}  // namespace
