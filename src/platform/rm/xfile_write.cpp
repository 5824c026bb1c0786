// X file writer: one walk over the document feeding either a text or a binary emitter.
// 32-bit floats, no compression, no templates (readers know the standard ones).
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace rm::x {
namespace {

// Names must stay single tokens in both encodings.
std::string CleanName(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.' || u >= 0x80)) c = '_';
    }
    if (!out.empty() && ((out[0] >= '0' && out[0] <= '9') || out[0] == '-' || out[0] == '.')) out.insert(out.begin(), '_');
    return out;
}

struct Emitter {
    bool binary = false;
    std::vector<uint8_t> out;
    int indent = 0;

    // Binary: numbers gather into one list until a structural token flushes them.
    std::vector<uint32_t> ints;
    std::vector<float> floats;

    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void Text(std::string_view s) { Raw(s.data(), s.size()); }
    void Tok(uint16_t t) { Raw(&t, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }

    void Flush() {
        if (!ints.empty()) {
            Tok(6);
            U32(uint32_t(ints.size()));
            Raw(ints.data(), ints.size() * 4);
            ints.clear();
        }
        if (!floats.empty()) {
            Tok(7);
            U32(uint32_t(floats.size()));
            Raw(floats.data(), floats.size() * 4);
            floats.clear();
        }
    }
    void Line() {
        out.push_back('\n');
        for (int i = 0; i < indent; ++i) out.push_back(' ');
    }

    void Open(const char* type, const std::string& name) {
        if (binary) {
            Flush();
            Name(type);
            std::string n = CleanName(name);
            if (!n.empty()) Name(n);
            Tok(10);
        } else {
            Line();
            Text(type);
            std::string n = CleanName(name);
            if (!n.empty()) { Text(" "); Text(n); }
            Text(" {");
            indent += 1;
        }
    }
    void Close() {
        if (binary) {
            Flush();
            Tok(11);
        } else {
            indent -= 1;
            Line();
            Text("}");
        }
    }
    void Name(std::string_view s) {
        Tok(1);
        U32(uint32_t(s.size()));
        Raw(s.data(), s.size());
    }

    // Text values: each field ends with ';', records in an array are separated by ','.
    void Int(uint32_t v, char sep = ';') {
        if (binary) {
            if (!floats.empty()) Flush();
            ints.push_back(v);
            return;
        }
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        Raw(buf, size_t(r.ptr - buf));
        out.push_back(uint8_t(sep));
    }
    void Float(float v, char sep = ';') {
        if (binary) {
            if (!ints.empty()) Flush();
            floats.push_back(v);
            return;
        }
        char buf[32];
        // Shortest text that reads back as the same float.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        Raw(buf, size_t(r.ptr - buf));
        out.push_back(uint8_t(sep));
    }
    void Sep(char c) {
        if (!binary) out.push_back(uint8_t(c));
    }
    void Next() {  // start a new text line inside an object
        if (!binary) Line();
    }
    void String(const std::string& s) {
        if (binary) {
            Flush();
            Tok(2);
            U32(uint32_t(s.size()));
            Raw(s.data(), s.size());
            Tok(20);
        } else {
            // Backslashes are doubled as readers expect; quotes and line breaks cannot be
            // written at all.
            std::string t;
            for (char c : s) {
                if (c == '"' || c == '\n' || c == '\r') c = '_';
                t += c;
                if (c == '\\') t += c;
            }
            Line();
            Text("\"");
            Text(t);
            Text("\";");
        }
    }
};

void WriteMaterial(Emitter& e, const Material& m) {
    e.Open("Material", m.name);
    e.Next();
    e.Float(m.face.r), e.Float(m.face.g), e.Float(m.face.b), e.Float(m.face.a), e.Sep(';');
    e.Next();
    e.Float(m.power);
    e.Next();
    e.Float(m.specular.x), e.Float(m.specular.y), e.Float(m.specular.z), e.Sep(';');
    e.Next();
    e.Float(m.emissive.x), e.Float(m.emissive.y), e.Float(m.emissive.z), e.Sep(';');
    for (const std::string& t : m.textures) {
        e.Open("TextureFilename", "");
        e.String(t);
        e.Close();
    }
    e.Close();
}

// An indexed polygon list as the text format lays it out: "n; k; a, b, c;, ...;;".
void WriteFaces(Emitter& e, const FaceList& faces) {
    e.Next();
    e.Int(uint32_t(faces.size()));
    size_t i = 0;
    for (std::span<const uint32_t> face : faces) {
        e.Next();
        e.Int(uint32_t(face.size()));
        for (size_t j = 0; j < face.size(); ++j) e.Int(face[j], j + 1 < face.size() ? ',' : ';');
        e.Sep(++i < faces.size() ? ',' : ';');
    }
    if (faces.empty()) e.Sep(';');
}

void WriteVectors(Emitter& e, const std::vector<Vec3>& v) {
    e.Next();
    e.Int(uint32_t(v.size()));
    for (size_t i = 0; i < v.size(); ++i) {
        e.Next();
        e.Float(v[i].x), e.Float(v[i].y), e.Float(v[i].z);
        e.Sep(i + 1 < v.size() ? ',' : ';');
    }
    if (v.empty()) e.Sep(';');
}

void WriteMesh(Emitter& e, const Document& doc, const Mesh& m) {
    e.Open("Mesh", m.name);
    WriteVectors(e, m.vertices);
    WriteFaces(e, m.faces);
    if (!m.normals.empty()) {
        e.Open("MeshNormals", "");
        WriteVectors(e, m.normals);
        WriteFaces(e, m.face_normals);
        e.Close();
    }
    if (!m.uvs.empty()) {
        e.Open("MeshTextureCoords", "");
        e.Next();
        e.Int(uint32_t(m.uvs.size()));
        for (size_t i = 0; i < m.uvs.size(); ++i) {
            e.Next();
            e.Float(m.uvs[i].u), e.Float(m.uvs[i].v);
            e.Sep(i + 1 < m.uvs.size() ? ',' : ';');
        }
        e.Close();
    }
    if (!m.vertex_colors.empty()) {
        e.Open("MeshVertexColors", "");
        e.Next();
        e.Int(uint32_t(m.vertex_colors.size()));
        for (size_t i = 0; i < m.vertex_colors.size(); ++i) {
            const Color4& c = m.vertex_colors[i];
            e.Next();
            e.Int(uint32_t(i));
            e.Float(c.r), e.Float(c.g), e.Float(c.b), e.Float(c.a), e.Sep(';');
            e.Sep(i + 1 < m.vertex_colors.size() ? ',' : ';');
        }
        e.Close();
    }
    if (!m.materials.empty()) {
        e.Open("MeshMaterialList", "");
        e.Next();
        e.Int(uint32_t(m.materials.size()));
        e.Next();
        e.Int(uint32_t(m.faces.size()));
        for (size_t i = 0; i < m.faces.size(); ++i) {
            uint32_t idx = i < m.face_materials.size() ? m.face_materials[i] : 0;
            e.Next();
            e.Int(idx, i + 1 < m.faces.size() ? ',' : ';');
        }
        e.Sep(';');
        // Every entry in full, also where the file had a reference: readers need no names.
        for (uint32_t entry : m.materials) WriteMaterial(e, doc.materials[entry]);
        e.Close();
    }
    e.Close();
}

void WriteFrame(Emitter& e, const Document& doc, const Frame& f) {
    e.Open("Frame", f.name);
    e.Open("FrameTransformMatrix", "");
    e.Next();
    for (size_t i = 0; i < 16; ++i) e.Float(f.matrix[i], i < 15 ? ',' : ';');
    e.Sep(';');
    e.Close();
    for (const Mesh& m : f.meshes) WriteMesh(e, doc, m);
    for (const Frame& c : f.children) WriteFrame(e, doc, c);
    e.Close();
}

}  // namespace

std::vector<uint8_t> Write(const Document& doc, Format format) {
    Emitter e;
    e.binary = format == Format::Binary;
    e.Text(e.binary ? "xof 0303bin 0032" : "xof 0303txt 0032");
    static const std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The root is implicit unless it carries something a frame must keep.
    if (doc.root.matrix != kIdentity || !doc.root.name.empty()) {
        WriteFrame(e, doc, doc.root);
    } else {
        for (const Mesh& m : doc.root.meshes) WriteMesh(e, doc, m);
        for (const Frame& c : doc.root.children) WriteFrame(e, doc, c);
    }
    e.Flush();
    if (!e.binary) e.out.push_back('\n');
    return std::move(e.out);
}

bool WriteFile(const std::string& path, const Document& doc, Format format, std::string& error) {
    std::vector<uint8_t> data = Write(doc, format);
    // A private temporary beside the target, renamed over it: a failure never costs the
    // old file, and a link planted at a guessable name is never followed.
    if (!sys::WriteFileAtomic(path, data.data(), data.size())) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace rm::x
