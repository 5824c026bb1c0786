// The scene graph every picture is drawn from: root, ambient light and camera.
#include "render/render.h"

int BuildScene(RenderContext* context) {
    if (!context) return 0;
    context->scene = rm::CreateFrame(nullptr);
    auto ambient = rm::CreateLightRGB(rm::LightType::Ambient, 0.8f, 0.8f, 0.8f);
    if (!context->scene || !ambient || context->scene->AddLight(ambient.get()) != rm::Ok) return 0;
    context->camera = rm::CreateFrame(context->scene.get());
    if (!context->camera) return 0;
    rm::Frame* scene = context->scene.get();
    if (context->camera->SetPosition(scene, 0, 10, -40) != rm::Ok ||
        context->camera->SetOrientation(scene, 0, 0, 1, 0, 1, 0) != rm::Ok)
        return 0;
    return 1;
}
