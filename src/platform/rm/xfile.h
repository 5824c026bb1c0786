// X files: the reader (text, binary, MSZIP-compressed; 32- and 64-bit floats) and the
// writer (text and binary). The reader builds a plain document; the scene graph turns it
// into frames and mesh builders. Unknown data objects and templates are skipped.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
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

// Polygons as two flat arrays, so a million faces cost two heap blocks rather than a
// million: face i has sizes[i] corners, listed in indices right after those of face i-1.
struct FaceList {
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> indices;

    size_t size() const { return sizes.size(); }
    bool empty() const { return sizes.empty(); }
    void Add(std::span<const uint32_t> corners) {
        sizes.push_back(uint32_t(corners.size()));
        indices.insert(indices.end(), corners.begin(), corners.end());
    }
    void Add(std::initializer_list<uint32_t> corners) { Add(std::span<const uint32_t>(corners.begin(), corners.size())); }
    bool operator==(const FaceList&) const = default;

    // Walks the faces in file order, each as the span of its corners.
    struct Iterator {
        const uint32_t* size;
        const uint32_t* first;
        std::span<const uint32_t> operator*() const { return {first, *size}; }
        Iterator& operator++() { first += *size++; return *this; }
        bool operator==(const Iterator& o) const { return size == o.size; }
    };
    Iterator begin() const { return {sizes.data(), indices.data()}; }
    Iterator end() const { return {sizes.data() + sizes.size(), indices.data() + indices.size()}; }
};

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;
    FaceList faces;                        // polygons in file order
    std::vector<Vec3> normals;             // MeshNormals, may be empty
    FaceList face_normals;                 // per face, normally the same shape as faces
    std::vector<Vec2> uvs;                 // per vertex, may be empty
    std::vector<Color4> vertex_colors;     // per vertex, may be empty
    std::vector<uint32_t> face_materials;  // per face index into materials
    // The material list: per entry an index into Document::materials. A reference to a
    // named material is the index of its definition, so it costs four bytes.
    std::vector<uint32_t> materials;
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
    // Every material the file defines (at the top level or in a material list), once, in
    // file order; unused ones included.
    std::vector<Material> materials;
    // Top-level meshes and frames hang under this unnamed frame with the identity matrix.
    Frame root;
};

// What the reader accepts in one document (and a compressed file inflates to 64 MB at
// most). Real files stay far below these; they keep a small compressed file from costing
// gigabytes, here and in the scene graph built from it, where every face becomes an
// object with vectors of its own. A document beyond any of them is refused with a message
// naming the limit. With these, reading, reporting and rendering a document stay well
// under 1 GB.
struct Limits {
    uint32_t frames = 100000;
    uint32_t meshes = 100000;
    uint32_t vertices = 4000000;   // all meshes together; texture coordinates and vertex colours follow them
    uint32_t normals = 4000000;
    uint32_t faces = 2000000;      // polygons of the meshes and of their normal lists together
    uint32_t corners = 8000000;    // the corners of those polygons
    uint32_t materials = 250000;   // definitions and material list entries (references included)
    // Texture names in bytes, each counting its length plus 32: once where its material is
    // defined and once more for every list entry that uses the material, as the report,
    // the writer and the loader expand them.
    uint64_t texture_text = 16u << 20;
};

// false with a clear reason when the data is not an X file this reader understands.
bool Parse(const uint8_t* data, size_t size, Document& out, std::string& error, const Limits& limits = {});
bool ReadFile(const std::string& path, Document& out, std::string& error);

// Writes 32-bit floats, uncompressed. Keeps vertices, face order, materials, texture
// names, normals, texture coordinates and vertex colours.
std::vector<uint8_t> Write(const Document& doc, Format format);
bool WriteFile(const std::string& path, const Document& doc, Format format, std::string& error);

// Every texture name as the material lists see them: mesh by mesh down the tree, each
// entry's material's names (duplicates kept).
std::vector<std::string> TextureNames(const Document& doc);

// Box around every vertex moved by the frame matrices up the tree; false when there are
// no vertices.
bool BoundingBox(const Document& doc, Vec3& min, Vec3& max);

// The JSON report of "mrvx-tool xinfo" for a document read from file.
std::string XInfoJson(const Document& doc, const std::string& file);

}  // namespace rm::x
