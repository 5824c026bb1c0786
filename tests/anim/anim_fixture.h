// The editor as the user has it: the main window with its menu and scene, objects loaded
// from a small X file, commands posted to the window, frames rendered by the program.
#pragma once
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "anim/anim.h"
#include "app/app_fixture.h"
#include "editor/editor.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/lights.h"
#include "scene/scene.h"

namespace anim_test {

// A box 2 wide, 2 high and 1 deep around its origin, each side its own colour, so the
// side facing the camera tells how the box is turned.
inline std::string BoxX() {
    return "xof 0302txt 0032\n"
           "Mesh box {\n 8;\n"
           " -1.0;-1.0;-0.5;, -1.0;1.0;-0.5;, 1.0;1.0;-0.5;, 1.0;-1.0;-0.5;,\n"
           " -1.0;-1.0;0.5;, -1.0;1.0;0.5;, 1.0;1.0;0.5;, 1.0;-1.0;0.5;;\n"
           " 6;\n 4;0,1,2,3;, 4;7,6,5,4;, 4;4,5,1,0;, 4;3,2,6,7;, 4;1,5,6,2;, 4;4,0,3,7;;\n"
           " MeshMaterialList { 6; 6; 0,1,2,3,4,5;\n"
           "  Material { 0.9;0.2;0.2;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.2;0.9;0.2;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.2;0.2;0.9;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.9;0.9;0.2;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.2;0.9;0.9;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
           "  Material { 0.9;0.2;0.9;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n"
           "}\n";
}

inline bool Near(rm::Vector a, rm::Vector b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

inline ::testing::AssertionResult NearVec(const char* ea, const char* eb, rm::Vector a, rm::Vector b) {
    if (Near(a, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ea << " = (" << a.x << ", " << a.y << ", " << a.z << "), " << eb
                                         << " = (" << b.x << ", " << b.y << ", " << b.z << ")";
}

class AnimTest : public AppTest {
protected:
    std::string box;
    rm::Frame* scene = nullptr;

    void SetUp() override {
        AppTest::SetUp();
        OwnExePath = Write(root / "bin" / "mrvx", "runtime");
        RuntimeSize = FileSize(OwnExePath);
        KeyBarProcedure = nullptr;
        HomeDir = std::string(MRVX_BINARY_DIR) + "/";
        GridFlags = 0;
        // Playback state lives for the whole process; every case starts from rest.
        Recording = 0;
        AnimateCamera = 1;
        Playing = 0;
        PlaybackMode = 0;
        PausedTime = 0;
        BrowseTarget = 0;
        PingPongDirection = 0;
        TickAttached = 0;
        Speed = 0.02f;
        BrowseSpeed = 0.06f;
        AnimateFog = 0;
        FogClosed = 0;
        FogInterpolator.reset();
        SelectedFogKey = -1;
        FogListBusy = 0;
        CurrentView = 1;
        NumberOfKeys = 100;
        SequencePosition = -1;
        ASSERT_EQ(RegisterViewerClass(), 1);
        window = CreateMainWindow(1);
        ASSERT_NE(window, 0u);
        scene = TheRenderContext->scene.get();
        box = Write(root / "box.x", BoxX());
        headless::ClearRecords();
    }
    void TearDown() override {
        FogInterpolator.reset();
        ShutDown();
        for (auto& f : ObjectFrame) f.reset();
        for (auto& f : LightFrame) f.reset();
        PlayMode = 0;
        AppTest::TearDown();
    }

    // A key pressed with the given modifiers, through the accelerator table.
    bool Press(int key, bool shift = false, bool ctrl = false, bool alt = false) {
        ui::SetKeyState(ui::KeyShift, shift);
        ui::SetKeyState(ui::KeyControl, ctrl);
        ui::SetKeyState(ui::KeyAlt, alt);
        ui::Message m{window, ui::MsgKeyDown, uintptr_t(key), 1, 0};
        bool hit = ui::TranslateAccelerator(window, ui::LoadAccelerators("ViewerAccel"), m);
        ui::SetKeyState(ui::KeyShift, false);
        ui::SetKeyState(ui::KeyControl, false);
        ui::SetKeyState(ui::KeyAlt, false);
        Drain();
        return hit;
    }
    // One rendered frame of the program; playback runs inside it.
    void Frame() { ASSERT_EQ(RenderFrame(), 1); }
    // Frames until playback stops (at most limit); the number rendered.
    int FramesUntilStopped(int limit = 2000) {
        int n = 0;
        while (Playing && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }

    // An object from the box file at a scene position, turned by angle (radians) about y.
    int LoadBox(rm::Vector at, float angle = 0) {
        int slot = 0;
        EXPECT_EQ(LoadObject(box, window, TheRenderContext, at, 0, {std::sin(angle), 0, std::cos(angle)}, {0, 1, 0},
                             0, 0, &slot),
                  1);
        return slot;
    }
    // What a click on the object would pick; the next message makes it the selection.
    void Select(rm::Frame* frame) {
        SelectVisual(FirstVisual(frame), frame);
        RefreshSelection();
    }
    void Place(rm::Frame* frame, rm::Vector at, float angle = 0) {
        frame->SetPosition(scene, at.x, at.y, at.z);
        frame->SetOrientation(scene, std::sin(angle), 0, std::cos(angle), 0, 1, 0);
    }
    rm::Vector Pos(rm::Frame* frame) { return frame->GetPosition(scene); }
    rm::Vector Dir(rm::Frame* frame) {
        rm::Vector d, u;
        frame->GetOrientation(scene, d, u);
        return d;
    }
    rm::Vector Up(rm::Frame* frame) {
        rm::Vector d, u;
        frame->GetOrientation(scene, d, u);
        return u;
    }
    rm::Frame* Camera() { return TheRenderContext->camera.get(); }
    // Turns record mode on through its command.
    void StartRecording() {
        if (Recording != 1) Post(40042);
        ASSERT_EQ(Recording, 1);
    }
    size_t Beeps(unsigned frequency) {
        size_t n = 0;
        for (const auto& b : headless::Beeps()) n += b.frequency == frequency;
        return n;
    }
};

}  // namespace anim_test
