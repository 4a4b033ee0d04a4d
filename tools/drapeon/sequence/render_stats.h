// Where a render's time went: the figures --stats prints and --stats-json writes.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace cli {

// Seconds, each a sum over frames (frames render several at once, so the sums may exceed the wall
// time), except `total`, the wall time of the whole run. Adding is safe from several threads.
struct RenderStats {
    std::atomic<int> frames{0};
    std::string device;  // "gpu" or "cpu", as asked for
    // Frames by the device that drew them, as the effect reports each frame to the host (a GPU
    // frame falls back to the CPU on its own); frames it says nothing about count as neither.
    std::atomic<int> gpuFrames{0}, cpuFrames{0};
    std::atomic<double> scene{0}, read{0}, render{0}, write{0};
    double total = 0;
};

// Seconds since `start`, added to `sum`; returns now, to start the next step from.
std::chrono::steady_clock::time_point addSeconds(std::atomic<double>& sum,
                                                 std::chrono::steady_clock::time_point start);

// {"frames": N, "device": "cpu", "rendered_on": {"gpu": n, "cpu": n},
//  "seconds": {"scene": s, "read": s, "render": s, "write": s, "total": s}} on one line
std::string renderStatsJson(const RenderStats& stats);
// "5 on the GPU, 1 on the CPU"; empty when no frame was reported.
std::string renderDeviceSummary(const RenderStats& stats);
// The same as a short table, one figure a line.
std::string renderStatsTable(const RenderStats& stats);

}  // namespace cli
