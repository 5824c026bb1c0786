// libFuzzer target for the X file reader (text, binary, MSZIP).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rm/xfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rm::x::Document doc;
    std::string error;
    if (rm::x::Parse(data, size, doc, error)) {
        // What a read document feeds must hold up too.
        rm::x::Vec3 lo, hi;
        rm::x::BoundingBox(doc, lo, hi);
        (void)rm::x::XInfoJson(doc, "fuzz");
        // Whatever was read must write out as a file that reads back.
        for (rm::x::Format f : {rm::x::Format::Text, rm::x::Format::Binary}) {
            std::vector<uint8_t> out = rm::x::Write(doc, f);
            rm::x::Document again;
            if (!rm::x::Parse(out.data(), out.size(), again, error)) __builtin_trap();
        }
    }
    return 0;
}
