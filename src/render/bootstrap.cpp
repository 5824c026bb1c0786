// The scene graph every picture is drawn from, and what the command line or the package
// names opened into it.
#include <cstring>
#include <strings.h>
#include "anim/anim.h"
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "editor/editor.h"
#include "media/media.h"
#include "persist/persist.h"
#include "platform/display/display.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

uint32_t TransformBarTimer = 0;

static int SceneCreationFailed(RenderContext* context) {
    ShowMessage(0, "A failure occurred while creating the scene.\n");
    context->camera.reset();
    context->scene.reset();
    PivotFrame.reset();
    AmbientLight.reset();
    return 0;
}

// The compass rides behind the camera, where it is never drawn; a missing mesh is fine.
static void LoadCompass(rm::Frame* camera) {
    CompassFrame = rm::CreateFrame(camera);
    rm::Ref<rm::MeshBuilder> builder = rm::CreateMeshBuilder();
    if (builder->Load(ProgramPath("compass.x"), LoadTextureCallback, nullptr) == rm::Ok) {
        builder->Scale(0.0022f, 0.0022f, 0.0022f);
        rm::Ref<rm::MeshBuilder> mesh = builder->CreateMesh();
        CompassFrame->AddVisual(mesh.get());
    }
    CompassFrame->SetPosition(camera, 0.35f, 0.27f, -1.3f);
}

static bool HasExtension(const std::string& path, const char* ext) {
    return strcasecmp(sys::SplitPath(path).ext.c_str(), ext) == 0;
}

// The package player: the first scene of the list, full screen, without a cursor.
static void PlayPackage(RenderContext* context) {
    PlaybackMode = 0;
    PlayNextScene();
    SetLightMarkerAlpha(context, -1);
    ui::ShowCursor(false);
    if (SaverSettings.SoundOn == 1 && SaverSettings.UseExternalPlayer == 0) PlayMusic(MusicFileName);
    PackageMode = 1;
}

// A picture object is the same carrier and texture the object-loading command makes; it
// is turned to face the camera, since its carrier is flat and would be seen edge on.
static void OpenObject(RenderContext* context, const std::string& path, bool picture) {
    int slot = 0;
    const rm::Vector direction = picture ? rm::Vector{0, 0, 1} : rm::Vector{1, 0, 0};
    if (LoadObject(path, MainWindow, context, {0, 0, 0}, 1.0, direction, {0, 1, 0}, 0, 0, &slot) == 1 && slot > 0) {
        rm::Vector size = GetObjectSize(ObjectFrame[slot].get());
        ObjectFrame[slot]->SetPosition(context->camera.get(), 0, 0, size.z + 30);
    }
    rm::Ref<rm::Frame> light = CreateLight(LIGHT_POINT, context, {0, 0, 0}, {1, 0, 0.3f}, {0, 0.5f, 0},
                                           LIGHT_SLOT_BEFORE_CAMERA, 0xAAAAAA, nullptr);
    if (light) light->SetPosition(context->scene.get(), 5, 15, -25);
}

static void OpenNamed(RenderContext* context) {
    const bool named_file = !CommandArgument.empty() && FileExists(CommandArgument);
    const bool package = FileSize(OwnExePath) > RuntimeSize;
    if (!named_file && !package) return;
    CreateTempDir();
    rm::AddSearchPath(TempDir);
    PlaybackMode = 0;
    SequencePosition = -1;
    if (!named_file) return PlayPackage(context);

    const std::string& path = CommandArgument;
    if (HasExtension(path, ".mvp") || HasExtension(path, ".mvprj")) {
        // A project saved under its full extension (as the file association hands it
        // over) opens like one under the short one.
        ReadProjectFile(path);
        dd::FlipToGdiSurface();
        ui::DialogBox("SCMNG", MainWindow, SceneManagerProc);
    } else if (HasExtension(path, ".x") || HasExtension(path, ".bmp")) {
        OpenObject(context, path, HasExtension(path, ".bmp"));
    } else if (HasExtension(path, ".scn")) {
        std::memset(SceneList[0], 0, SCENE_LIST_PATH);
        std::strncpy(SceneList[0], path.c_str(), SCENE_LIST_PATH - 1);
        SequencePosition = -1;
        PlayNextScene();
    } else if (package) {
        // A package plays its own project whatever else it is handed (a saver host may
        // pass any file).
        PlayPackage(context);
    }
    // Any other file in the editor: the empty scene rather than an empty sequence.
}

int BuildScene(RenderContext* context) {
    if (!context) return 0;
    context->scene = rm::CreateFrame(nullptr);
    AmbientLight = rm::CreateLightRGB(rm::LightType::Ambient, 0.8f, 0.8f, 0.8f);
    if (!context->scene || !AmbientLight || context->scene->AddLight(AmbientLight.get()) != rm::Ok)
        return SceneCreationFailed(context);
    rm::Frame* scene = context->scene.get();
    PivotFrame = rm::CreateFrame(scene);
    if (PivotFrame->SetPosition(scene, 0, 0, 0) != rm::Ok) return SceneCreationFailed(context);
    context->camera = rm::CreateFrame(PivotFrame.get());
    if (context->camera->SetPosition(scene, 0, 10, -40) != rm::Ok ||
        context->camera->SetOrientation(scene, 0, 0, 1, 0, 1, 0) != rm::Ok)
        return SceneCreationFailed(context);

    ResetScene();
    LoadCompass(context->camera.get());

    SpinActive = 0;
    context->camera->AddMoveCallback(CameraTick, nullptr);
    CompassFrame->AddMoveCallback(CompassTick, nullptr);

    if (GridFlags == 8 && PackageMode == 0) BuildGrid(int(GridSize), int(GridCount), GridColor, GridParam);
    InitCameraViews();
    LoadSoundLibrary();
    OpenNamed(context);

    ui::ShowWindow(MainWindow, true);
    TransformBarTimer = ui::SetTimer(10, TransformBarTick);
    return 1;
}
