// mrvx-tool xinfo FILE: what an X file holds, as JSON on stdout.
#include <cstdio>
#include <string>

#include "platform/rm/xfile.h"
#include "tool.h"

int ToolXInfo(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mrvx-tool xinfo FILE.x\n");
        return 2;
    }
    rm::x::Document doc;
    std::string error;
    if (!rm::x::ReadFile(argv[1], doc, error)) {
        std::fprintf(stderr, "xinfo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string json = rm::x::XInfoJson(doc, argv[1]);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}
