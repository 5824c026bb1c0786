// X file reader: header, MSZIP inflation, one lexer for text and binary token streams,
// and a parser that keeps the templates the scene graph needs and skips the rest.
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <unordered_map>

namespace rm::x {
namespace {

constexpr int kMaxDepth = 64;
constexpr uint64_t kMaxInflated = 64u << 20;
constexpr const char* kCutShort = "X file is cut short";

// Binary token values.
enum : uint16_t {
    kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
    kOBrace = 10, kCBrace = 11, kOParen = 12, kCParen = 13, kOBracket = 14, kCBracket = 15,
    kOAngle = 16, kCAngle = 17, kDot = 18, kComma = 19, kSemicolon = 20, kTemplate = 31,
    kWord = 40, kDword = 41, kFloat = 42, kDouble = 43, kChar = 44, kUchar = 45, kSword = 46,
    kSdword = 47, kVoid = 48, kLpstr = 49, kUnicode = 50, kCstring = 51, kArray = 52,
};

uint16_t Le16(const char* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }  // x86/ARM: LE
uint32_t Le32(const char* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
static_assert(std::endian::native == std::endian::little, "X file fields are read in place");

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// MSZIP: a 32-bit total size (the 16-byte header included), then blocks of
// {u16 inflated size, u16 stored size, "CK", raw deflate}. Each block is inflated with
// the output so far as its dictionary, which is how the writer compressed it.
bool Inflate(const uint8_t* data, size_t size, std::vector<char>& out, std::string& error) {
    if (size < 20) { error = kCutShort; return false; }
    uint64_t total = Le32(reinterpret_cast<const char*>(data + 16));
    if (total < 16 || total - 16 > kMaxInflated) {
        error = "compressed X file claims an unreasonable size (" + std::to_string(total) + " bytes)";
        return false;
    }
    const size_t want = size_t(total - 16);
    out.assign(want, 0);
    size_t have = 0, pos = 20;
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) { error = "cannot start inflating"; return false; }
    bool ok = true;
    while (have < want) {
        if (size - pos < 6) { error = kCutShort; ok = false; break; }
        const char* b = reinterpret_cast<const char*>(data + pos);
        size_t block_out = Le16(b), block_in = Le16(b + 2);
        if (block_in < 2 || b[4] != 'C' || b[5] != 'K') {
            error = "compressed X file has a damaged block header"; ok = false; break;
        }
        if (block_in - 2 > size - pos - 6) { error = kCutShort; ok = false; break; }
        if (block_out == 0 || block_out > want - have) {
            error = "compressed X file block is larger than the file"; ok = false; break;
        }
        inflateReset(&zs);
        if (have > 0) {
            size_t dict = std::min<size_t>(have, 32768);
            inflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(out.data() + have - dict), uInt(dict));
        }
        zs.next_in = const_cast<Bytef*>(data + pos + 6);
        zs.avail_in = uInt(block_in - 2);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        zs.avail_out = uInt(block_out);
        int rc = inflate(&zs, Z_FINISH);
        if (rc != Z_STREAM_END || zs.avail_out != 0) {
            error = "compressed X file is damaged (block at byte " + std::to_string(pos) + ")";
            ok = false; break;
        }
        have += block_out;
        pos += 6 + (block_in - 2);
    }
    inflateEnd(&zs);
    return ok;
}

enum class T { End, Name, String, Data, OBrace, CBrace, Guid, Template, Other, Error };

struct Token {
    T kind = T::End;
    std::string_view text;  // names, strings, raw text of text-mode numbers
};

// One lexer for both encodings; numbers are pulled one at a time by the parser so a
// binary list may carry any run of fields.
struct Lexer {
    const char* p = nullptr;
    const char* end = nullptr;
    bool binary = false;
    bool f64 = false;
    uint32_t list_left = 0;  // values left in the current binary list
    bool list_float = false;
    std::string error;

    bool Fail(std::string msg) { if (error.empty()) error = std::move(msg); return false; }
    size_t Remaining() const { return size_t(end - p); }

