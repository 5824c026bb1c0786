// mrvx-tool info FILE.scn: what a scene file holds, as JSON.
#include <cstdio>
#include <memory>
#include "persist/persist.h"
#include "tool.h"

// Exit 2 on a wrong argument count, 1 with the reader's reason when the file cannot be read, else
// the JSON on stdout and 0.
int ToolInfo(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mrvx-tool info FILE.scn\n");
        return 2;
    }
    auto image = std::make_unique<SceneImage>();
    std::string error;
    if (!ReadSceneImage(argv[1], *image, error)) {
        std::fprintf(stderr, "info: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::fputs(SceneInfoJson(*image, argv[1]).c_str(), stdout);
    return 0;
}
