// Frame ranges as artists write them: "7", "1-100", "1-100x2", and lists of those: "1-10,20,30-40x5".
#pragma once

#include <string>
#include <vector>

namespace cli {

// A range never lists more frames than this, so a typo cannot ask for billions of frames.
inline constexpr long long kMaxFramesInRange = 1'000'000;

// The frames in the order written, duplicates removed (first occurrence kept).
// Throws UsageError naming the text when it is malformed, reversed, has a step below 1 or is too long.
std::vector<int> parseFrameRange(const std::string& text);

// "1-3, 7" style summary of a sorted list of frame numbers, for messages.
std::string describeFrames(const std::vector<int>& sortedFrames, size_t maxParts = 8);

}  // namespace cli