    static bool Delim(char c) {
        switch (c) {
        case ' ': case '\t': case '\r': case '\n': case '\f': case '\v':
        case '{': case '}': case '(': case ')': case '[': case ']': case '<': case '>':
        case ',': case ';': case '"': return true;
        default: return false;
        }
    }

    // Whitespace and comments; with seps also ',' and ';' which are loose in real files.
    void SkipText(bool seps) {
        while (p < end) {
            char c = *p;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
                (seps && (c == ',' || c == ';'))) {
                ++p;
            } else if (c == '#' || (c == '/' && end - p > 1 && p[1] == '/')) {
                const void* nl = std::memchr(p, '\n', size_t(end - p));
                p = nl ? static_cast<const char*>(nl) + 1 : end;
            } else {
                break;
            }
        }
    }

    Token Next() { return binary ? NextBinary() : NextText(); }

    Token NextText() {
        SkipText(true);
        if (p >= end) return {T::End, {}};
        const char* s = p;
        char c = *p;
        switch (c) {
        case '{': ++p; return {T::OBrace, {}};
        case '}': ++p; return {T::CBrace, {}};
        case '"': {
            const void* q = std::memchr(p + 1, '"', size_t(end - p - 1));
            if (!q) { Fail(kCutShort); return {T::Error, {}}; }
            p = static_cast<const char*>(q) + 1;
            return {T::String, std::string_view(s + 1, size_t(p - s - 2))};
        }
        case '<': {
            const void* q = std::memchr(p, '>', size_t(end - p));
            if (!q) { Fail(kCutShort); return {T::Error, {}}; }
            p = static_cast<const char*>(q) + 1;
            return {T::Guid, {}};
        }
        case '(': case ')': case '[': case ']': case '>': ++p; return {T::Other, {}};
        default: break;
        }
        while (p < end && !Delim(*p)) ++p;
        std::string_view word(s, size_t(p - s));
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return {T::Data, word};
        if (word == "template") return {T::Template, word};
        return {T::Name, word};
    }

    bool Need(size_t n) {
        if (Remaining() < n) return Fail(kCutShort);
        return true;
    }

    Token NextBinary() {
        if (list_left) {  // rest of a list the parser did not want
            p += size_t(list_left) * (list_float ? (f64 ? 8 : 4) : 4);
            list_left = 0;
        }
        for (;;) {
            if (p >= end) return {T::End, {}};
            if (!Need(2)) return {T::Error, {}};
            uint16_t tok = Le16(p);
            p += 2;
            switch (tok) {
            case kName: case kString: {
                if (!Need(4)) return {T::Error, {}};
                uint32_t n = Le32(p);
                p += 4;
                if (!Need(n)) return {T::Error, {}};
                std::string_view text(p, n);
                p += n;
                if (tok == kName) return {T::Name, text};
                // A string carries its own terminator token.
                if (Remaining() >= 2 && (Le16(p) == kSemicolon || Le16(p) == kComma)) p += 2;
                return {T::String, text};
            }
            case kInteger:
                if (!Need(4)) return {T::Error, {}};
                p += 4;
                return {T::Data, {}};
            case kGuid:
                if (!Need(16)) return {T::Error, {}};
                p += 16;
                return {T::Guid, {}};
            case kIntegerList: case kFloatList: {
                if (!Need(4)) return {T::Error, {}};
                uint64_t n = Le32(p);
                p += 4;
                uint64_t bytes = n * (tok == kFloatList ? (f64 ? 8 : 4) : 4);
                if (bytes > Remaining()) { Fail(kCutShort); return {T::Error, {}}; }
                p += bytes;
                return {T::Data, {}};
            }
            case kOBrace: return {T::OBrace, {}};
            case kCBrace: return {T::CBrace, {}};
            case kComma: case kSemicolon: continue;
            case kTemplate: return {T::Template, {}};
            case kOParen: case kCParen: case kOBracket: case kCBracket: case kOAngle:
            case kCAngle: case kDot: case kWord: case kDword: case kFloat: case kDouble:
            case kChar: case kUchar: case kSword: case kSdword: case kVoid: case kLpstr:
            case kUnicode: case kCstring: case kArray:
                return {T::Other, {}};
            default:
                Fail("X file has an unknown binary token " + std::to_string(tok));
                return {T::Error, {}};
            }
        }
    }

