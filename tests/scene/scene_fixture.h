// A scene graph as the bootstrap makes it (root, ambient light, pivot, camera) around
// freshly prepared tables.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "app/app.h"
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

class SceneTest : public ::testing::Test {
protected:
    RenderContext context;
    rm::Ref<rm::Frame> pivot;
    std::filesystem::path dir;

    void SetUp() override {
        char pattern[] = "/tmp/mrvx-scenetest-XXXXXX";
        dir = mkdtemp(pattern);
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        PrepareSceneState();
        context.scene = rm::CreateFrame(nullptr);
        AmbientLight = rm::CreateLightRGB(rm::LightType::Ambient, 0.8f, 0.8f, 0.8f);
        context.scene->AddLight(AmbientLight.get());
        pivot = rm::CreateFrame(context.scene.get());
        context.camera = rm::CreateFrame(pivot.get());
        TheRenderContext = &context;
        ResetScene();
    }
    void TearDown() override {
        TheRenderContext = nullptr;
        for (auto& f : ObjectFrame) f.reset();
        for (auto& f : LightFrame) f.reset();
        AmbientLight.reset();
        std::filesystem::remove_all(dir);
    }
};
