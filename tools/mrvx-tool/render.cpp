// mrvx-tool render: a picture of an object, a picture file or a scene at one of its keys,
// as the program shows it, written as PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include "anim/anim.h"
#include "app/app.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/frontend/headless/headless.h"
#include "platform/rm/xfile.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"
#include "tool.h"

namespace {

struct RenderOptions {
    std::string file, out;
    int width = 800, height = 600, bits = 32;
    int key = -1;
};

int Usage() {
    std::fprintf(stderr, "usage: mrvx-tool render FILE.x|FILE.bmp|SCENE.scn --mode WIDTHxHEIGHTxDEPTH [--key K] -o OUT.png\n");
    return 2;
}

bool IsScene(const std::string& file) { return !strcasecmp(sys::SplitPath(file).ext.c_str(), ".scn"); }

bool ParseMode(const char* text, RenderOptions& o) {
    char tail = 0;
    if (std::sscanf(text, "%dx%dx%d%c", &o.width, &o.height, &o.bits, &tail) != 3) return false;
    return dd::IsSupportedMode(o.width, o.height, o.bits);
}

bool Parse(int argc, char** argv, RenderOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--mode") && has_value) {
            if (!ParseMode(argv[++i], o)) {
                std::fprintf(stderr, "render: %s is no display mode (640x480, 800x600 or 1024x768 at 16, 24 or 32)\n", argv[i]);
                return false;
            }
        } else if (!std::strcmp(argv[i], "--key") && has_value) {
            char* end = nullptr;
            const long key = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end || key < 0 || key >= MAX_KEYS) {
                std::fprintf(stderr, "render: --key %s is no key number (0 is the first key)\n", argv[i]);
                return false;
            }
            o.key = int(key);
        } else if (!std::strcmp(argv[i], "-o") && has_value) {
            o.out = argv[++i];
        } else if (argv[i][0] != '-' && o.file.empty()) {
            o.file = argv[i];
        } else {
            return false;
        }
    }
    return !o.file.empty() && !o.out.empty();
}

bool Fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "render: %s: %s\n", file.c_str(), why.c_str());
    return false;
}

// No look at the path before it is opened: the readers open it once and judge what they
// opened, so nothing can be swapped in between, and they say what the path is.
bool CheckInput(const RenderOptions& o) {
    const std::string ext = sys::SplitPath(o.file).ext;
    // Read once here for a reason to give; the editor's own load only says that it failed.
    std::string error;
    if (IsScene(o.file)) {
        auto image = std::make_unique<SceneImage>();
        return ReadSceneImage(o.file, *image, error) ? true : Fail(o.file, error);
    }
    if (strcasecmp(ext.c_str(), ".x") && strcasecmp(ext.c_str(), ".bmp"))
        return Fail(o.file, "only scene files, X files and BMP pictures can be rendered");
    if (o.key >= 0) return Fail(o.file, "--key needs a scene file");
    if (!strcasecmp(ext.c_str(), ".x")) {
        rm::x::Document doc;
        if (!rm::x::ReadFile(o.file, doc, error)) return Fail(o.file, error);
    } else {
        dd::Picture picture;
        if (!dd::ReadBmp(o.file, picture, error)) return Fail(o.file, error);
    }
    return true;
}

}  // namespace

bool StartProgram(const std::string& argument, int width, int height, int bits) {
    // Start as the editor would with the file on its command line, but without tool bars
    // or overlays, and with the data meshes found beside this tool.
    RegisterResources();
    OwnExePath = sys::OwnExecutablePath();
    ProgramDir = HomeDir = sys::SplitPath(OwnExePath).dir;
    TempDir = sys::MakePrivateTempDir();
    RuntimeSize = sys::kNoFileSize;
    CommandArgument = argument;
    PlayMode = 1;
    DisplayWidth = width;
    DisplayHeight = height;
    ColorDepth = bits;
    if (RegisterViewerClass() && CreateMainWindow(0)) return true;
    CleanTempDir();
    return false;
}

bool LoadSceneQuietly(const std::string& file, const char* command) {
    headless::ClearRecords();
    LoadScene(TheRenderContext, file);
    // The program's messages are this tool's errors: they name what went wrong.
    for (const std::string& text : headless::MessageTexts())
        std::fprintf(stderr, "%s: %s: %s\n", command, file.c_str(), text.substr(0, text.find('\r')).c_str());
    return headless::MessageTexts().empty();
}

namespace {

// The scene at the key the user sees as key (0 the first), in the requested mode.
bool RenderScene(const RenderOptions& o) {
    if (!LoadSceneQuietly(o.file, "render")) return false;
    const int key = o.key < 0 ? 0 : o.key;
    // The key bar's last key is the one before LastKey; a scene without keys has key 0.
    const int last = LastKey - 2 > 0 ? LastKey - 2 : 0;
    if (key > last) return Fail(o.file, "the scene has no key " + std::to_string(key) + " (its keys are 0 to " +
                                            std::to_string(last) + ")");
    SetDisplayMode(TheRenderContext->window, TheRenderContext, o.width, o.height, 2, o.bits);
    // The step the load armed, then the scene standing at the key.
    if (!RenderFrame()) return false;
    GoToKey(key + 1);
    if (AnimateFog == 1 && FogInterpolator) FogInterpolator->Interpolate(AnimationTime, nullptr, FogClosed == 1 ? 10 : 9);
    return RenderFrame() && RenderFrame();
}

}  // namespace

int ToolRender(int argc, char** argv) {
    RenderOptions o;
    if (!Parse(argc, argv, o)) return Usage();
    if (!CheckInput(o)) return 1;

    const bool scene = IsScene(o.file);
    if (!StartProgram(scene ? std::string() : o.file, o.width, o.height, o.bits)) {
        Fail(o.file, "cannot create the picture");
        return 1;
    }
    if (scene) {
        bool ok = RenderScene(o);
        std::string error;
        if (ok && !dd::WritePng(*TheRenderContext->primary, o.out, error)) ok = Fail(o.out, error);
        ShutDown();
        return ok ? 0 : 1;
    }
    bool ok = headless::MessageTexts().empty() && ObjectSlotInUse(1);
    for (const std::string& text : headless::MessageTexts()) Fail(o.file, text.substr(0, text.find('\r')));
    if (!ObjectSlotInUse(1) && headless::MessageTexts().empty()) Fail(o.file, "the object could not be loaded");
    // Two frames: the first settles what the scene's move callbacks place.
    ok = ok && RenderFrame() && RenderFrame();
    std::string error;
    if (ok && !dd::WritePng(*TheRenderContext->primary, o.out, error)) ok = Fail(o.out, error);
    ShutDown();
    return ok ? 0 : 1;
}
