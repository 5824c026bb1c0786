// Scene files: loading a scene of 99 objects against reading its 99 X files alone, and
// the zero-run codec against memcpy of the same 1.5 MB body, each pair in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "render/render.h"
#include "resources/resources.h"
#include "scene/scene.h"

namespace {

// A sphere of 288 faces (ring by ring), the size of a small model a user places.
std::string SphereX() {
    // Builds an X text file holding one mesh and one material.
    std::string verts, faces;
    const int rings = 12, segments = 24;
    int nv = 0, nf = 0;
    // 13 rings of 24 points give 312 vertices, with the pole points repeated 24 times each. Faces
    // are the 12 x 24 = 288 quads between rings.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 3.14159 * r / rings, b = 6.28318 * s / segments;
            verts += std::to_string(std::sin(a) * std::cos(b)) + ";" + std::to_string(std::cos(a)) + ";" +
                     std::to_string(std::sin(a) * std::sin(b)) + ";,\n";
            ++nv;
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // j wraps to 0 at the seam so each ring closes. The quad i, j, j + 24, i + 24 joins
            // ring r to ring r + 1; for example, r = 0 and s = 23 give 23, 0, 24, 47.
            const int i = r * segments + s, j = r * segments + (s + 1) % segments;
            faces += "4;" + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(j + segments) + "," +
                     std::to_string(i + segments) + ";,\n";
            ++nf;
        }
    // Each list entry ends with ",\n", and the last entry's ",\n" is turned into ";\n" to end the
    // list, so "...;,\n" becomes "...;;\n".
    verts.replace(verts.size() - 2, 2, ";\n");
    faces.replace(faces.size() - 2, 2, ";\n");
    return "xof 0302txt 0032\nMaterial m { 0.8;0.6;0.2;1.0;; 10.0; 0.3;0.3;0.3;; 0;0;0;; }\nMesh ball {\n" +
           std::to_string(nv) + ";\n" + verts + std::to_string(nf) + ";\n" + faces +
           "MeshMaterialList { 1; 1; 0;; {m} }\n}\n";
}

struct Fixture {
    std::string dir;
    std::string scene;
    std::vector<std::string> objects;
    std::vector<uint8_t> body;   // the scene's body as a save builds it
};

// The program without a display, an editor scene of 99 objects, saved once.
const Fixture& SceneFixture() {
    // Built on first use and then shared by every benchmark here. If the window cannot be made,
    // the fixture comes back with no objects, no scene and an empty body.
    static Fixture f = [] {
        Fixture f;
        headless::Install();
        RegisterResources();
        char pattern[] = "/tmp/mrvx-bench-scene-XXXXXX";
        f.dir = std::string(mkdtemp(pattern)) + "/";
        OwnExePath = sys::OwnExecutablePath();
        ProgramDir = HomeDir = sys::SplitPath(OwnExePath).dir;
        TempDir = sys::MakePrivateTempDir();
        RuntimeSize = sys::kNoFileSize;
        PlayMode = 1;
        if (!RegisterViewerClass() || !CreateMainWindow(0)) return f;
        const std::string mesh = SphereX();
        // Each slot from 1 to MAX_OBJECTS gets its own copy of the same sphere, on a grid ten wide
        // and three units apart at depth 40: slot 1 at (3, 0, 40) and slot 99 at (27, 27, 40).
        for (int s = 1; s <= MAX_OBJECTS; ++s) {
            const std::string path = f.dir + "ball" + std::to_string(s) + ".x";
            sys::WriteFileAtomic(path, reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size());
            f.objects.push_back(path);
            int got = 0;
            LoadObject(path, MainWindow, TheRenderContext, {float(s % 10) * 3, float(s / 10) * 3, 40}, 1.0,
                       {0, 0, 1}, {0, 1, 0}, 0, s, &got);
        }
        f.scene = f.dir + "many.scn";
        SaveScene(TheRenderContext, f.scene);
        SceneRecords records;
        CollectSceneRecords(TheRenderContext, records);
        // The body is built from the loaded scene the way a save builds it, without a file, and is
        // used as input for the codec benchmarks.
        f.body = BuildSceneBody(records);
        return f;
    }();
    return f;
}

void BM_LoadScene99Objects(benchmark::State& state) {
    const Fixture& f = SceneFixture();
    if (!TheRenderContext) return state.SkipWithError("no program");
    for (auto _ : state) {
        // Each iteration loads the same saved file again. The last slot being in use shows that
        // the load went through to the end.
        LoadScene(TheRenderContext, f.scene);
        if (!ObjectSlotInUse(MAX_OBJECTS)) return state.SkipWithError("the scene did not load");
    }
}
BENCHMARK(BM_LoadScene99Objects)->Unit(benchmark::kMillisecond);

// The same 99 files read into meshes by the X reader, nothing else.
void BM_Read99XFiles(benchmark::State& state) {
    const Fixture& f = SceneFixture();
    for (auto _ : state)
        for (const std::string& path : f.objects) {
            rm::Ref<rm::MeshBuilder> mb = rm::CreateMeshBuilder();
            // Each file gets a fresh mesh builder, so only the reading of X text is timed and
            // nothing is added to a scene.
            if (mb->Load(path, LoadTextureCallback, nullptr) != rm::Ok) return state.SkipWithError("X file unread");
            benchmark::DoNotOptimize(mb.get());
        }
}
BENCHMARK(BM_Read99XFiles)->Unit(benchmark::kMillisecond);

void BM_BodyMemcpy(benchmark::State& state) {
    const std::vector<uint8_t>& body = SceneFixture().body;
    std::vector<uint8_t> copy(body.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), body.data(), body.size());
        // Makes the copy's writes count as used so the loop keeps doing them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
}
BENCHMARK(BM_BodyMemcpy);

void BM_BodyCompress(benchmark::State& state) {
    const std::vector<uint8_t>& body = SceneFixture().body;
    // The compressed vector is built and freed inside each iteration, so its allocation is part of
    // the time.
    for (auto _ : state) benchmark::DoNotOptimize(CompressZeroRuns(body.data(), body.size()).data());
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
}
BENCHMARK(BM_BodyCompress);

void BM_BodyExpand(benchmark::State& state) {
    const std::vector<uint8_t>& body = SceneFixture().body;
    // Compressed once outside the loop, so only the expansion is timed. out is reused across
    // iterations, and the bytes counted are the expanded size, which makes the rate comparable
    // with BM_BodyMemcpy.
    const std::vector<uint8_t> stream = CompressZeroRuns(body.data(), body.size());
    std::vector<uint8_t> out;
    std::string error;
    for (auto _ : state) {
        if (!ExpandZeroRuns(stream.data(), stream.size(), out, error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
}
BENCHMARK(BM_BodyExpand);

}  // namespace
