// The scene graph as the bootstrap makes it (root, ambient light, pivot, camera) around
// freshly prepared tables, made the current render context.
#pragma once
#include "render/render.h"
#include "scene/scene.h"

inline void BuildTestScene(RenderContext& context, rm::Ref<rm::Frame>& pivot) {
    PrepareSceneState();
    context.scene = rm::CreateFrame(nullptr);
    AmbientLight = rm::CreateLightRGB(rm::LightType::Ambient, 0.8f, 0.8f, 0.8f);
    context.scene->AddLight(AmbientLight.get());
    pivot = rm::CreateFrame(context.scene.get());
    context.camera = rm::CreateFrame(pivot.get());
    TheRenderContext = &context;
    ResetScene();
}

inline void ReleaseTestScene() {
    TheRenderContext = nullptr;
    for (auto& f : ObjectFrame) f.reset();
    for (auto& f : LightFrame) f.reset();
    AmbientLight.reset();
}
