// Runs one job per frame on up to N threads at once, as a threaded host renders several frames at
// the same time. The first failure stops the start of further frames; frames already running finish.
#pragma once

#include <functional>

namespace cli {

// Calls job(i) for i in [0, count) on min(threads, count) threads. Rethrows the first exception
// (by job order among those that failed) after every started job has returned.
void runFrames(int count, int threads, const std::function<void(int index)>& job);

}  // namespace cli