    // The next value of a binary integer or float list (opening a new list as needed).
    bool NextBinaryValue(double& v) {
        while (!list_left) {
            if (!Need(2)) return false;
            uint16_t tok = Le16(p);
            if (tok == kComma || tok == kSemicolon) { p += 2; continue; }
            if (tok == kInteger) {
                if (!Need(6)) return false;
                v = Le32(p + 2);
                p += 6;
                return true;
            }
            if (tok != kIntegerList && tok != kFloatList) return Fail("X file has a token where a number belongs");
            if (!Need(6)) return false;
            uint64_t n = Le32(p + 2);
            list_float = tok == kFloatList;
            p += 6;
            if (n * (list_float ? (f64 ? 8 : 4) : 4) > Remaining()) return Fail(kCutShort);
            list_left = uint32_t(n);
        }
        --list_left;
        if (!list_float) {
            v = Le32(p);
            p += 4;
        } else if (f64) {
            std::memcpy(&v, p, 8);
            p += 8;
        } else {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
            p += 4;
        }
        return true;
    }

    bool ReadFloat(float& out) {
        if (binary) {
            double d;
            if (!NextBinaryValue(d)) return false;
            if (list_float && f64 && std::fabs(d) > FLT_MAX) d = d > 0 ? INFINITY : -INFINITY;
            out = float(d);
            return true;
        }
        SkipText(true);
        if (p >= end) return Fail(kCutShort);
        const char* s = p;
        if (*s == '+') ++s;
        auto r = std::from_chars(s, end, out);
        if (r.ec == std::errc::result_out_of_range) {
            out = 0;  // denormals and overflow: keep going, the value is junk anyway
        } else if (r.ec != std::errc()) {
            return Fail("X file has \"" + std::string(p, std::find_if(p, end, Delim)) + "\" where a number belongs");
        }
        p = r.ptr;
        // Old exporters print NaN as "1.#QNAN0" or "-1.#IND00".
        if (p < end && *p == '#') {
            out = 0;
            while (p < end && !Delim(*p)) ++p;
        }
        return true;
    }

    bool ReadUInt(uint32_t& out) {
        double d;
        if (binary) {
            if (!NextBinaryValue(d)) return false;
        } else {
            SkipText(true);
            if (p >= end) return Fail(kCutShort);
            // Plain digits are the common case and worth a loop of their own.
            const char* q = p;
            uint64_t u = 0;
            while (q < end && *q >= '0' && *q <= '9' && u <= UINT32_MAX) u = u * 10 + uint64_t(*q++ - '0');
            if (q > p && (q == end || Delim(*q))) {
                if (u > UINT32_MAX) return Fail("X file has a count out of range: " + std::string(p, q));
                p = q;
                out = uint32_t(u);
                return true;
            }
            // Some exporters write counts as floats.
            float f;
            if (!ReadFloat(f)) return false;
            d = f;
        }
        if (!(d >= 0 && d <= double(UINT32_MAX))) return Fail("X file has a negative or huge count or index");
        out = uint32_t(d);
        return true;
    }

    bool ReadString(std::string& out) {
        Token t = Next();
        if (t.kind == T::String || t.kind == T::Name) {
            out.assign(t.text);
            return true;
        }
        if (t.kind == T::Error) return false;
        return Fail(t.kind == T::End ? kCutShort : "X file has no string where a string belongs");
    }

    // A count of records, each at least per_item values: refuse counts the rest of the
    // input cannot hold before anything is allocated for them.
    bool ReadCount(uint32_t& n, uint64_t per_item, const char* what) {
        if (!ReadUInt(n)) return false;
        // A binary value takes 4 bytes at least; a text value a digit and a separator.
        uint64_t min_bytes = uint64_t(n) * per_item * (binary ? 4 : 2);
        if (min_bytes > Remaining() + 1)
            return Fail(std::string(kCutShort) + " (" + std::to_string(n) + " " + what + " announced)");
        return true;
    }
};

