// The scene commands of the File menu: New Scene, Load Scene and Save Scene.
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "render/render.h"
#include "scene/scene.h"

static const std::vector<ui::FileFilter> SceneFileFilter = {{"Scene Files (*.SCN)", "*.SCN"}};

// The save chooser, then the save; false when the chooser was cancelled.
static bool SaveSceneAs(ui::Window window) {
    EndDrag();
    const std::string path = ChooseFile(window, "Save Scene file", SceneFileFilter, CHOOSE_SAVE, "");
    if (path.empty()) return false;
    SaveScene(TheRenderContext, path);
    // The scene now lives in that file; the next chooser starts beside it.
    if (SceneModified == 0) SceneFilePath = path;
    return true;
}

// Before the scene is emptied: a changed scene may be saved first. False when the user
// cancelled the save, which keeps the scene as it is.
static bool SaveChangesFirst(ui::Window window) {
    if (SceneModified != 1) return true;
    if (ShowMessage(1, "Scene was changed. Do you want to save changes ?") != 1) return true;
    return SaveSceneAs(window);
}

static void NewScene(ui::Window window) {
    if (!SaveChangesFirst(window)) return;
    ResetScene();
    SceneModified = 0;
}

static void LoadSceneFromChooser(ui::Window window) {
    Playing = 0;
    EndDrag();
    if (!SaveChangesFirst(window)) return;
    const std::string path = ChooseFile(window, "Load Scene file", SceneFileFilter, CHOOSE_OPEN, "");
    if (path.empty()) return;
    LoadScene(TheRenderContext, path);
}

int SceneCommand(ui::Window window, uint32_t command) {
    switch (command) {
    case 40057:   // New Scene
        if (!PackageMode) NewScene(window);
        return 1;
    case 40003:   // Load Scene
        if (!PackageMode) LoadSceneFromChooser(window);
        return 1;
    case 40004:   // Save Scene
        if (PackageMode) return 1;
        Playing = 0;
        SaveSceneAs(window);
        return 1;
    default:
        return 0;
    }
}
