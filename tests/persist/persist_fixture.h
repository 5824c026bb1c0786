// Scene files saved and loaded by the editor itself: a main window with its device and
// menu, the program's marker meshes beside the build, and small X files made per test.
#pragma once
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "anim/anim.h"
#include "app/app_fixture.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "render/render.h"
#include "scene/lights.h"
#include "scene/scene.h"

namespace persist_test {

// A unit cube of 12 faces with one material, as an X file in text form.
inline std::string CubeX(float r, float g, float b) {
    char material[160];
    std::snprintf(material, sizeof material, "Material mat {\n %.3f;%.3f;%.3f;1.000;;\n 8.000;\n 0.5;0.5;0.5;;\n 0;0;0;;\n}\n", r, g, b);
    return std::string("xof 0302txt 0032\n") + material +
           "Mesh cube {\n 8;\n -1;-1;-1;, 1;-1;-1;, 1;1;-1;, -1;1;-1;,\n"
           " -1;-1;1;, 1;-1;1;, 1;1;1;, -1;1;1;;\n"
           " 12;\n 3;0,2,1;, 3;0,3,2;, 3;4,5,6;, 3;4,6,7;, 3;0,1,5;, 3;0,5,4;,\n"
           " 3;3,7,6;, 3;3,6,2;, 3;1,2,6;, 3;1,6,5;, 3;0,4,7;, 3;0,7,3;;\n"
           " MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; {mat} }\n}\n";
}

inline std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scene file from a header and a body, as any writer of the format makes it.
inline std::vector<uint8_t> SceneFileBytes(float version, const std::vector<uint8_t>& body, uint32_t body_length) {
    SceneHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.Title, SCENE_TITLE, sizeof SCENE_TITLE - 1);
    h.Version = version;
    h.BodyLength = body_length;
    std::vector<uint8_t> file(sizeof h);
    std::memcpy(file.data(), &h, sizeof h);
    std::vector<uint8_t> stream = CompressZeroRuns(body.data(), body.size());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

class EditorSceneTest : public AppTest {
protected:
    std::string dir;   // ends in "/"

    void SetUp() override {
        AppTest::SetUp();
        dir = (root / "scenes").string() + "/";
        std::filesystem::create_directories(dir);
        // An editor (the executable is no bigger than the runtime) with the data meshes
        // of the build.
        OwnExePath = Write(root / "bin" / "mrvx", "runtime");
        RuntimeSize = FileSize(OwnExePath);
        ProgramDir = HomeDir = std::string(MRVX_BINARY_DIR) + "/";
        KeyBarProcedure = nullptr;
        ASSERT_EQ(RegisterViewerClass(), 1);
        window = CreateMainWindow(1);
        ASSERT_NE(window, 0u);
        headless::ClearRecords();
        dd::ClearModesSet();
        // Scene-wide values the reset leaves alone start where a fresh program has them.
        Playing = PlaybackMode = TickAttached = Loading = 0;
        SequencePosition = -1;
        Speed = 0.02f;
        BrowseSpeed = 0.06f;
        ViewBack = 5000, ViewFront = 1, ViewField = 0.5f;
        GridSize = 500, GridCount = 25, GridColor = float(0xAAAAAA), GridParam = 1, GridFlags = 8;
        AnimateFog = FogClosed = 0;
    }
    void TearDown() override {
        ShutDown();
        AppTest::TearDown();
    }
    RenderContext* Context() { return TheRenderContext; }

    std::string Cube(const std::string& name, float r = 0.8f, float g = 0.4f, float b = 0.2f) {
        return Write(dir + name, CubeX(r, g, b));
    }
    // An object from a file into a slot, as scene loading and the editor place them.
    void PlaceObject(int slot, const std::string& path, rm::Vector position, uint32_t color = 0) {
        int got = 0;
        ASSERT_EQ(LoadObject(path, window, Context(), position, 1.0, {1, 0, 0}, {0, 1, 0}, color, slot, &got), 1);
        ASSERT_EQ(got, slot);
    }
    std::unique_ptr<SceneImage> Image(const std::string& path) {
        auto image = std::make_unique<SceneImage>();
        std::string error;
        EXPECT_TRUE(ReadSceneImage(path, *image, error)) << error;
        return image;
    }
};

}  // namespace persist_test