// Text exporters write paths as C string literals ("maps\\wood.bmp"); the file means
// one backslash each.
void UndoubleBackslashes(std::string& s) {
    size_t w = 0;
    for (size_t r = 0; r < s.size(); ++r) {
        s[w++] = s[r];
        if (s[r] == '\\' && r + 1 < s.size() && s[r + 1] == '\\') ++r;
    }
    s.resize(w);
}

// A material list entry naming a material not defined yet: the index of that name among
// the forward names, resolved when the whole file is read. Entries are plain values in
// the list, so a list that is cleared takes its references with it.
constexpr uint32_t kForward = 0x80000000u;
static_assert(Limits{}.materials < kForward);

struct Parser {
    Lexer lx;
    Document* doc = nullptr;
    Limits limits;
    // What the document holds so far, against the limits.
    uint64_t frames = 0, meshes = 0, vertices = 0, normals = 0, faces = 0, corners = 0, materials = 0;
    uint64_t texture_text = 0;
    std::vector<uint64_t> material_cost;  // per defined material: its texture names as counted
    std::unordered_map<std::string, uint32_t> defined;  // name -> first definition
    std::unordered_map<std::string, uint32_t> forward_ids;
    std::vector<const std::string*> forward_names;  // keys of forward_ids, which stay put

    // Lists of the mesh being read that run per vertex or per face. A later list replaces
    // an earlier one; each costs what it reads, and the padding to the vertex or face count
    // is done once when the mesh ends, so a file repeating a short list costs no more than
    // its bytes.
    struct MeshLists {
        bool uvs = false;
        bool face_materials = false;
        uint32_t material_pad = 0;     // material of the faces after a shortened list
        std::vector<uint32_t> colored;  // vertices the last colour list named
    } lists;

    bool Fail(std::string msg) { return lx.Fail(std::move(msg)); }

    bool Take(uint64_t& used, uint64_t n, uint64_t limit, const char* what) {
        if (n <= limit && used <= limit - n) {
            used += n;
            return true;
        }
        return Fail("X file holds more than " + std::to_string(limit) + " " + what + " (the most this reader takes)");
    }

    // A texture name counts its bytes and about what a string of its own costs.
    static uint64_t TextCost(const std::string& name) { return name.size() + 32; }

    uint32_t Define(Material&& m) {
        uint32_t index = uint32_t(doc->materials.size());
        uint64_t cost = 0;
        for (const std::string& t : m.textures) cost += TextCost(t);
        m.textures.shrink_to_fit();
        // The first definition of a name is the one references find.
        if (!m.name.empty()) defined.try_emplace(m.name, index);
        doc->materials.push_back(std::move(m));
        material_cost.push_back(cost);
        return index;
    }

    uint32_t ReferTo(const std::string& name) {
        auto it = defined.find(name);
        if (it != defined.end()) return it->second;
        auto [fw, fresh] = forward_ids.try_emplace(name, uint32_t(forward_names.size()));
        if (fresh) forward_names.push_back(&fw->first);
        return kForward | fw->second;
    }

    // References may name materials defined anywhere in the file, also further down. Every
    // list entry also counts the texture names of its material, as the report and the
    // loader expand them.
    bool Resolve(Frame& f) {
        for (Mesh& m : f.meshes)
            for (uint32_t& entry : m.materials) {
                if (entry & kForward) {
                    const std::string& name = *forward_names[entry & ~kForward];
                    auto it = defined.find(name);
                    if (it == defined.end()) return Fail("material \"" + name + "\" is referenced but never defined");
                    entry = it->second;
                }
                if (!Take(texture_text, material_cost[entry], limits.texture_text, "bytes of texture names")) return false;
            }
        for (Frame& c : f.children)
            if (!Resolve(c)) return false;
        return true;
    }

