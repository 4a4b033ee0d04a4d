/*
 * Parses job-array parts written "I/N" and maps a part to a contiguous slice of frame positions by
 * integer proportion, so any set of parts 0 to N-1 covers the frames exactly once.
 */
#include "drapeon/sequence/frame_chunk.h"

#include "drapeon/cli_error.h"
#include "drapeon/option_parser.h"

namespace cli {

// More parts than any range can have frames would only make empty tasks.
constexpr long long kMaxChunks = 1'000'000;

FrameChunk parseFrameChunk(const std::string& option, const std::string& text) {
    const size_t slash = text.find('/');
    // Exactly one slash is allowed; "1/2/3" is refused.
    if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos)
        throw UsageError(option + ": \"" + text + "\" is not I/N (e.g. 0/4 for the first of four parts)");
    FrameChunk chunk;
    chunk.count = readInt(option, text.substr(slash + 1), 1, kMaxChunks);
    chunk.index = readInt(option, text.substr(0, slash), 0, kMaxChunks);
    // The bounds readInt applies cannot relate the two values, so this check keeps index below
    // count.
    if (chunk.index >= chunk.count)
        throw UsageError(option + ": part " + std::to_string(chunk.index) + " of " +
                         std::to_string(chunk.count) + " does not exist (parts are numbered 0 to " +
                         std::to_string(chunk.count - 1) + ")");
    return chunk;
}

std::pair<size_t, size_t> chunkBounds(size_t total, FrameChunk chunk) {
    // 64-bit products: total and count are each at most a million.
    const auto edge = [&](long long i) {
        // Each edge is floor(total × i / count). For example, 10 frames in 4 parts give edges 0,
        // 2, 5, 7, 10, so the parts hold 2, 3, 2 and 3 frames.
        return static_cast<size_t>(static_cast<unsigned long long>(total) *
                                   static_cast<unsigned long long>(i) /
                                   static_cast<unsigned long long>(chunk.count));
    };
    return {edge(chunk.index), edge(chunk.index + 1LL)};
}

}  // namespace cli
