// Scene tests start from the empty scene in a scratch directory.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"
#include "support/scene_graph.h"
#include "support/script_check.h"

class SceneTest : public ::testing::Test {
protected:
    RenderContext context;
    rm::Ref<rm::Frame> pivot;
    std::filesystem::path dir;

    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so the pattern has to be a writable char
        // array rather than a string literal; each test gets a directory of its own.
        char pattern[] = "/tmp/mrvx-scenetest-XXXXXX";
        dir = mkdtemp(pattern);
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        BuildTestScene(context, pivot);
    }
    void TearDown() override {
        // Script problems become test failures here, so every test using this fixture gets the
        // check without asking for it.
        ExpectScriptFollowed();
        ReleaseTestScene();
        std::filesystem::remove_all(dir);
    }
};
