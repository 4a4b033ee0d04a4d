/*
 * Parses comma-separated frame ranges into frame numbers and formats sorted frames back into short
 * run summaries. parseFrameRange strips spaces and tabs, splits on commas and hands each part to
 * parsePart, which shares with it the output list, a set of frames already emitted and a running
 * count of listed frames that caps the whole text at kMaxFramesInRange.
 */
#include "drapeon/sequence/frame_range.h"

#include <charconv>
#include <set>

#include "drapeon/cli_error.h"

namespace cli {
namespace {

// Parses an optionally signed integer filling [begin, end) completely.
bool parseInt(const char* begin, const char* end, long long& value) {
    if (begin == end) return false;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The bound keeps each frame within int, so the casts in parsePart keep their value.
    return ec == std::errc() && ptr == end && value >= -1'000'000'000 && value <= 1'000'000'000;
}

// "A", "A-B" or "A-B xS"; A and B may be negative ("-5--1"), so the dash between them is the first
// dash after the first character.
void parsePart(const std::string& whole, const std::string& part, std::vector<int>& out, std::set<int>& seen,
               long long& total) {
    auto bad = [&](const std::string& why) {
        return UsageError("bad frame range \"" + whole + "\": " + why + " (write e.g. 7, 1-100 or 1-100x2)");
    };
    const char* s = part.data();
    const char* e = s + part.size();
    long long step = 1;
    // The step is split off first, so "1-100x2" leaves "1-100" for the dash search.
    if (size_t x = part.find('x'); x != std::string::npos) {
        if (!parseInt(s + x + 1, e, step)) throw bad("\"" + part.substr(x + 1) + "\" is not a step");
        if (step < 1) throw bad("the step must be 1 or more");
        e = s + x;
    }
    long long first = 0, last = 0;
    size_t dash = std::string::npos;
    // Starting at the second character lets a leading minus belong to the first number: in "-5--1"
    // the dash found is at index 2.
    for (const char* p = s + 1; p < e; ++p) {
        if (*p == '-') {
            dash = static_cast<size_t>(p - s);
            break;
        }
    }
    if (dash == std::string::npos) {
        if (!parseInt(s, e, first)) throw bad("\"" + std::string(s, e) + "\" is not a frame number");
        if (step != 1) throw bad("a step needs a range");
        last = first;
    } else {
        if (!parseInt(s, s + dash, first) || !parseInt(s + dash + 1, e, last))
            throw bad("\"" + std::string(s, e) + "\" is not a range of frame numbers");
        if (last < first) throw bad("the range runs backwards");
    }
    // Both ends count: 1-10x3 gives (10-1)/3+1 = 4 frames, 1, 4, 7 and 10; the cap below counts
    // listed frames, duplicates included.
    long long count = (last - first) / step + 1;
    if (total + count > kMaxFramesInRange)
        throw bad("more than " + std::to_string(kMaxFramesInRange) + " frames");
    total += count;
    for (long long f = first; f <= last; f += step) {
        // Only the first occurrence is appended; a repeat still counted towards total above.
        if (seen.insert(static_cast<int>(f)).second) out.push_back(static_cast<int>(f));
    }
}

}  // namespace

std::vector<int> parseFrameRange(const std::string& text) {
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\t') compact += c;
    }
    if (compact.empty()) throw UsageError("bad frame range \"" + text + "\": it is empty");
    std::vector<int> frames;
    std::set<int> seen;
    long long total = 0;
    size_t start = 0;
    while (true) {
        size_t comma = compact.find(',', start);
        std::string part =
            compact.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (part.empty()) throw UsageError("bad frame range \"" + text + "\": empty part between commas");
        parsePart(text, part, frames, seen, total);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return frames;
}

std::string describeFrames(const std::vector<int>& sortedFrames, size_t maxParts) {
    std::string out;
    size_t parts = 0;
    for (size_t i = 0; i < sortedFrames.size();) {
        size_t j = i;
        while (j + 1 < sortedFrames.size() && sortedFrames[j + 1] == sortedFrames[j] + 1) ++j;
        // The check sits after a run is measured but before it is printed, so ", ..." appears only
        // when a run beyond maxParts remains.
        if (parts == maxParts) {
            out += ", ...";
            break;
        }
        if (!out.empty()) out += ", ";
        // For 1, 2, 3, 7 this yields "1-3, 7".
        out += std::to_string(sortedFrames[i]);
        if (j > i) out += "-" + std::to_string(sortedFrames[j]);
        ++parts;
        i = j + 1;
    }
    return out;
}

}  // namespace cli
