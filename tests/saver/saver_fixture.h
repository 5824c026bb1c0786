// Package and project tests: a scratch directory with its own config and temp places,
// the empty scene, and helpers to write scenes and packages.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include "app/app.h"
#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "saver/saver.h"
#include "support/scene_graph.h"
#include "support/script_check.h"

namespace fs = std::filesystem;

// Gives each test a fresh scratch directory under /tmp with config, data, tmp, bin and work
// subdirectories. SetUp resets the process, UI and scene globals into that directory. TearDown
// checks the headless script was followed before it resets the UI and deletes the directory.
class SaverTest : public ::testing::Test {
protected:
    fs::path root;
    RenderContext context;
    rm::Ref<rm::Frame> pivot;

    void SetUp() override {
        char pattern[] = "/tmp/mrvx-savertest-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal.
        root = mkdtemp(pattern);
        for (const char* d : {"config", "data", "tmp", "bin", "work"}) fs::create_directories(root / d);
        // The overwrite flag 1 replaces whatever the caller's environment held, so config, data
        // and temp files the code under test writes end up inside root.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        ResetProcessState();
        ui::ResetAll();
        headless::Install();
        RegisterResources();
        BuildTestScene(context, pivot);
        // These are globals that outlive a single test. Each test starts with an empty scene list,
        // both fade flags off, and SequencePosition at -1, the value the sequence tests treat as
        // nothing played yet.
        std::memset(SceneList, 0, sizeof SceneList);
        EndChoice = FadeLast = FadeFirst = 0;
        SequencePosition = -1;
        FirstExtractedFile.clear();
        // The program directory holds the runtime and the helper mesh, as beside mrvx.
        ProgramDir = (root / "bin").string() + "/";
        // Runtime() and RuntimeBytes() read this copy, so package offsets are computed from the
        // real size of the stamped fixture.
        fs::copy_file(MRVX_STAMP_FIXTURE, root / "bin" / "mrvx");
        Write(root / "bin" / "pixel3.x", "xof 0303txt 0032\n");
        // Made after TMPDIR is pointed at root/tmp.
        TempDir = sys::MakePrivateTempDir();
    }
    void TearDown() override {
        // Runs before ui::ResetAll, which would clear the queued script this check inspects.
        ExpectScriptFollowed();
        CleanTempDir();
        ReleaseTestScene();
        ui::ResetAll();
        fs::remove_all(root);
    }

    std::string Write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of the full expression, so the
        // file is complete once the path is returned. trunc drops any earlier content.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        return p.string();
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Binary mode keeps bytes untranslated. A missing file yields an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Runtime() const { return (root / "bin" / "mrvx").string(); }
    uint32_t RuntimeBytes() const { return uint32_t(fs::file_size(root / "bin" / "mrvx")); }

    // Saves the live tables as a scene file (after clearing them), with the names given.
    struct SceneNames {
        // Defaults, so that a test names only the lists it fills.
        std::vector<std::string> objects{}, textures{}, alpha_textures{}, plugins{};
        std::string music{};
    };
    // Object, texture and alpha tables are filled from slot 1 and plugins from slot 0. ResetScene
    // runs before so the saved file holds only the given names, and after so the test continues
    // with empty tables.
    std::string SaveSceneWith(const fs::path& p, const SceneNames& n) {
        ResetScene();
        for (size_t i = 0; i < n.objects.size(); ++i) std::strcpy(ObjectFileName[i + 1], n.objects[i].c_str());
        for (size_t i = 0; i < n.textures.size(); ++i) std::strcpy(ObjectTextureName[i + 1], n.textures[i].c_str());
        for (size_t i = 0; i < n.alpha_textures.size(); ++i)
            std::strcpy(ObjectAlphaTextureName[i + 1], n.alpha_textures[i].c_str());
        for (size_t i = 0; i < n.plugins.size(); ++i) std::strcpy(PluginTable.PluginName[i], n.plugins[i].c_str());
        std::strcpy(MusicFileName, n.music.c_str());
        fs::create_directories(p.parent_path());
        SaveScene(&context, p.string());
        ResetScene();
        return p.string();
    }
    void SetScenes(const std::vector<std::string>& scenes) {
        // AddSceneEntry returns -1 once the list is full, so names past SCENE_LIST_ENTRIES are
        // dropped without notice.
        std::memset(SceneList, 0, sizeof SceneList);
        for (const std::string& s : scenes) AddSceneEntry(s);
    }
    // Builds a package from SceneList with the runtime beside the program.
    std::string Build(const std::string& info, const fs::path& out) {
        CollectPackageFiles(info);
        std::string error;
        // A failed assembly records the error text as a test failure but still returns the output
        // path.
        EXPECT_TRUE(AssemblePackage(out.string(), Runtime(), RuntimeBytes(), error)) << error;
        return out.string();
    }
    // The package's file table as "name" -> body.
    std::map<std::string, std::string> Files(const std::string& package) {
        std::map<std::string, std::string> files;
        int fd = open(package.c_str(), O_RDONLY);
        PackageIndex index;
        std::string error;
        // The index is read past the runtime's bytes. Each body is then fetched with pread at its
        // recorded offset, and a repeated name keeps the last body.
        EXPECT_TRUE(ReadPackageIndex(fd, RuntimeBytes(), index, error)) << error;
        for (const PackageFile& f : index.files) {
            std::string body(f.size, '\0');
            EXPECT_EQ(pread(fd, body.data(), f.size, off_t(f.offset)), ssize_t(f.size));
            files[f.name] = body;
        }
        close(fd);
        return files;
    }
    std::vector<std::string> Names(const std::string& package) {
        int fd = open(package.c_str(), O_RDONLY);
        PackageIndex index;
        std::string error;
        EXPECT_TRUE(ReadPackageIndex(fd, RuntimeBytes(), index, error)) << error;
        close(fd);
        std::vector<std::string> names;
        for (const PackageFile& f : index.files) names.push_back(f.name);
        return names;
    }
    static std::vector<std::string> DirectoryListing(const fs::path& dir) {
        std::vector<std::string> names;
        // Directories are listed as well as files. Sorting makes comparisons independent of
        // iteration order.
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().lexically_relative(dir).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
