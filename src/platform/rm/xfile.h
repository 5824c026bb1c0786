// X files: the reader (text, binary, MSZIP-compressed; 32- and 64-bit floats) and the
// writer (text and binary). The reader builds a plain document; the scene graph turns it
// into frames and mesh builders. Unknown data objects and templates are skipped.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rm::x {

struct Vec2 { float u = 0, v = 0; };
struct Vec3 { float x = 0, y = 0, z = 0; };
struct Color4 { float r = 0, g = 0, b = 0, a = 1; };

struct Material {
    std::string name;
    Color4 face{1, 1, 1, 1};
    float power = 0;
    Vec3 specular;                    // r, g, b
    Vec3 emissive;                    // r, g, b
    std::vector<std::string> textures; // TextureFilename entries, in file order
};

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<std::vector<uint32_t>> faces;        // polygons in file order
    std::vector<Vec3> normals;                       // MeshNormals, may be empty
    std::vector<std::vector<uint32_t>> face_normals; // per face, same shape as faces
    std::vector<Vec2> uvs;                           // per vertex, may be empty
    std::vector<Color4> vertex_colors;               // per vertex, may be empty
    std::vector<uint32_t> face_materials;            // per face index into materials
    std::vector<Material> materials;
};

struct Frame {
    std::string name;
    // FrameTransformMatrix, row-major as stored (row vectors: p' = p * M). Identity default.
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Mesh> meshes;
    std::vector<Frame> children;
};

enum class Format : uint8_t { Text, Binary };

struct Document {
    Format format = Format::Text;
    bool compressed = false;
    int float_bits = 32;
    // Top-level meshes and frames hang under this unnamed frame with the identity matrix.
    Frame root;
};

// false with a clear reason when the data is not an X file this reader understands.
bool Parse(const uint8_t* data, size_t size, Document& out, std::string& error);
bool ReadFile(const std::string& path, Document& out, std::string& error);

// Writes 32-bit floats, uncompressed. Keeps vertices, face order, materials, texture
// names, normals, texture coordinates and vertex colours.
std::vector<uint8_t> Write(const Document& doc, Format format);
bool WriteFile(const std::string& path, const Document& doc, Format format, std::string& error);

// Every texture name of the document, in file order (duplicates kept).
std::vector<std::string> TextureNames(const Document& doc);

// Box around every vertex moved by the frame matrices up the tree; false when there are
// no vertices.
bool BoundingBox(const Document& doc, Vec3& min, Vec3& max);

// The JSON report of "mrvx-tool xinfo" for a document read from file.
std::string XInfoJson(const Document& doc, const std::string& file);

}  // namespace rm::x
