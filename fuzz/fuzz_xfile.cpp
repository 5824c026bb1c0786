// libFuzzer target for the X file reader (text, binary, MSZIP).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rm/xfile.h"

namespace {

size_t CountFaces(const rm::x::Frame& f) {
    size_t n = 0;
    for (const rm::x::Mesh& m : f.meshes) n += m.faces.size();
    for (const rm::x::Frame& c : f.children) n += CountFaces(c);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rm::x::Document doc;
    std::string error;
    if (rm::x::Parse(data, size, doc, error)) {
        // What a read document feeds must hold up too.
        rm::x::Vec3 lo, hi;
        rm::x::BoundingBox(doc, lo, hi);
        (void)rm::x::XInfoJson(doc, "fuzz");
        // Whatever was read must write out as a file that reads back with the same faces
        // and texture names. The writer spells every material list entry out in full, so
        // materials and texture names may count up to twice what they did.
        rm::x::Limits twice;
        twice.materials *= 2;
        twice.texture_text *= 2;
        const size_t faces = CountFaces(doc.root), textures = rm::x::TextureNames(doc).size();
        for (rm::x::Format f : {rm::x::Format::Text, rm::x::Format::Binary}) {
            std::vector<uint8_t> out = rm::x::Write(doc, f);
            rm::x::Document again;
            if (!rm::x::Parse(out.data(), out.size(), again, error, twice)) __builtin_trap();
            if (CountFaces(again.root) != faces || rm::x::TextureNames(again).size() != textures) __builtin_trap();
        }
    }
    return 0;
}
