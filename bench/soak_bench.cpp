// Soak: 10,000 small frames through the simulated host and the loaded effect library, cycling through
// unwrap, rewrap and wireframe at 8, 16 and 32 bits. Resident memory must stay flat: the counters
// give it after the first frame, after the last, and at its peak (MB). Slow by design; run it alone:
//   build/bench/drapeon_bench --benchmark_filter=Soak
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "params/controls.h"
#include "support/effect_composition.h"

namespace {

using testing_support::EffectComposition;

// Resident set size in MB, from /proc/self/statm.
double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_SoakSmallFramesAllModesAndDepths(benchmark::State& state) {
    constexpr int kFrames = 10000;
    for (auto _ : state) {
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        shot.setRewrapSource(shot.texture);
        hostsim::FrameRequest request;
        request.downsampleX = request.downsampleY = PF_RationalScale{1, 8};  // 80 x 45 pixels
        double first = 0, last = 0, peak = 0;
        int failures = 0;
        for (int i = 0; i < kFrames; ++i) {
            const int look = i % 3, depth = (i / 3) % 3;
            shot.setMode(look == 1 ? MODE_REWRAP : MODE_UNWRAP);
            shot.setStyle(look == 2 ? STYLE_WIREFRAME : STYLE_PROJECTION);
            shot.host->setBitDepth(depth == 0 ? 8 : depth == 1 ? 16 : 32);
            request.frame = i % 97;
            const hostsim::FrameResult frame = shot.render(request);
            if (frame.renderResult != 0 || !frame.rendered) ++failures;
            if (i % 50 == 0 || i == kFrames - 1) {
                const double rss = residentMB();
                if (i == 0) first = rss;
                last = rss;
                peak = std::max(peak, rss);
            }
        }
        if (failures != 0) state.SkipWithError("some frames failed");
        state.counters["rss_first_MB"] = first;
        state.counters["rss_last_MB"] = last;
        state.counters["rss_peak_MB"] = peak;
        state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_SoakSmallFramesAllModesAndDepths)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
