// The reader on small hand-made files: leniency of real exporters, binary lists,
// MSZIP blocks, and refusal of damaged input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/rm/xfile.h"
#include "support/corpus.h"

namespace {

using rm::x::Document;

// Wraps Parse for strings; the defaulted Limits argument gives the reader's default limits, which
// the flood test depends on.
bool ParseStr(const std::string& s, Document& doc, std::string& error, const rm::x::Limits& limits = {}) {
    return rm::x::Parse(reinterpret_cast<const uint8_t*>(s.data()), s.size(), doc, error, limits);
}

using Polygons = std::vector<std::vector<uint32_t>>;

// Copies each face span into its own vector, so face lists can be compared with brace-initialised
// expectations such as {{0,1,2}}.
Polygons Unflat(const rm::x::FaceList& faces) {
    Polygons out;
    for (std::span<const uint32_t> f : faces) out.emplace_back(f.begin(), f.end());
    return out;
}

// The material of a mesh's list entry.
const rm::x::Material& Mat(const Document& doc, const rm::x::Mesh& m, size_t entry) {
    // This is a two-step lookup: the mesh's list entry gives an index into the document-wide
    // material table. at() throws on a bad index, which fails the test instead of reading out of
    // range.
    return doc.materials.at(m.materials.at(entry));
}

std::vector<uint8_t> Slurp(const std::string& name) {
    // A missing corpus file is recorded as a failure, and the stream then reads nothing, so
    // callers get an empty vector and stop on their own empty checks.
    EXPECT_TRUE(InCorpus("x/" + name));
    std::ifstream in(CorpusPath("x/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loose separators, comments, templates, unknown objects with references, comments and
// strings, a short material list, materials by reference defined after use, case variants.
const char* kLoose = R"(xof 0302txt 0032
# a hash comment
// a slash comment { not a brace
template Foo { <01234567-0000-0000-0000-000000000000> DWORD a; array FLOAT b[a]; [...] }
Header { 1; 0; 1; }
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Inner {
    Mesh Quad {
      4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
      3; 3;0,1,2;, 3;0,2,3;, 4;0,1,2,3;;
      MeshMaterialList {
        2; 2; 0, 1;;
        { Later }
        Material Inline { 1;0;0;1;; 5; 0.5;0.5;0.5;; 0;0;0;;
          TextureFileName { "maps\\wood.bmp"; } }
      }
      VertexDuplicationIndices { 4; 4; 0,1,2,3;; }
      MeshTextureCoords { 4; 0 0 1 0 1 1 0 1 }
      MeshVertexColors { 1; 2; 0.25;0.5;0.75;1;;; }
      MeshNormals { 1; 0;0;1;; 3; 3;0,0,0;, 3;0,0,0;, 4;0,0,0,0;; }
    }
  }
}
AnimationSet { Animation { { Inner } # skipped } comment
  AnimationKey { 0; 1; 0; 4; 1.#QNAN0,0,0,0;;; } "a } in a string" // and { here
} }
Mesh { 3; 0;0;0;, 1;0;0;, -1.#IND00;1;0;; 1; 3;0,1,2;; }
Material Later { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; TEXTUREFILENAME { "later.png"; } }
}
)";

TEST(XRead, LooseTextAsRealExportersWriteIt) {
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseStr(kLoose, doc, error)) << error;
    EXPECT_EQ(doc.format, rm::x::Format::Text);
    // The template, the skipped AnimationSet with braces inside comments and a string, and the
    // top-level material add no frames, so Outer is the root's only child.
    ASSERT_EQ(doc.root.children.size(), 1u);
    const rm::x::Frame& outer = doc.root.children[0];
    EXPECT_EQ(outer.name, "Outer");
    // The translation sits in elements 12..14 of the row-major matrix; the file's last row,
    // 10,0,0,1, gives 10 here.
    EXPECT_EQ(outer.matrix[12], 10.0f);
    ASSERT_EQ(outer.children.size(), 1u);
    const rm::x::Mesh& m = outer.children[0].meshes.at(0);
    EXPECT_EQ(m.name, "Quad");
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(Unflat(m.faces), (Polygons{{0, 1, 2}, {0, 2, 3}, {0, 1, 2, 3}}));
    // Two indices for three faces: the last one carries on.
    EXPECT_EQ(m.face_materials, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(m.materials.size(), 2u);
    // Entry 0 is the reference {Later}, which resolves even though Later is defined at the end of
    // the file.
    EXPECT_EQ(Mat(doc, m, 0).name, "Later");
    EXPECT_EQ(Mat(doc, m, 0).face.g, 1.0f);
    EXPECT_EQ(Mat(doc, m, 0).power, 2.0f);
    EXPECT_EQ(Mat(doc, m, 1).face.r, 1.0f);
    EXPECT_EQ(Mat(doc, m, 1).specular.y, 0.5f);
    // The doubled backslash in the file's string reads as a single backslash in the name.
    EXPECT_EQ(rm::x::TextureNames(doc), (std::vector<std::string>{"later.png", "maps\\wood.bmp"}));
    ASSERT_EQ(m.uvs.size(), 4u);
    // This MeshTextureCoords uses only spaces, with no ; or , separators, and still reads as four
    // u,v pairs; entry 2 is 1 1.
    EXPECT_EQ(m.uvs[2].u, 1.0f);
    EXPECT_EQ(m.uvs[3].v, 1.0f);
    ASSERT_EQ(m.vertex_colors.size(), 4u);
    // The single colour entry names vertex 2 and sets it to 0.25,0.5,0.75,1.
    EXPECT_EQ(m.vertex_colors[2].g, 0.5f);
    EXPECT_EQ(m.vertex_colors[0].r, 1.0f);  // vertices without an entry stay white
    // Normal faces keep the shapes of the mesh faces (three, three and four corners), and all of
    // them name normal 0.
    EXPECT_EQ(Unflat(m.face_normals), (Polygons{{0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}}));
    // The top-level mesh hangs under the root; a NaN printed by an old exporter reads as 0.
    ASSERT_EQ(doc.root.meshes.size(), 1u);
    EXPECT_EQ(doc.root.meshes[0].vertices[2].x, 0.0f);

    rm::x::Vec3 lo, hi;
    ASSERT_TRUE(rm::x::BoundingBox(doc, lo, hi));
    EXPECT_EQ(lo.x, 0.0f);   // the root mesh is not moved
    EXPECT_EQ(hi.x, 11.0f);  // the quad is moved 10 along x by its parent frame
}

// Little binary writer for hand-made token streams.
struct Bin {
    // The raw bytes that are handed to Parse; the constructor's header is the 16-byte xof line,
    // and later values are appended in the host's byte order.
    std::string s;
    explicit Bin(const char* header) : s(header) {}
    Bin& Tok(uint16_t t) { s.append(reinterpret_cast<const char*>(&t), 2); return *this; }
    Bin& U32(uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); return *this; }
    // A name is written as a 32-bit length followed by its bytes, with no terminator.
    Bin& Name(const std::string& n) { Tok(1).U32(uint32_t(n.size())); s += n; return *this; }
    // A string carries its length the same way, and this writer always follows it with Tok(20).
    Bin& Str(const std::string& n) { Tok(2).U32(uint32_t(n.size())); s += n; return Tok(20); }
    // An integer list is written as a count followed by that many 32-bit values.
    Bin& Ints(std::initializer_list<uint32_t> v) {
        Tok(6).U32(uint32_t(v.size()));
        for (uint32_t x : v) U32(x);
        return *this;
    }
    // Floats are written as 8-byte doubles, so only a header that declares 64-bit floats matches
    // this list.
    Bin& Doubles(std::initializer_list<double> v) {
        Tok(7).U32(uint32_t(v.size()));
        for (double x : v) s.append(reinterpret_cast<const char*>(&x), 8);
        return *this;
    }
};

TEST(XRead, BinaryWithDoublesAndListsSplitAnywhere) {
    Bin b("xof 0303bin 0064");
    // A template declaration, including 16 raw GUID bytes, comes before any data object and has to
    // be skipped.
    b.Tok(31).Name("Foo").Tok(10).Tok(5);
    b.s.append(16, '\0');
    b.Tok(41).Name("a").Tok(20).Tok(52).Tok(42).Name("b").Tok(14).Name("a").Tok(15).Tok(20).Tok(11);
    // An unknown object holding a string with a brace inside, a nested reference and an integer
    // list; all of it is skipped.
    b.Name("Unknown").Tok(10).Str("text { with braces").Tok(10).Name("Ref").Tok(11).Ints({1, 2}).Tok(11);
    // Vertex count and the first coordinates share one list; the rest come in another.
    b.Name("Mesh").Name("Tri").Tok(10).Tok(3).U32(3).Doubles({0, 0, 0, 1}).Doubles({0, 0, 0, 1e300, 0});
    // A face count of 1, then one face of three indices.
    b.Ints({1, 3}).Ints({0, 1, 2});
    // The material list holds count 1, one face index and material 0.
    b.Name("MeshMaterialList").Tok(10).Ints({1, 1, 0}).Tok(20);
    // Eleven doubles fill the colour (1,0.5,0.25,1), the power 8, then specular and emissive,
    // matching the checks below.
    b.Name("Material").Name("M").Tok(10).Doubles({1, 0.5, 0.25, 1, 8, 0, 0, 0, 0, 0, 0});
    // Four Tok(11) follow, one for each object opened with Tok(10), from TextureFilename out to
    // Mesh.
    b.Name("TextureFilename").Tok(10).Str("tex.png").Tok(11).Tok(11).Tok(11).Tok(11);

    Document doc;
    std::string error;
    ASSERT_TRUE(ParseStr(b.s, doc, error)) << error;
    EXPECT_EQ(doc.format, rm::x::Format::Binary);
    EXPECT_EQ(doc.float_bits, 64);
    ASSERT_EQ(doc.root.meshes.size(), 1u);
    const rm::x::Mesh& m = doc.root.meshes[0];
    EXPECT_EQ(m.name, "Tri");
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[1].x, 1.0f);
    EXPECT_TRUE(std::isinf(m.vertices[2].y));  // beyond float range, clamped not undefined
    EXPECT_EQ(Unflat(m.faces), (Polygons{{0, 1, 2}}));
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(Mat(doc, m, 0).face.b, 0.25f);
    EXPECT_EQ(Mat(doc, m, 0).power, 8.0f);
    EXPECT_EQ(Mat(doc, m, 0).textures, (std::vector<std::string>{"tex.png"}));
}

// Builds n nested unnamed frames; 60 must parse and 70 must exceed the 64-deep limit that the
// error message names.
std::string Deep(int n) {
    std::string s = "xof 0303txt 0032\n";
    for (int i = 0; i < n; ++i) s += "Frame {";
    for (int i = 0; i < n; ++i) s += "}";
    return s;
}

TEST(XRead, RefusesDamagedInputWithAReason) {
    const std::string txt = "xof 0303txt 0032\n";
    const std::string tri = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; ";
    // Counts of 4000000000 followed by only a few entries must be reported as cut short. The
    // binary cases cover an unknown token, an integer list claiming 1000 values with none present,
    // a name claiming 0xffffffff bytes, and a string where a number belongs.
    struct Case { std::string input, reason; } cases[] = {
        {"", "not an X file"},
        {"<?xml version", "not an X file"},
        {"xof 0303", "cut short"},
        {"xof 0303zip 0032", "unknown format"},
        {"xof 0303txt 0016", "unknown float size"},
        {txt + tri + "2; 3;0,1,2;, 3;0,9,2;; }", "face 1 names vertex 9 of 3"},
        {txt + tri + "1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }", "normal face 0 names normal 1 of 1"},
        {txt + tri + "1; 3;0,1,2;; MeshVertexColors { 1; 7; 1;1;1;1;;; } }", "vertex colour 0 names vertex 7 of 3"},
        {txt + tri + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 2;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         "face 0 names material 2 of 1"},
        {txt + tri + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }", "\"Nowhere\" is referenced but never defined"},
        {txt + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" + tri + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { } } }",
         "material reference without a name"},
        {txt + "Mesh { 4000000000; 1;2;3; }", "cut short"},
        {txt + tri + "4000000000; 3;0,1,2;; }", "cut short"},
        {txt + "Frame A { Mesh { 3; 0;0;0;", "cut short"},
        {txt + "Frame A { Mesh M", "cut short"},
        {txt + "Mesh { abc; }", "\"abc\" where a number belongs"},
        {txt + "Mesh { -3; }", "negative"},
        {txt + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"open", "cut short"},
        {txt + "Frame ( {", "no '{' after Frame"},
        {Deep(70), "nests objects more than 64 deep"},
        {Bin("xof 0303bin 0032").Name("Frame").Tok(10).Tok(99).s, "unknown binary token 99"},
        {Bin("xof 0303bin 0032").Name("Mesh").Tok(10).Tok(6).U32(1000).s, "cut short"},
        {Bin("xof 0303bin 0032").Name("Mesh").Tok(10).Ints({1}).Tok(1).U32(0xffffffffu).s, "cut short"},
        {Bin("xof 0303bin 0032").Name("Mesh").Tok(10).Str("x").s, "number belongs"},
    };
    // Each refusal must name its reason and leave the document without meshes or frames, so
    // nothing from a partly read file survives.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 120));
        Document doc;
        std::string error;
        EXPECT_FALSE(ParseStr(c.input, doc, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(doc.root.meshes.empty() && doc.root.children.empty());
    }
    Document doc;
    std::string error;
    // Sixty levels are under the depth limit and still parse, which shows the limit is not set too
    // low.
    EXPECT_TRUE(ParseStr(Deep(60), doc, error)) << error;
}

TEST(XRead, EveryCutOfARealFileFailsCleanlyOrReadsAPrefix) {
    for (const char* name : {"test_cube_binary.x", "test_cube_text.x", "test_cube_compressed.x"}) {
        std::vector<uint8_t> data = Slurp(name);
        ASSERT_FALSE(data.empty()) << name;
        size_t ok = 0;
        // Every prefix length from 0 up to one byte short of the whole file is tried.
        for (size_t n = 0; n < data.size(); ++n) {
            // A copy of exactly n bytes, so ASan sees any read past the cut.
            std::vector<uint8_t> cut(data.begin(), data.begin() + long(n));
            Document doc;
            std::string error;
            if (rm::x::Parse(cut.data(), cut.size(), doc, error)) ++ok;
            else EXPECT_FALSE(error.empty());
        }
        // Only cuts between top-level objects can read; most land inside one.
        EXPECT_LT(ok, data.size() / 4) << name;
    }
}

// MSZIP as the DirectX writer makes it: blocks inflated with the output so far as dictionary.
std::string Compress(const std::string& plain_file, size_t block, char kind) {
    // The first 16 bytes are the xof header and stay uncompressed; everything after them is
    // compressed.
    std::string body = plain_file.substr(16);
    std::string out = plain_file.substr(0, 16);
    // Bytes 8..11 hold the format, so for example txt becomes tzip, while the version and the
    // float size are kept.
    out.replace(8, 4, kind == 't' ? "tzip" : "bzip");
    // The 32-bit size after the header counts the plain body plus its 16-byte header.
    uint32_t total = uint32_t(body.size() + 16);
    out.append(reinterpret_cast<const char*>(&total), 4);
    for (size_t at = 0; at < body.size(); at += block) {
        size_t n = std::min(block, body.size() - at);
        z_stream zs{};
        // Window bits of -15 give raw deflate with no zlib header, because each block carries its
        // own CK marker.
        deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // Up to 32768 bytes of earlier plain output become the dictionary, which is as far as a
        // deflate back reference can reach; the first block has no dictionary.
        size_t dict = std::min<size_t>(at, 32768);
        if (dict) deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + at - dict), uInt(dict));
        // deflateBound plus some slack is room enough for a single Z_FINISH call to finish the
        // block.
        std::string z(deflateBound(&zs, uLong(n)) + 16, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(body.data() + at);
        zs.avail_in = uInt(n);
        zs.next_out = reinterpret_cast<Bytef*>(z.data());
        zs.avail_out = uInt(z.size());
        EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
        z.resize(zs.total_out);
        deflateEnd(&zs);
        // Each block starts with its plain size and its compressed size, the latter counting the
        // two CK bytes. For example, 700 plain bytes deflated to 300 give 700 and 302. Both sizes
        // are 16-bit, so block must be at most 65535.
        uint16_t sizes[2] = {uint16_t(n), uint16_t(z.size() + 2)};
        out.append(reinterpret_cast<const char*>(sizes), 4);
        out += "CK" + z;
    }
    return out;
}

