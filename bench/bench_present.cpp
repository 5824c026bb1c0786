// Showing a frame: the primary surface turned into the screen texture, scaled into the
// window and swapped. Runs on SDL's offscreen driver when there is no display.
//
// The CPU column is the whole process's CPU time per frame (MeasureProcessCPUTime), so
// it includes the worker threads of a software GL driver, which wall time would hide.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

#include "platform/display/display.h"
#include "platform/frontend/desktop/desktop.h"
#include "platform/ui/ui.h"

namespace {

dd::SurfaceRef Primary(int bits) {
    dd::SetDisplayMode(1024, 768, bits);
    dd::SurfaceRef front, back;
    dd::CreatePrimary(front, back);
    for (size_t i = 0; i < front->pixels.size(); ++i) front->pixels[i] = uint8_t(i * 7);
    return front;
}

void BM_ConvertToBgra(benchmark::State& state) {
    dd::SurfaceRef p = Primary(int(state.range(0)));
    std::vector<uint8_t> bgra;
    for (auto _ : state) {
        desktop::ConvertToBgra(*p, bgra);
        benchmark::DoNotOptimize(bgra.data());
    }
}
BENCHMARK(BM_ConvertToBgra)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// range(0): bits per pixel; range(1): 1 when every frame brings a new picture (a
// running scene), 0 when the picture stays (an idle editor redrawing its menus).
void BM_PresentFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dd::SurfaceRef p = Primary(int(state.range(0)));
    bool new_picture = state.range(1) != 0;
    desktop::Install(true);
    desktop::PresentNow();
    if (desktop::Failed()) {
        state.SkipWithError(desktop::FailureText().c_str());
        return;
    }
    for (auto _ : state) {
        p->ready_to_present = new_picture;
        desktop::PresentNow();
    }
    desktop::Shutdown();
}
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"bits", "new"})
    ->ArgsProduct({{16, 24, 32}, {1}})
    ->Args({32, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
