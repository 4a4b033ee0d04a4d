/*
 * Turns a RenderStats into text. addSeconds adds step times into its atomic sums while frames
 * render, and the formatters read those sums once the run is done. renderStatsJson writes them as
 * one JSON line. renderStatsTable writes a table whose per-frame column divides each sum by the
 * frame count. It names the devices through renderDeviceSummary, and falls back to the requested
 * device when no frame reported one.
 */
#include "drapeon/sequence/render_stats.h"

#include <cstdio>

namespace cli {

std::chrono::steady_clock::time_point addSeconds(std::atomic<double>& sum,
                                                 std::chrono::steady_clock::time_point start) {
    const auto now = std::chrono::steady_clock::now();
    // The += on an std::atomic<double> is an atomic read-modify-write, so threads timing different
    // frames can add to one sum at the same time.
    sum += std::chrono::duration<double>(now - start).count();
    // Returning now lets a caller chain steps, as in t = addSeconds(s.read, t); t =
    // addSeconds(s.render, t); so each step starts where the last one ended.
    return now;
}

std::string renderStatsJson(const RenderStats& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %d, \"device\": \"%s\", \"rendered_on\": {\"gpu\": %d, \"cpu\": %d}, "
                  "\"seconds\": {\"scene\": %.6f, \"read\": %.6f, \"render\": %.6f, \"write\": %.6f, "
                  "\"total\": %.6f}}\n",
                  s.frames.load(), s.device.c_str(), s.gpuFrames.load(), s.cpuFrames.load(), s.scene.load(),
                  s.read.load(), s.render.load(), s.write.load(), s.total);
    return text;
}

std::string renderDeviceSummary(const RenderStats& s) {
    const int gpu = s.gpuFrames.load(), cpu = s.cpuFrames.load();
    // The empty result is renderStatsTable's cue to name the requested s.device instead.
    if (gpu == 0 && cpu == 0) return {};
    if (cpu == 0) return std::to_string(gpu) + " on the GPU";
    if (gpu == 0) return std::to_string(cpu) + " on the CPU";
    return std::to_string(gpu) + " on the GPU, " + std::to_string(cpu) + " on the CPU";
}

std::string renderStatsTable(const RenderStats& s) {
    const int frames = s.frames.load();
    // With no frames the per-frame column shows 0 rather than dividing by zero; with 4 frames and
    // 2.0 s of render, render per frame is 0.5.
    const double perFrame = frames > 0 ? 1.0 / frames : 0.0;
    const std::string devices = renderDeviceSummary(s);
    // Gives for example "drapeon render: 6 frames: 5 on the GPU, 1 on the CPU", or with no device
    // reports "drapeon render: 1 frame on the gpu".
    const std::string where = devices.empty() ? " on the " + s.device : ": " + devices;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "drapeon render: %d frame%s%s\n"
                  "  step        seconds   per frame\n"
                  "  scene    %10.3f  %10.3f\n"
                  "  read     %10.3f  %10.3f\n"
                  "  render   %10.3f  %10.3f\n"
                  "  write    %10.3f  %10.3f\n"
                  "  total    %10.3f  %10.3f   (wall time)\n",
                  frames, frames == 1 ? "" : "s", where.c_str(), s.scene.load(), s.scene.load() * perFrame,
                  s.read.load(), s.read.load() * perFrame, s.render.load(), s.render.load() * perFrame,
                  s.write.load(), s.write.load() * perFrame, s.total, s.total * perFrame);
    return text;
}

}  // namespace cli
