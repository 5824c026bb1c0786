// Showing a frame: the primary surface turned into the screen texture, scaled into the
// window and swapped. Runs on SDL's offscreen driver when there is no display.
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

void BM_ConvertToRgba(benchmark::State& state) {
    dd::SurfaceRef p = Primary(int(state.range(0)));
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        desktop::ConvertToRgba(*p, rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ConvertToRgba)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_PresentFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dd::SurfaceRef p = Primary(16);
    desktop::Install(true);
    desktop::PresentNow();
    if (desktop::Failed()) {
        state.SkipWithError(desktop::FailureText().c_str());
        return;
    }
    for (auto _ : state) {
        p->ready_to_present = true;   // a new picture every time
        desktop::PresentNow();
    }
    desktop::Shutdown();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
