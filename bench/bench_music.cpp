// What one playing module costs: the program plays a scene's module for ten seconds through
// sound32.dll, its one-second timer feeding the library, while SDL's disk driver takes
// the sound at the real rate into /dev/null. Reported as CPU time of the whole process
// (program thread and audio thread) per second played, in percent of one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../tests/media/music_fixture.h"
#include "app/helpers.h"
#include "app/process.h"
#include "app/settings.h"
#include "media/media.h"
#include "platform/frontend/headless/headless.h"
#include "platform/sys/sys.h"
#include "resources/resources.h"
#include "scene/scene.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_PlayingModuleCpu(benchmark::State& state) {
    char pattern[] = "/tmp/mrvx-bench-music-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern)) + "/";
    music_test::WriteXm(dir + "tune.xm", 128, 8, 128, 8);   // 15 s, eight channels sounding
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    ProgramDir = sys::SplitPath(sys::OwnExecutablePath()).dir;
    TempDir = dir;
    ui::ResetAll();
    headless::Install();
    RegisterResources();
    EditorSettings.SoundOn = 1;
    MusicSettings.Stereo = 1;
    LoadSoundLibrary();
    if (!SoundLibraryLoaded) {
        state.SkipWithError("sound32.dll not beside the benchmark");
        return;
    }
    const double seconds = double(state.range(0));
    double percent = 0;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const uint32_t wall0 = sys::Milliseconds();
        PlayMusic(dir + "tune.xm");
        while (uint32_t(sys::Milliseconds() - wall0) < seconds * 1000) {
            ui::Message m;
            while (ui::PeekMessage(m)) ui::DispatchMessage(m);
            sys::SleepMilliseconds(20);
        }
        const bool still_playing = MusicPlaying == 1;
        StopMusic();
        const double wall = (sys::Milliseconds() - wall0) / 1000.0;
        percent = 100.0 * (CpuSeconds() - cpu0) / wall;
        state.SetIterationTime(wall);
        if (!still_playing) state.SkipWithError("the module ended before the measurement did");
    }
    state.counters["cpu_percent_of_one_core"] = percent;
    UnloadSoundLibrary();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayingModuleCpu)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
