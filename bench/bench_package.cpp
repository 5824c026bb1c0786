// Package throughput: "mrvx-tool package" and "mrvx-tool extract" of a 200 MB project
// against copying the same files, in the same run on the same disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "support/scene_graph.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTextures = 20;
constexpr size_t kTextureBytes = 10u << 20;

struct Project {
    fs::path dir, scene, info;
    std::vector<fs::path> files;   // everything the package carries but the fixed helpers
    int64_t bytes = 0;
};

void WriteFile(const fs::path& p, size_t size, char fill) {
    std::ofstream out(p, std::ios::binary);
    std::string block(1 << 20, fill);
    for (size_t done = 0; done < size; done += block.size()) out.write(block.data(), std::streamsize(std::min(block.size(), size - done)));
}

// A scene whose objects wear 20 textures of 10 MB each, and an information file.
Project MakeProject() {
    Project p;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/mrvx-bench-package-XXXXXX";
    p.dir = mkdtemp(pattern.data());
    fs::create_directories(p.dir / "proj");
    headless::Install();
    RegisterResources();
    RenderContext context;
    rm::Ref<rm::Frame> pivot;
    BuildTestScene(context, pivot);
    for (int i = 0; i < kTextures; ++i) {
        fs::path t = p.dir / "proj" / ("texture" + std::to_string(i) + ".bmp");
        WriteFile(t, kTextureBytes, char('a' + i));
        std::strcpy(ObjectTextureName[i + 1], t.c_str());
        p.files.push_back(t);
    }
    p.scene = p.dir / "proj" / "big.scn";
    SaveScene(&context, p.scene.string());
    ReleaseTestScene();
    p.info = p.dir / "about.txt";
    WriteFile(p.info, 1000, 'i');
    p.files.push_back(p.scene);
    p.files.push_back(p.info);
    for (const fs::path& f : p.files) p.bytes += int64_t(fs::file_size(f));
    return p;
}

const Project& TheProject() {
    static const Project p = MakeProject();
    static const bool cleanup = [] {
        std::atexit([] { fs::remove_all(TheProject().dir); });
        return true;
    }();
    (void)cleanup;
    return p;
}

bool Run(const std::vector<std::string>& argv) {
    pid_t pid = sys::StartProcess(argv);
    int code = -1;
    return pid > 0 && sys::WaitProcess(pid, 600000, &code) && code == 0;
}

void CopyProjectFiles(const Project& p, const fs::path& to, fs::copy_options how) {
    for (const fs::path& f : p.files) fs::copy_file(f, to / f.filename(), how);
}

// The copy removes its previous copy and writes new files; the package run below does the
// same, so both pay for the same removal and neither replaces a file.
void BM_CopyProjectFiles(benchmark::State& state) {
    const Project& p = TheProject();
    const fs::path to = p.dir / "copy";
    for (auto _ : state) {
        fs::remove_all(to);
        fs::create_directories(to);
        CopyProjectFiles(p, to, fs::copy_options::none);
    }
    fs::remove_all(to);
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_ToolPackage(benchmark::State& state) {
    const Project& p = TheProject();
    const std::string out = (p.dir / "big.scr").string();
    for (auto _ : state) {
        fs::remove(out);
        if (!Run({MRVX_TOOL, "package", p.scene.string(), "--info", p.info.string(), "-o", out}))
            state.SkipWithError("mrvx-tool package failed");
    }
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

// Replacing existing files: the copy truncates and rewrites its previous copies, the
// package run renames a new package over the previous one. On ext4 both make the kernel
// start writing the new data out at once, so an interrupted replace cannot leave an
// empty file where the old one was.
void BM_CopyOverProjectFiles(benchmark::State& state) {
    const Project& p = TheProject();
    const fs::path to = p.dir / "copy-over";
    fs::create_directories(to);
    CopyProjectFiles(p, to, fs::copy_options::none);
    for (auto _ : state) CopyProjectFiles(p, to, fs::copy_options::overwrite_existing);
    fs::remove_all(to);
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_ToolPackageOverPackage(benchmark::State& state) {
    const Project& p = TheProject();
    const std::string out = (p.dir / "big-over.scr").string();
    for (auto _ : state) {
        if (!Run({MRVX_TOOL, "package", p.scene.string(), "--info", p.info.string(), "-o", out}))
            state.SkipWithError("mrvx-tool package failed");
    }
    fs::remove(out);
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_ToolExtract(benchmark::State& state) {
    const Project& p = TheProject();
    const std::string package = (p.dir / "big.scr").string();
    if (!fs::exists(package) && !Run({MRVX_TOOL, "package", p.scene.string(), "--info", p.info.string(), "-o", package}))
        state.SkipWithError("mrvx-tool package failed");
    const fs::path to = p.dir / "extracted";
    for (auto _ : state) {
        fs::remove_all(to);
        if (!Run({MRVX_TOOL, "extract", package, to.string()})) state.SkipWithError("mrvx-tool extract failed");
    }
    fs::remove_all(to);
    state.SetBytesProcessed(state.iterations() * p.bytes);
}

}  // namespace

BENCHMARK(BM_CopyProjectFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyOverProjectFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolPackageOverPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
