// The xinfo report: exact JSON for a small document, escaping, and a corpus file.
#include <gtest/gtest.h>

#include "platform/rm/xfile.h"
#include "support/corpus.h"

namespace {

// Frames are listed depth first without the root. Meshes list the top-level one first, then the
// one in frame f. Materials and textures appear once per mesh that references them.
TEST(XInfo, ReportsTreeMeshesMaterialsAndFlattenedBox) {
    rm::x::Document doc;
    doc.format = rm::x::Format::Binary;
    doc.compressed = true;
    doc.float_bits = 64;
    rm::x::Frame f;
    // Quote, backslash and newline each need their own JSON escape.
    f.name = "a\"b\\c\n";
    f.matrix[12] = 2;  // moves x by 2
    rm::x::Mesh m;
    m.name = "m\x01";
    m.vertices = {{0, 0, 0}, {1, -1, 0.5f}};
    m.faces.Add({0, 1, 0});
    rm::x::Material mat;
    mat.name = "red";
    mat.face = {1, 0, 0, 0.5f};
    mat.power = 8;
    mat.specular = {0.25f, 0.25f, 0.25f};
    mat.textures = {"t.png"};
    doc.materials = {mat};
    m.materials = {0};
    m.face_materials = {0};
    f.meshes.push_back(m);
    rm::x::Frame child;
    child.name = "kid";
    f.children.push_back(child);
    doc.root.children.push_back(f);
    doc.root.meshes.push_back(m);  // top-level mesh: not moved, frame ""

    // The box spans every mesh after its frame's matrix is applied. Frame f moves x by 2, so its
    // vertex (1,-1,0.5) becomes (3,-1,0.5). The unmoved top-level copy contributes x = 0. That
    // gives min [0,-1,0] and max [3,0,0.5].
    EXPECT_EQ(rm::x::XInfoJson(doc, "dir/x \"1\".x"),
              "{\"file\":\"dir/x \\\"1\\\".x\",\"format\":\"binary\",\"compressed\":true,\"float_bits\":64,"
              "\"frames\":[\"a\\\"b\\\\c\\n\",\"kid\"],"
              "\"meshes\":[{\"name\":\"m\\u0001\",\"frame\":\"\",\"vertices\":2,\"faces\":1,\"materials\":1},"
              "{\"name\":\"m\\u0001\",\"frame\":\"a\\\"b\\\\c\\n\",\"vertices\":2,\"faces\":1,\"materials\":1}],"
              "\"bounding_box\":{\"min\":[0,-1,0],\"max\":[3,0,0.5]},"
              "\"materials\":[{\"name\":\"red\",\"color\":[1,0,0,0.5],\"power\":8,\"specular\":[0.25,0.25,0.25],"
              "\"emissive\":[0,0,0],\"textures\":[\"t.png\"]},"
              "{\"name\":\"red\",\"color\":[1,0,0,0.5],\"power\":8,\"specular\":[0.25,0.25,0.25],"
              "\"emissive\":[0,0,0],\"textures\":[\"t.png\"]}],"
              "\"textures\":[\"t.png\",\"t.png\"]}\n");

    rm::x::Document empty;
    // A document with no vertices has no box at all.
    EXPECT_NE(rm::x::XInfoJson(empty, "e").find("\"bounding_box\":null"), std::string::npos);
}

TEST(XInfo, CompressedCorpusFile) {
    rm::x::Document doc;
    std::string error;
    ASSERT_TRUE(InCorpus("x/test_cube_compressed.x"));
    ASSERT_TRUE(rm::x::ReadFile(CorpusPath("x/test_cube_compressed.x"), doc, error)) << error;
    std::string json = rm::x::XInfoJson(doc, "cube.x");
    // Only substrings are checked, so the rest of the report may differ.
    for (const char* part : {"\"format\":\"binary\",\"compressed\":true,\"float_bits\":32", "\"frames\":[\"Root\",\"Cube\"]",
                             "{\"name\":\"Cube\",\"frame\":\"Cube\",\"vertices\":24,\"faces\":12,\"materials\":1}",
                             "\"bounding_box\":{\"min\":[-1,-1.000001,-1],\"max\":[1,1,1]}"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

}  // namespace