TEST(XRead, CompressedBlocksChainTheirDictionaries) {
    std::vector<uint8_t> raw = Slurp("test_cube_text.x");
    ASSERT_FALSE(raw.empty());
    std::string plain(raw.begin(), raw.end());
    Document want, got;
    std::string error;
    ASSERT_TRUE(ParseStr(plain, want, error)) << error;
    // Small blocks, so later ones lean on earlier output through back references.
    std::string z = Compress(plain, 700, 't');
    ASSERT_TRUE(ParseStr(z, got, error)) << error;
    EXPECT_TRUE(got.compressed);
    EXPECT_EQ(got.format, rm::x::Format::Text);
    // The compressed flag is the only expected difference, so it is set on the reference before
    // the two JSON summaries are compared.
    want.compressed = true;
    EXPECT_EQ(rm::x::XInfoJson(got, "f"), rm::x::XInfoJson(want, "f"));

    struct Case { std::string input, reason; };
    // Four damaged copies, each changing one thing; short_file drops the last ten bytes.
    std::string big = z, no_ck = z, long_block = z, short_file = z.substr(0, z.size() - 10);
    uint32_t huge = 0x7fffffff;
    // Offset 16 holds the declared total size that Compress wrote after the header.
    std::memcpy(big.data() + 16, &huge, 4);
    // Offset 24 is the C of the first CK marker: 16 header bytes, 4 total-size bytes, then 2 bytes
    // of plain size and 2 of compressed size.
    no_ck[24] = 'X';
    uint16_t more = 0xffff;
    // Offset 20 is the first block's plain size; 65535 makes the block claim more than the file
    // holds.
    std::memcpy(long_block.data() + 20, &more, 2);
    for (const Case& c : {Case{big, "unreasonable size"}, Case{no_ck, "damaged block header"},
                          Case{long_block, "larger than the file"}, Case{short_file, "cut short"}}) {
        Document doc;
        EXPECT_FALSE(ParseStr(c.input, doc, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// A mesh may carry a second material list; the last one read is the mesh's. References in
// a list that a later list replaces must not outlive it, whichever order things come in.
TEST(XRead, SecondMaterialListReplacesTheFirstWithItsReferences) {
    // The names are long enough to exceed the small-string buffer of common standard libraries, so
    // they live on the heap.
    const std::string red =
        "Material RedPaintWithAVeryLongName { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; "
        "TextureFilename { \"a_red_paint_texture_file.bmp\"; } }\n";
    const std::string mesh = "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
    // Three list entries that all reference the same material, and one face naming entry 2.
    const std::string three_refs =
        " MeshMaterialList { 3; 1; 2;; {RedPaintWithAVeryLongName} {RedPaintWithAVeryLongName} "
        "{RedPaintWithAVeryLongName} }\n";
    const std::string blue = "Material BlueInlineMaterialLongName { 0;0;1;1;; 2; 0;0;0;; 0;0;0;; }";
    const std::string red_json =
        "{\"name\":\"RedPaintWithAVeryLongName\",\"color\":[1,0,0,1],\"power\":5,\"specular\":[0,0,0],"
        "\"emissive\":[0,0,0],\"textures\":[\"a_red_paint_texture_file.bmp\"]}";
    const std::string blue_json =
        "{\"name\":\"BlueInlineMaterialLongName\",\"color\":[0,0,1,1],\"power\":2,\"specular\":[0,0,0],"
        "\"emissive\":[0,0,0],\"textures\":[]}";
    struct Case { std::string body, materials; } cases[] = {
        // references, then a list that references the same material once
        {red + mesh + three_refs + " MeshMaterialList { 1; 1; 0;; {RedPaintWithAVeryLongName} }\n}\n", red_json},
        // references, then a list with a material of its own
        {red + mesh + three_refs + " MeshMaterialList { 1; 1; 0;; " + blue + " }\n}\n", blue_json},
        // the same with the referenced material defined after the mesh
        {mesh + three_refs + " MeshMaterialList { 1; 1; 0;; " + blue + " }\n}\n" + red, blue_json},
        // a reference to a name defined nowhere, in the list that is replaced
        {mesh + " MeshMaterialList { 1; 1; 0;; {NowhereDefinedAtAllLongName} }\n MeshMaterialList { 1; 1; 0;; " +
             blue + " }\n}\n", blue_json},
        // the second list names a material defined inside the first
        {mesh + " MeshMaterialList { 1; 1; 0;; " + blue + " }\n MeshMaterialList { 1; 1; 0;; "
                "{BlueInlineMaterialLongName} }\n}\n", blue_json},
    };
    for (const Case& c : cases) {
        const std::string file = "xof 0303txt 0032\n" + c.body;
        SCOPED_TRACE(file);
        Document doc;
        std::string error;
        ASSERT_TRUE(ParseStr(file, doc, error)) << error;
        std::string json = rm::x::XInfoJson(doc, "f");
        // Every case must leave the mesh with exactly one material, taken from the second list.
        EXPECT_NE(json.find("{\"name\":\"Tri\",\"frame\":\"\",\"vertices\":3,\"faces\":1,\"materials\":1}"),
                  std::string::npos) << json;
        // The summary's materials array must be exactly this one entry, even in the cases where
        // Red is defined but only the replaced list used it.
        EXPECT_NE(json.find("\"materials\":[" + c.materials + "]"), std::string::npos) << json;
    }
}

}  // namespace

namespace {

// Each limit refuses a document one past it and takes one right at it; the limits count
// over the whole document, not per object.
TEST(XRead, LimitsCountTheWholeDocument) {
    const std::string txt = "xof 0303txt 0032\n";
    const std::string tri = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    const std::string red = "Material Red { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"abcd\"; } }\n";
    using L = rm::x::Limits;
    // The at limits equal the body's exact count and must parse; the below limits are one less and
    // must fail. For example, two triangles give 3 + 3 vertices, and corners add up to 3 + 4 + 3 =
    // 10.
    struct Case { std::string what, body; L at, below; } cases[] = {
        {"frames", "Frame { Frame { } } Frame { }", L{.frames = 3}, L{.frames = 2}},
        {"meshes", tri + "Frame { " + tri + "}", L{.meshes = 2}, L{.meshes = 1}},
        {"vertices", tri + tri, L{.vertices = 6}, L{.vertices = 5}},
        {"normals", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 2; 0;0;1;, 0;0;1;; 1; 3;0,1,0;; } }" +
             tri, L{.normals = 2}, L{.normals = 1}},
        // faces of the mesh and of its normal list together: 2 + 2 + 1
        {"faces", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 1;0;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 1;0;; } }" +
             tri, L{.faces = 5}, L{.faces = 4}},
        {"face corners", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 4;0,1,2,0;; }" + tri,
             L{.corners = 10}, L{.corners = 9}},
        // a definition, an entry with its own definition (two), three references
        {"materials", red + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 4; 1; 0;; {Red} "
             "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } {Red} {Red} } }", L{.materials = 6}, L{.materials = 5}},
        // "abcd" counts 4 + 32 where it is defined and again for each of two references
        {"bytes of texture names", red + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; "
             "{Red} {Red} } }", L{.texture_text = 108}, L{.texture_text = 107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        std::string error;
        // The same Document is reused, so the failing parse must empty what the successful one
        // filled, which the last check confirms.
        EXPECT_TRUE(ParseStr(txt + c.body, doc, error, c.at)) << error;
        EXPECT_FALSE(ParseStr(txt + c.body, doc, error, c.below));
        EXPECT_NE(error.find("more than"), std::string::npos) << error;
        // The limit's name must appear with spaces around it, as a whole phrase of the error.
        EXPECT_NE(error.find(" " + c.what + " "), std::string::npos) << error;
        EXPECT_TRUE(doc.root.meshes.empty() && doc.root.children.empty() && doc.materials.empty());
    }
}

// A reference is an index to the one definition, however often the material is named.
TEST(XRead, ReferencesShareTheirDefinition) {
    std::string refs;
    // Even i gives Late and odd i gives Early, so entry 0 is Late and entry 999 is Early.
    for (int i = 0; i < 1000; ++i) refs += (i % 2 ? "{Early} " : "{Late} ");
    const std::string file = "xof 0303txt 0032\n"
                             "Material Early { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"early.bmp\"; } }\n"
                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1000; 1; 999;; " + refs + "} }\n"
                             "Material Late { 0;1;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"late.bmp\"; } }\n"
                             "Material Early { 0;0;1;1;; 5; 0;0;0;; 0;0;0;; }\n";
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseStr(file, doc, error)) << error;
    // Early twice and Late once make three definitions; the 1000 references add none.
    ASSERT_EQ(doc.materials.size(), 3u);
    const rm::x::Mesh& m = doc.root.meshes.at(0);
    ASSERT_EQ(m.materials.size(), 1000u);
    // Definitions are numbered in file order, so Early is 0 and Late is 1.
    for (size_t i = 0; i < m.materials.size(); ++i) EXPECT_EQ(m.materials[i], i % 2 ? 0u : 1u) << i;  // the first Early wins
    EXPECT_EQ(doc.materials[1].name, "Late");
    // One name per mesh list entry, 500 of each, rather than one per definition.
    EXPECT_EQ(rm::x::TextureNames(doc).size(), 1000u);

    // Expanded, the names of one material add up past the limit without copying anything.
    std::string big = "xof 0303txt 0032\nMaterial Big { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n";
    for (int i = 0; i < 16; ++i) big += "TextureFilename { \"" + std::to_string(i) + std::string(1000, 'x') + "\"; }\n";
    big += "}\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;";
    // Names of 1001 or 1002 bytes (16022 in all) plus 32 each come to 16534 per expansion; 1100
    // references make about 18.2 million, past 16777216.
    for (int i = 0; i < 1100; ++i) big += "{Big}";
    big += "} }\n";
    // The file is refused even though only one Material is defined in it.
    EXPECT_FALSE(ParseStr(big, doc, error));
    EXPECT_NE(error.find("more than 16777216 bytes of texture names"), std::string::npos) << error;
}

