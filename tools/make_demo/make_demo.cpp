// Makes data/demo.scn with the editor's own operations: objects loaded from the data
// directory, a light, keys recorded as the user records them, the scene saved.
// Usage: mrvx_make_demo DATA_DIR (the directory holding demo.x and sphere2.x).
#include <cstdio>
#include <filesystem>
#include <string>
#include "anim/anim.h"
#include "app/app.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/lights.h"
#include "scene/scene.h"

static int Place(const char* file, rm::Vector at, double size_steps, uint32_t color, int slot) {
    int got = 0;
    if (LoadObject(file, MainWindow, TheRenderContext, at, size_steps, {0, 0, 1}, {0, 1, 0}, color, slot, &got) != 1) {
        std::fprintf(stderr, "make_demo: cannot load %s\n", file);
        return 0;
    }
    return got;
}

// Camera where a user would fly it, looking at the middle of the scene.
static void CameraAt(rm::Vector p) {
    rm::Frame* scene = TheRenderContext->scene.get();
    TheRenderContext->camera->SetPosition(scene, p.x, p.y, p.z);
    TheRenderContext->camera->SetOrientation(scene, -p.x, 2 - p.y, 30 - p.z, 0, 1, 0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mrvx_make_demo DATA_DIR\n");
        return 2;
    }
    headless::Install();
    RegisterResources();
    const std::string data = std::filesystem::absolute(argv[1]).string() + "/";
    // Objects are named as they are found beside the scene.
    if (!sys::ChangeDirectory(data)) {
        std::fprintf(stderr, "make_demo: no directory %s\n", data.c_str());
        return 1;
    }
    OwnExePath = sys::OwnExecutablePath();
    ProgramDir = HomeDir = data;
    TempDir = sys::MakePrivateTempDir();
    RuntimeSize = sys::kNoFileSize;
    PlayMode = 1;
    DisplayWidth = 800;
    DisplayHeight = 600;
    ColorDepth = 32;
    if (!RegisterViewerClass() || !CreateMainWindow(0)) return 1;
    rm::Frame* scene = TheRenderContext->scene.get();

    const int cube = Place("demo.x", {0, 2, 30}, 1, 0, 1);
    // About four times its own size: 1.02 per step.
    const int ball = Place("sphere2.x", {12, 2, 30}, 70, 0xFFE0A030, 2);
    if (!cube || !ball) return 1;
    ObjectRotation[cube] = {40, 0.3f, 1, 0.2f};
    ObjectFrame[cube]->SetRotation(ObjectFrame[cube].get(), 0.3f, 1, 0.2f, float(40 * 0.017444444444444446 / 30));
    SetObjectMaterial(ObjectFrame[ball].get(), 40, 20, 0, 255, 255, 255, 20);
    rm::Ref<rm::Frame> light = CreateLight(LIGHT_POINT, TheRenderContext, {-10, 20, 10}, {1, -1, 1}, {0, 1, 0}, 1,
                                           0x00FFF0E0, nullptr);
    if (!light) return 1;
    scene->SetSceneBackground(0xFF101828);
    scene->SetSceneFogEnable(false);
    AmbientLight->SetColor(0xFF404040);
    GridFlags = 0;
    ShowGrid(0);
    Speed = 0.03f;

    // The ball circles the cube and comes back; the camera swings round with it.
    const rm::Vector path[] = {{12, 2, 30}, {0, 8, 42}, {-12, 2, 30}, {0, -4, 18}, {12, 2, 30}};
    const rm::Vector camera[] = {{0, 10, -10}, {-15, 12, -5}, {0, 14, -12}, {15, 8, -5}, {0, 10, -10}};
    Recording = 1;
    AnimateCamera = 1;
    SelectedFrame = ObjectFrame[ball];
    for (int k = 0; k < 5; ++k) {
        ObjectFrame[ball]->SetPosition(scene, path[k].x, path[k].y, path[k].z);
        CameraAt(camera[k]);
        AddNewKey();
    }
    Recording = 0;
    CurrentKey = 1;
    CameraAt(camera[0]);
    SceneFilePath.clear();
    SaveScene(TheRenderContext, data + "demo.scn");
    const bool ok = headless::MessageTexts().empty() && SceneModified == 0;
    for (const std::string& text : headless::MessageTexts()) std::fprintf(stderr, "make_demo: %s\n", text.c_str());
    ShutDown();
    return ok ? 0 : 1;
}
