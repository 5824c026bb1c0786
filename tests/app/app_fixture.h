// Every application test starts from a clean process state in its own directories.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "app/app.h"
#include "platform/display/display.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "platform/ui/ui.h"
#include "resources/resources.h"
#include "support/script_check.h"

class AppTest : public ::testing::Test {
protected:
    std::filesystem::path root;
    ui::Window window = 0;   // the main window, for tests that make one

    void SetUp() override {
        char pattern[] = "/tmp/mrvx-apptest-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* d : {"config", "data", "tmp", "bin"}) std::filesystem::create_directories(root / d);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("PATH", "/usr/bin:/bin", 1);
        ResetProcessState();
        ui::ResetAll();
        headless::Install();
        dd::ClearRefusedModes();
        RegisterResources();
        sys::ConfigDir();
    }
    void TearDown() override {
        ExpectScriptFollowed();
        ui::ResetAll();
        std::filesystem::remove_all(root);
    }

    std::string Write(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // A command as the menu delivers it: posted, then taken from the queue by the loop.
    void Post(uint32_t command) {
        ui::PostMessage(window, ui::MsgCommand, ui::MakeWParam(command, 0), 0);
        Drain();
    }
    void Drain() {
        ui::Message m;
        while (ui::PeekMessage(m, true) && m.kind != ui::MsgQuit) ui::DispatchMessage(m);
    }
    std::string Config(const char* name) { return (root / "config" / "mrvx" / name).string(); }
};
