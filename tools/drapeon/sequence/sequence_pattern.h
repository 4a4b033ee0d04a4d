// Image sequences named with a frame-number placeholder: "plate.%04d.exr" or "plate.####.exr".
// A name without a placeholder is a single image.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct SequencePattern {
    std::string text;    // as the user wrote it
    std::string prefix;  // everything before the placeholder
    std::string suffix;  // everything after it
    int padding = 0;     // minimum number of digits (0: as many as needed)
    bool isSequence = false;
};

// Accepts one "%d" / "%0Nd" or one run of '#' (N '#' = N digits) in the file name; "%%" is a
// literal '%'. Throws UsageError for a second placeholder, any other '%' directive or a placeholder
// in a folder name.
SequencePattern parseSequencePattern(const std::string& text);

// The file name of frame `frame` (negative frames get a leading '-' before the padded digits).
std::string framePath(const SequencePattern& pattern, int frame);

// The frame numbers of the files on disk that match the pattern, sorted. A single image gives no
// numbers. Reads only the pattern's folder; throws CliError when that folder cannot be read.
std::vector<int> findFramesOnDisk(const SequencePattern& pattern);

// A single image named as one frame of a sequence: "shot/plate.0004.png" is frame 4 of
// "shot/plate.####.png" ("_" before the digits works too; the digits' count is the padding).
struct NumberedImage {
    SequencePattern sequence;
    int frame = 0;
};
std::optional<NumberedImage> numberedImage(const SequencePattern& single);

// The frame number a file name stands for under the pattern, if it matches.
std::optional<int> matchFrame(const SequencePattern& pattern, const std::string& fileName);

}  // namespace cli