    // "Type [name] [<guid>] {" after the type name.
    bool Header(std::string_view type, std::string& name) {
        for (;;) {
            Token t = lx.Next();
            switch (t.kind) {
            case T::OBrace: return true;
            case T::Name: case T::Data: if (name.empty()) name.assign(t.text); break;
            case T::Guid: break;
            case T::Error: return false;
            case T::End: return Fail(kCutShort);
            default: return Fail("X file has no '{' after " + std::string(type));
            }
        }
    }

    // Brace matching without recursion, so deep nesting in unknown data costs nothing.
    bool SkipBody() {
        if (!lx.binary) return SkipTextBody();
        size_t open = 1;
        while (open) {
            Token t = lx.Next();
            if (t.kind == T::OBrace) ++open;
            else if (t.kind == T::CBrace) --open;
            else if (t.kind == T::Error) return false;
            else if (t.kind == T::End) return Fail(kCutShort);
        }
        return true;
    }

    // The text form of SkipBody as one character scan: the same tokens (strings, and
    // comments where a token starts) without cutting out each word.
    bool SkipTextBody() {
        static constexpr auto kSpecial = [] {
            std::array<bool, 256> t{};
            for (unsigned char c : {'{', '}', '"', '#', '/'}) t[c] = true;
            return t;
        }();
        size_t open = 1;
        const char*& p = lx.p;
        const char* end = lx.end;
        // p[-1] exists throughout: the body starts after its '{'.
        while (p < end) {
            while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
            if (p >= end) break;
            char c = *p;
            if (c == '{') {
                ++open;
            } else if (c == '}') {
                if (--open == 0) {
                    ++p;
                    return true;
                }
            } else if (c == '"') {
                const void* q = std::memchr(p + 1, '"', size_t(end - p - 1));
                if (!q) break;
                p = static_cast<const char*>(q);
            } else if (Lexer::Delim(p[-1]) && (c == '#' || (end - p > 1 && p[1] == '/'))) {
                const void* nl = std::memchr(p, '\n', size_t(end - p));
                if (!nl) break;
                p = static_cast<const char*>(nl);
            }
            ++p;
        }
        return Fail(kCutShort);
    }

    bool SkipTemplate() {
        for (;;) {
            Token t = lx.Next();
            if (t.kind == T::OBrace) return SkipBody();
            if (t.kind == T::Error) return false;
            if (t.kind == T::End) return Fail(kCutShort);
        }
    }

    // A reference "{ Name [<guid>] }" whose '{' was read.
    bool Reference(std::string& name) {
        for (;;) {
            Token t = lx.Next();
            if (t.kind == T::CBrace) return true;
            if (t.kind == T::Name && name.empty()) name.assign(t.text);
            else if (t.kind == T::Error) return false;
            else if (t.kind == T::End) return Fail(kCutShort);
            else if (t.kind != T::Guid) return Fail("X file has a damaged reference");
        }
    }

    enum class Ctx { None, Frame, Mesh, MaterialList, Material };

    // The nested objects of an object whose fields were read, up to its '}'. Stray values
    // between objects are ignored: exporters disagree on trailing separators and extras.
    bool Children(Ctx ctx, void* target, int depth, bool top = false) {
        if (depth > kMaxDepth) return Fail("X file nests objects more than " + std::to_string(kMaxDepth) + " deep");
        for (;;) {
            Token t = lx.Next();
            switch (t.kind) {
            case T::End:
                if (top) return true;
                return Fail(kCutShort);
            case T::Error: return false;
            case T::CBrace:
                if (top) break;  // some exporters close the last frame twice
                return true;
            case T::Template:
                if (!SkipTemplate()) return false;
                break;
            case T::OBrace: {
                std::string ref;
                if (!Reference(ref)) return false;
                if (ctx == Ctx::MaterialList) {
                    if (ref.empty()) return Fail("X file has a material reference without a name");
                    if (!Take(materials, 1, limits.materials, "materials")) return false;
                    static_cast<Mesh*>(target)->materials.push_back(ReferTo(ref));
                }
                break;
            }
            case T::Name: {
                std::string_view type = t.text;
                std::string name;
                if (!Header(type, name)) return false;
                if (!Object(ctx, target, type, std::move(name), depth + 1)) return false;
                break;
            }
            default: break;
            }
        }
    }

