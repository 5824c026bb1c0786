// Movie throughput at 800 x 600: "mrvx-tool movie" on the demo scene from start to finished
// file (frames per second of the whole command, rendering included), and the encoder alone
// on a rendered-looking frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/av/av.h"

namespace fs = std::filesystem;

namespace {

fs::path BenchDir() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path dir = fs::path(tmp ? tmp : "/tmp") / "mrvx_bench_movie";
    fs::create_directories(dir);
    return dir;
}

void BM_MovieTool(benchmark::State& state) {
    const int fps = 30, seconds = 4;
    const fs::path tool(MRVX_TOOL);
    const fs::path scene = tool.parent_path() / "demo.scn";
    const fs::path out = BenchDir() / "demo.mp4";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + tool.string() + "' movie '" + scene.string() +
                                "' --mode 800x600x32 --seconds " + std::to_string(seconds) + " --fps " +
                                std::to_string(fps) + " -o '" + out.string() + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("mrvx-tool movie failed");
    state.counters["frames_per_second"] =
        benchmark::Counter(double(fps * seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove(out);
}
BENCHMARK(BM_MovieTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A frame with gradients and hard edges, as a rendered scene has, shifted every frame so
// the encoder cannot skip it.
void BM_MovieEncode(benchmark::State& state) {
    const int width = 800, height = 600, frames = 60;
    std::vector<uint32_t> pixels(size_t(width) * height);
    const fs::path out = BenchDir() / "encode.mp4";
    int64_t encoded = 0;
    for (auto _ : state) {
        std::string error;
        av::Movie* movie = av::OpenMovie(out.string(), out.string(), width, height, 30, av::Pixels::Xrgb8888, error);
        if (!movie) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int n = 0; n < frames; ++n) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[size_t(y) * width + x] =
                        ((x + n * 4) / 40 + y / 40) % 2 ? 0xFFE08020u : uint32_t(0xFF000000u | ((x & 0xFF) << 8) | (y & 0xFF));
            if (!av::AddMovieFrame(movie, reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, error)) break;
        }
        if (!av::FinishMovie(movie, error)) state.SkipWithError(error.c_str());
        encoded += frames;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(encoded), benchmark::Counter::kIsRate);
    fs::remove(out);
}
BENCHMARK(BM_MovieEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