// Small compressed files that inflate to more than the default limits take.
TEST(XRead, CompressedFloodsAreRefusedByTheDefaultLimits) {
    const std::string txt = "xof 0303txt 0032\n";
    // One vertex and 2000001 one-corner faces written as "1 0" with no separators, one past the
    // default face limit.
    std::string faces = txt + "Mesh { 1; 0;0;0;; 2000001;\n";
    faces.reserve(faces.size() + 2000001 * 4 + 8);
    for (int i = 0; i < 2000001; ++i) faces += "1 0 ";
    faces += "; }\n";
    std::string refs = txt + "Material A { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n"
                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;;\n";
    // The definition plus 250000 references count 250001 materials, one past the default.
    for (int i = 0; i < 250000; ++i) refs += "{A}";
    refs += "} }\n";
    struct Case { std::string plain, reason; } cases[] = {
        {faces, "more than 2000000 faces"},
        {refs, "more than 250000 materials"},
    };
    for (const Case& c : cases) {
        // 32768-byte blocks are as large as the dictionary reach.
        std::string z = Compress(c.plain, 32768, 't');
        // The repetitive text must shrink more than fiftyfold, which confirms that a small file is
        // what floods the reader.
        ASSERT_LT(z.size(), c.plain.size() / 50);
        Document doc;
        std::string error;
        EXPECT_FALSE(ParseStr(z, doc, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// A later texture coordinate, colour or material list replaces the earlier one entirely;
// short ones are padded to the vertex or face count.
TEST(XRead, LaterPerVertexAndPerFaceListsReplaceEarlierOnes) {
    const std::string file =
        "xof 0303txt 0032\n"
        "Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 3; 3;0,1,2;, 3;1,3,2;, 3;0,3,2;;\n"
        " MeshTextureCoords { 4; 1;1;, 2;2;, 3;3;, 4;4;; }\n"
        " MeshTextureCoords { 1; 5;6;; }\n"
        " MeshVertexColors { 2; 1; 0;0;0;1;;, 3; 0;0;0;1;;; }\n"
        " MeshVertexColors { 1; 2; 1;0;0;0.5;;; }\n"
        " MeshMaterialList { 1; 3; 0, 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n"
        " MeshMaterialList { 2; 2; 0, 1;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }"
        " Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } }\n"
        "}\n";
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseStr(file, doc, error)) << error;
    const rm::x::Mesh& m = doc.root.meshes.at(0);
    ASSERT_EQ(m.uvs.size(), 4u);
    // The second coordinate list has one entry, so vertex 0 gets 5,6 and the others are padded
    // with 0,0 rather than keeping the first list's values.
    EXPECT_TRUE(m.uvs[0].u == 5 && m.uvs[0].v == 6);
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(m.uvs[i].u == 0 && m.uvs[i].v == 0) << i;
    ASSERT_EQ(m.vertex_colors.size(), 4u);
    // Vertices 0, 1 and 3 are padded white; the first list's black on vertices 1 and 3 is gone.
    for (size_t i : {0, 1, 3}) EXPECT_TRUE(m.vertex_colors[i].r == 1 && m.vertex_colors[i].g == 1) << i;
    EXPECT_TRUE(m.vertex_colors[2].r == 1 && m.vertex_colors[2].g == 0 && m.vertex_colors[2].a == 0.5f);
    // The second list's indices 0,1 cover two faces; the third face is padded with the last index,
    // 1.
    EXPECT_EQ(m.face_materials, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(doc.materials.at(m.materials[1]).face.g, 1.0f);

    // The padding names a material like any entry.
    const std::string tri = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;;\n";
    const std::string white = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
    // The first case has index 1 with one material; the second has no indices and no materials,
    // yet its padding still names material 0; in the third, a replacing list without materials
    // leaves the padding nothing to name.
    struct Case { std::string list, reason; } cases[] = {
        {"MeshMaterialList { 1; 2; 0, 1;; " + white + " }", "face 1 names material 1 of 1"},
        {"MeshMaterialList { 1; 0;; }", "face 0 names material 0 of 0"},
        {"MeshMaterialList { 1; 1; 0;; " + white + " } MeshMaterialList { 1; 1; 0;; }", "face 0 names material 0 of 0"},
    };
    for (const Case& c : cases) {
        // doc is reused from the successful parse above, and each case must still be refused.
        EXPECT_FALSE(ParseStr(tri + c.list + "}\n", doc, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
