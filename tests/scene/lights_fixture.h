// An editor scene for the light and grid commands: the program's marker meshes beside
// the build, a main window with the menu, and the commands sent through its procedure.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "app/process.h"
#include "editor/editor.h"
#include "platform/frontend/headless/headless.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/lights.h"
#include "scene/scene.h"
#include "support/scene_graph.h"

namespace lights_test {

class LightsTest : public ::testing::Test {
protected:
    RenderContext context;
    rm::Ref<rm::Frame> pivot;
    std::string dir;   // ends in "/"
    ui::Window window = 0;

    void SetUp() override {
        char pattern[] = "/tmp/mrvx-lights-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        ResetProcessState();
        ProgramDir = HomeDir = std::string(MRVX_BINARY_DIR) + "/";
        TempDir = dir;
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        BuildTestScene(context, pivot);
        LightBoxesShown = 1;
        for (int i = 0; i < MAX_SHADOW_LIGHTS; ++i) {
            ShadowLightSlot[i] = 0;
            ShadowFrame[i].reset();
        }
        ShadowLightColor = 0xAAAAAA;
        ObjectLightColor = 0;
        SceneModified = 0;
        GridSize = 500, GridCount = 25, GridColor = float(0xAAAAAA), GridParam = 1, GridFlags = 8;
        ASSERT_TRUE(ui::RegisterWindowClass("ViewerClass", MainWindowProc));
        window = ui::CreateWindow("ViewerClass", "Morvalendrix", ui::Rect{0, 0, 800, 600});
        ASSERT_NE(window, 0u);
        ui::SetMenu(window, ui::LoadMenu("ViewerMenu"));
        ui::SetUserData(window, reinterpret_cast<intptr_t>(&context));
        MainWindow = window;
    }
    void TearDown() override {
        ui::SetUserData(window, 0);
        ClearSelection();
        PickedLight = nullptr;
        SelectionHeld = 0;
        for (int i = 0; i < MAX_SHADOW_LIGHTS; ++i) {
            ShadowLightSlot[i] = 0;
            ShadowFrame[i].reset();
        }
        GridFrame.reset();
        AxisFrame.reset();
        ReleaseTestScene();
        // The window goes with the next reset of the ui layer: no later test may use it.
        ResetProcessState();
        context = RenderContext{};
        pivot.reset();
        std::filesystem::remove_all(dir);
    }

    // A menu command or key, as the main window receives it.
    void Command(uint32_t command) { ui::SendMessage(window, ui::MsgCommand, ui::MakeWParam(command, 0), 0); }
    bool Checked(uint32_t command) { return ui::IsMenuItemChecked(ui::GetMenu(window), command) == 1; }
    // Picks a light the way a click on its marker does.
    void PickLight(int slot) {
        rm::Frame* frame = LightFrame[slot].get();
        ASSERT_FALSE(frame->GetVisuals().empty());
        SelectVisual(frame->GetVisuals().front().get(), frame);
    }
    rm::MeshBuilder* Marker(int slot) { return GetMeshBuilder(LightFrame[slot].get()); }
    rm::Light* LightOf(int slot) { return FirstLightOf(LightFrame[slot].get()); }
    size_t DialogsNamed(const std::string& name) {
        size_t n = 0;
        for (const headless::DialogRecord& d : headless::Dialogs()) n += d.name == name;
        return n;
    }
    // The message texts without the line end every message gets.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts = headless::MessageTexts();
        for (std::string& t : texts) {
            EXPECT_TRUE(t.ends_with("\r\n")) << t;
            if (t.ends_with("\r\n")) t.resize(t.size() - 2);
        }
        return texts;
    }
    // Slots whose label is set.
    int UsedLightSlots() {
        int n = 0;
        for (int s = 0; s < SLOT_ROWS; ++s) n += LightLabel[s][0] != 0;
        return n;
    }
};

// A text X file with one unit cube.
inline std::string CubeX() {
    return "xof 0302txt 0032\n"
           "Mesh cube {\n 8;\n"
           " -0.5;-0.5;-0.5;, -0.5;0.5;-0.5;, 0.5;0.5;-0.5;, 0.5;-0.5;-0.5;,\n"
           " -0.5;-0.5;0.5;, -0.5;0.5;0.5;, 0.5;0.5;0.5;, 0.5;-0.5;0.5;;\n"
           " 6;\n 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;\n"
           "}\n";
}

}  // namespace lights_test
