/*
 * Counts finished frames under a mutex and prints a progress line for each one, rewriting one line
 * in place on a terminal and appending lines otherwise. finish ends an open in-place line with a
 * newline so later output starts on its own line.
 */
#include "drapeon/sequence/progress_meter.h"

#include <cmath>

namespace cli {

ProgressMeter::ProgressMeter(std::FILE* stream, bool isTerminal, int totalFrames, std::string label)
    : stream_(stream),
      terminal_(isTerminal),
      total_(totalFrames),
      label_(std::move(label)),
      start_(std::chrono::steady_clock::now()) {}

std::string ProgressMeter::formatLine(const std::string& label, int done, int total, double elapsed) {
    char buf[256];
    // Speed averages over all frames since construction, and the time left is the remaining frames
    // at that rate: 40 of 100 done in 20 s is 2 fps and 30 s, shown "0m30s".
    const double fps = elapsed > 0 ? done / elapsed : 0.0;
    std::string left = "--";
    if (done > 0 && fps > 0) {
        const long long secs = std::llround((total - done) / fps);
        char t[64];
        if (secs >= 3600)
            std::snprintf(t, sizeof t, "%lldh%02lldm", secs / 3600, (secs / 60) % 60);
        else
            std::snprintf(t, sizeof t, "%lldm%02llds", secs / 60, secs % 60);
        left = t;
    }
    std::snprintf(buf, sizeof buf, "%s: %d/%d frames, %.2f fps, %s left", label.c_str(), done, total, fps,
                  left.c_str());
    return buf;
}

void ProgressMeter::frameDone() {
    std::lock_guard lock(mutex_);
    ++done_;
    if (!stream_) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string line = formatLine(label_, done_, total_, elapsed);
    if (terminal_) {
        // The escape clears whatever a longer earlier line left to the right of the cursor.
        std::fprintf(stream_, "\r%s\x1b[K", line.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(stream_, "%s\n", line.c_str());
    }
    std::fflush(stream_);
}

void ProgressMeter::finish() {
    std::lock_guard lock(mutex_);
    if (stream_ && lineOpen_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
    }
    lineOpen_ = false;
}

}  // namespace cli
