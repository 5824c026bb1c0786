// mrvx-tool resave IN.scn OUT.scn: a scene loaded and saved again by the program, as the
// editor's Load Scene and Save Scene would.
#include <cstdio>
#include <memory>
#include "app/app.h"
#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "tool.h"

int ToolResave(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mrvx-tool resave IN.scn OUT.scn\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    // Read once here for a reason to give; the load itself only says that it failed.
    auto image = std::make_unique<SceneImage>();
    std::string error;
    if (!ReadSceneImage(in, *image, error)) {
        std::fprintf(stderr, "resave: %s: %s\n", in.c_str(), error.c_str());
        return 1;
    }
    image.reset();
    if (!StartProgram(std::string(), 800, 600, 16)) {
        std::fprintf(stderr, "resave: cannot start the program\n");
        return 1;
    }
    bool ok = LoadSceneQuietly(in, "resave");
    if (ok) {
        headless::ClearRecords();
        SaveScene(TheRenderContext, out);
        for (const std::string& text : headless::MessageTexts())
            std::fprintf(stderr, "resave: %s: %s\n", out.c_str(), text.substr(0, text.find('\r')).c_str());
        ok = headless::MessageTexts().empty() && SceneModified == 0;
    }
    ShutDown();
    return ok ? 0 : 1;
}
