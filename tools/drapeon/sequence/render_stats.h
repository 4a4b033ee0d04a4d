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
    std::atomic<double> scene{0}, read{0}, render{0}, write{0};
    double total = 0;
};

// Seconds since `start`, added to `sum`; returns now, to start the next step from.
std::chrono::steady_clock::time_point addSeconds(std::atomic<double>& sum,
                                                 std::chrono::steady_clock::time_point start);

// {"frames": N, "device": "cpu", "seconds": {"scene": s, "read": s, "render": s, "write": s, "total": s}}
std::string renderStatsJson(const RenderStats& stats);
// The same as a short table, one figure a line.
std::string renderStatsTable(const RenderStats& stats);

}  // namespace cli