    bool Object(Ctx ctx, void* target, std::string_view type, std::string name, int depth) {
        if (depth > kMaxDepth) return Fail("X file nests objects more than " + std::to_string(kMaxDepth) + " deep");
        if (ctx == Ctx::Frame) {
            Frame& f = *static_cast<Frame*>(target);
            if (SameName(type, "Frame")) {
                if (!Take(frames, 1, limits.frames, "frames")) return false;
                f.children.emplace_back();
                Frame& child = f.children.back();
                child.name = std::move(name);
                return Children(Ctx::Frame, &child, depth);
            }
            if (SameName(type, "FrameTransformMatrix")) {
                for (float& v : f.matrix)
                    if (!lx.ReadFloat(v)) return false;
                return Children(Ctx::None, nullptr, depth);
            }
            if (SameName(type, "Mesh")) {
                if (!Take(meshes, 1, limits.meshes, "meshes")) return false;
                f.meshes.emplace_back();
                Mesh& m = f.meshes.back();
                m.name = std::move(name);
                return ReadMesh(m, depth);
            }
            if (SameName(type, "Material") && &f == &doc->root) {
                if (!Take(materials, 1, limits.materials, "materials")) return false;
                Material m;
                m.name = std::move(name);
                if (!ReadMaterial(m, depth)) return false;
                Define(std::move(m));
                return true;
            }
        } else if (ctx == Ctx::Mesh) {
            Mesh& m = *static_cast<Mesh*>(target);
            if (SameName(type, "MeshNormals")) return ReadNormals(m, depth);
            if (SameName(type, "MeshTextureCoords")) return ReadUvs(m, depth);
            if (SameName(type, "MeshVertexColors")) return ReadColors(m, depth);
            if (SameName(type, "MeshMaterialList")) return ReadMaterialList(m, depth);
        } else if (ctx == Ctx::MaterialList) {
            if (SameName(type, "Material")) {
                // The definition and its list entry.
                if (!Take(materials, 2, limits.materials, "materials")) return false;
                Material m;
                m.name = std::move(name);
                if (!ReadMaterial(m, depth)) return false;
                static_cast<Mesh*>(target)->materials.push_back(Define(std::move(m)));
                return true;
            }
        } else if (ctx == Ctx::Material) {
            if (SameName(type, "TextureFilename")) {
                std::string file;
                if (!lx.ReadString(file)) return false;
                if (!lx.binary) UndoubleBackslashes(file);
                // An empty name is how some exporters say "no texture".
                if (!file.empty()) {
                    if (!Take(texture_text, TextCost(file), limits.texture_text, "bytes of texture names")) return false;
                    static_cast<Material*>(target)->textures.push_back(std::move(file));
                }
                return Children(Ctx::None, nullptr, depth);
            }
        }
        return SkipBody();
    }

    // A polygon list "n; k; i, ...;, ...;" with every index below `below`; the words name
    // its parts in messages.
    bool ReadFaceList(FaceList& out, uint32_t below, const char* list_word, const char* corners_word,
                      const char* face_word, const char* index_word) {
        uint32_t nf;
        if (!lx.ReadCount(nf, 1, list_word) || !Take(faces, nf, limits.faces, "faces")) return false;
        out = {};
        out.sizes.reserve(nf);
        for (uint32_t i = 0; i < nf; ++i) {
            uint32_t k;
            if (!lx.ReadCount(k, 1, corners_word) || !Take(corners, k, limits.corners, "face corners")) return false;
            out.sizes.push_back(k);
            size_t at = out.indices.size();
            out.indices.resize(at + k);
            for (uint32_t j = 0; j < k; ++j) {
                uint32_t& idx = out.indices[at + j];
                if (!lx.ReadUInt(idx)) return false;
                if (idx >= below)
                    return Fail(std::string(face_word) + " " + std::to_string(i) + " names " + index_word + " " +
                                std::to_string(idx) + " of " + std::to_string(below));
            }
        }
        return true;
    }

