// A scene as the bootstrap makes it, the program's data meshes beside it, and small
// helpers that write the pictures and X files the tests load.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include "anim/anim.h"
#include "app/process.h"
#include "support/scene_graph.h"
#include "support/script_check.h"
#include "editor/editor.h"
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

namespace objects_test {

// A 24-bit bottom-up BMP whose pixel (x, y) (top row 0) is fn(x, y) as 0x00BBGGRR.
inline void WriteBmp(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& fn) {
    const int row = (w * 3 + 3) & ~3;
    const uint32_t size = 54 + uint32_t(row * h);
    std::vector<uint8_t> b(size, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = fn(x, y);
            uint8_t* p = &b[54 + size_t(h - 1 - y) * row + size_t(x) * 3];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A text X file with one mesh: a unit cube (-0.5..0.5), face 0 red, the rest green.
inline std::string CubeX() {
    return "xof 0302txt 0032\n"
           "Mesh cube {\n 8;\n"
           " -0.5;-0.5;-0.5;, -0.5;0.5;-0.5;, 0.5;0.5;-0.5;, 0.5;-0.5;-0.5;,\n"
           " -0.5;-0.5;0.5;, -0.5;0.5;0.5;, 0.5;0.5;0.5;, 0.5;-0.5;0.5;;\n"
           " 6;\n 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;\n"
           " MeshMaterialList { 2; 6; 0,1,1,1,1,1;\n"
           "  Material { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.0;1.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n"
           "}\n";
}

class ObjectsTest : public ::testing::Test {
protected:
    RenderContext context;
    rm::Ref<rm::Frame> pivot;
    std::string dir;          // ends in "/"
    std::string saved_cwd;

    void SetUp() override {
        char pattern[] = "/tmp/mrvx-objects-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        saved_cwd = std::filesystem::current_path().string();
        ResetProcessState();
        ProgramDir = std::string(MRVX_BINARY_DIR) + "/";
        TempDir = dir;
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        BuildTestScene(context, pivot);
        SceneFilePath.clear();
        Playing = 0;
        GridFlags = 0;
    }
    void TearDown() override {
        ExpectScriptFollowed();
        std::filesystem::current_path(saved_cwd);
        ReleaseTestScene();
        SelectedFrame.reset();
        PickedFrame.reset();
        FocusFrame.reset();
        DialogMaterial = MaterialSettings{};
        context = RenderContext{};
        pivot.reset();
        std::filesystem::remove_all(dir);
    }

    // Loads a given path the way scene loading does; returns the slot, or -(result) - 10.
    int Load(const std::string& path, double steps = 0, rm::Vector at = {}, uint32_t color = 0, int target = 0) {
        int slot = 0;
        int r = LoadObject(path, 0, &context, at, steps, {0, 0, 1}, {0, 1, 0}, color, target, &slot);
        return r == 1 ? slot : -r - 10;
    }
    std::string WriteCube(const std::string& name = "cube.x") {
        WriteText(dir + name, CubeX());
        return dir + name;
    }
    // A w x h BMP whose pixels are all the same colour unless fn is given.
    std::string WritePicture(const std::string& name, int w, int h, uint32_t bgr = 0x00FFFFFF) {
        WriteBmp(dir + name, w, h, [bgr](int, int) { return bgr; });
        return dir + name;
    }
};

}  // namespace objects_test
