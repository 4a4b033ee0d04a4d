// Render progress on stderr: frames done of total, frames per second, time left. On a terminal one
// line is rewritten in place; otherwise (logs, pipes) each update is a plain line. Thread-safe.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

class ProgressMeter {
  public:
    // `stream` null silences it (--quiet). `isTerminal` chooses the updating line.
    ProgressMeter(std::FILE* stream, bool isTerminal, int totalFrames, std::string label);

    void frameDone();
    // Ends the updating line (a final newline on a terminal).
    void finish();

    // The text of one update, for a given count and elapsed time (seconds).
    static std::string formatLine(const std::string& label, int done, int total, double elapsedSeconds);

  private:
    std::FILE* stream_;
    bool terminal_;
    int total_;
    int done_ = 0;
    std::string label_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    bool lineOpen_ = false;
};

}  // namespace cli