    bool ReadMesh(Mesh& m, int depth) {
        uint32_t nv;
        if (!lx.ReadCount(nv, 3, "vertices") || !Take(vertices, nv, limits.vertices, "vertices")) return false;
        m.vertices.resize(nv);
        for (Vec3& v : m.vertices)
            if (!lx.ReadFloat(v.x) || !lx.ReadFloat(v.y) || !lx.ReadFloat(v.z)) return false;
        if (!ReadFaceList(m.faces, nv, "faces", "face vertices", "face", "vertex")) return false;
        lists = {};
        if (!Children(Ctx::Mesh, &m, depth)) return false;
        if (lists.uvs) m.uvs.resize(m.vertices.size());
        if (lists.face_materials) m.face_materials.resize(m.faces.size(), lists.material_pad);
        return true;
    }

    bool ReadNormals(Mesh& m, int depth) {
        uint32_t nn;
        if (!lx.ReadCount(nn, 3, "normals") || !Take(normals, nn, limits.normals, "normals")) return false;
        m.normals.resize(nn);
        for (Vec3& v : m.normals)
            if (!lx.ReadFloat(v.x) || !lx.ReadFloat(v.y) || !lx.ReadFloat(v.z)) return false;
        if (!ReadFaceList(m.face_normals, nn, "normal faces", "face normals", "normal face", "normal")) return false;
        return Children(Ctx::None, nullptr, depth);
    }

    bool ReadUvs(Mesh& m, int depth) {
        uint32_t n;
        if (!lx.ReadCount(n, 2, "texture coordinates")) return false;
        // One per vertex: a long list is cut here and a short one padded when the mesh
        // ends, so indexing stays safe and what is kept never outgrows the vertices.
        m.uvs.clear();
        m.uvs.reserve(std::min<size_t>(n, m.vertices.size()));
        for (uint32_t i = 0; i < n; ++i) {
            Vec2 v;
            if (!lx.ReadFloat(v.u) || !lx.ReadFloat(v.v)) return false;
            if (i < m.vertices.size()) m.uvs.push_back(v);
        }
        lists.uvs = true;
        return Children(Ctx::None, nullptr, depth);
    }

    bool ReadColors(Mesh& m, int depth) {
        uint32_t n;
        if (!lx.ReadCount(n, 5, "vertex colours")) return false;
        // Vertices without an entry are white: all of them the first time, and those the
        // list before named when a list follows another.
        if (m.vertex_colors.empty()) m.vertex_colors.assign(m.vertices.size(), Color4{1, 1, 1, 1});
        for (uint32_t v : lists.colored) m.vertex_colors[v] = Color4{1, 1, 1, 1};
        lists.colored.clear();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t idx;
            Color4 c;
            if (!lx.ReadUInt(idx) || !lx.ReadFloat(c.r) || !lx.ReadFloat(c.g) || !lx.ReadFloat(c.b) ||
                !lx.ReadFloat(c.a))
                return false;
            if (idx >= m.vertices.size())
                return Fail("vertex colour " + std::to_string(i) + " names vertex " + std::to_string(idx) + " of " +
                            std::to_string(m.vertices.size()));
            m.vertex_colors[idx] = c;
            lists.colored.push_back(idx);
        }
        return Children(Ctx::None, nullptr, depth);
    }

    bool ReadMaterialList(Mesh& m, int depth) {
        uint32_t nmat, n;
        if (!lx.ReadUInt(nmat) || !lx.ReadCount(n, 1, "face materials")) return false;
        // A later list replaces an earlier one, references and all.
        m.materials.clear();
        // Exporters shorten the list when the last faces share a material: the last index
        // stands for the faces after it (filled in when the mesh ends). Extra entries name
        // no face and are dropped.
        const size_t nf = m.faces.size();
        m.face_materials.clear();
        m.face_materials.reserve(std::min<size_t>(n, nf));
        uint32_t last = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (!lx.ReadUInt(last)) return false;
            if (i < nf) m.face_materials.push_back(last);
        }
        if (!Children(Ctx::MaterialList, &m, depth)) return false;
        auto check = [&](size_t face, uint32_t material) {
            if (material < m.materials.size()) return true;
            return Fail("face " + std::to_string(face) + " names material " + std::to_string(material) + " of " +
                        std::to_string(m.materials.size()));
        };
        for (size_t i = 0; i < m.face_materials.size(); ++i)
            if (!check(i, m.face_materials[i])) return false;
        if (m.face_materials.size() < nf && !check(m.face_materials.size(), last)) return false;
        lists.face_materials = true;
        lists.material_pad = last;
        return true;
    }

    bool ReadMaterial(Material& m, int depth) {
        if (!lx.ReadFloat(m.face.r) || !lx.ReadFloat(m.face.g) || !lx.ReadFloat(m.face.b) ||
            !lx.ReadFloat(m.face.a) || !lx.ReadFloat(m.power) || !lx.ReadFloat(m.specular.x) ||
            !lx.ReadFloat(m.specular.y) || !lx.ReadFloat(m.specular.z) || !lx.ReadFloat(m.emissive.x) ||
            !lx.ReadFloat(m.emissive.y) || !lx.ReadFloat(m.emissive.z))
            return false;
        return Children(Ctx::Material, &m, depth);
    }
};

}  // namespace

