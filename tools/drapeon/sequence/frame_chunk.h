// One part of a shot's frames, as a job-array task renders it: part I of N nearly equal parts.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace cli {

struct FrameChunk {
    int index = 0;  // 0 <= index < count
    int count = 1;
};

// Reads "I/N" (0 <= I < N). Throws UsageError naming `option` and the text.
FrameChunk parseFrameChunk(const std::string& option, const std::string& text);

// The positions [first, last) of the chunk's frames among `total` frames. Consecutive chunks are
// contiguous, cover every frame once, and differ in size by at most one.
std::pair<size_t, size_t> chunkBounds(size_t total, FrameChunk chunk);

}  // namespace cli