bool Parse(const uint8_t* data, size_t size, Document& out, std::string& error, const Limits& limits) {
    out = Document{};
    error.clear();
    if (size < 4 || std::memcmp(data, "xof ", 4) != 0) { error = "not an X file"; return false; }
    if (size < 16) { error = kCutShort; return false; }
    std::string_view fmt(reinterpret_cast<const char*>(data) + 8, 4);
    std::string_view bits(reinterpret_cast<const char*>(data) + 12, 4);
    if (fmt == "txt ") { out.format = Format::Text; }
    else if (fmt == "bin ") { out.format = Format::Binary; }
    else if (fmt == "tzip") { out.format = Format::Text; out.compressed = true; }
    else if (fmt == "bzip") { out.format = Format::Binary; out.compressed = true; }
    else { error = "X file has an unknown format \"" + std::string(fmt) + "\""; return false; }
    if (bits == "0032") out.float_bits = 32;
    else if (bits == "0064") out.float_bits = 64;
    else { error = "X file has an unknown float size \"" + std::string(bits) + "\""; return false; }

    std::vector<char> inflated;
    Parser ps;
    if (out.compressed) {
        if (!Inflate(data, size, inflated, error)) return false;
        ps.lx.p = inflated.data();
        ps.lx.end = inflated.data() + inflated.size();
    } else {
        ps.lx.p = reinterpret_cast<const char*>(data) + 16;
        ps.lx.end = reinterpret_cast<const char*>(data) + size;
    }
    ps.lx.binary = out.format == Format::Binary;
    ps.lx.f64 = out.float_bits == 64;

    ps.doc = &out;
    ps.limits = limits;
    bool ok = ps.Children(Parser::Ctx::Frame, &out.root, 0, true) && ps.Resolve(out.root);
    if (!ok) {
        error = ps.lx.error.empty() ? "X file is damaged" : ps.lx.error;
        out = Document{};
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, Document& out, std::string& error) {
    std::vector<uint8_t> data;
    if (!sys::ReadFileBytes(path, data, 64u << 20, error)) return false;   // X files stay far smaller
    return Parse(data.data(), data.size(), out, error);
}

static void CollectTextures(const Document& doc, const Frame& f, std::vector<std::string>& out) {
    for (const Mesh& m : f.meshes)
        for (uint32_t entry : m.materials) {
            const std::vector<std::string>& names = doc.materials[entry].textures;
            out.insert(out.end(), names.begin(), names.end());
        }
    for (const Frame& c : f.children) CollectTextures(doc, c, out);
}

std::vector<std::string> TextureNames(const Document& doc) {
    std::vector<std::string> out;
    CollectTextures(doc, doc.root, out);
    return out;
}

}  // namespace rm::x
