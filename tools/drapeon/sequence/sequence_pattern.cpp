/*
 * Splits file names with one frame-number placeholder into prefix, padding and suffix, and builds
 * names back from those parts. parseSequencePattern does the split, and framePath writes one
 * frame's name from the parts. matchFrame reverses framePath for a bare file name and confirms the
 * result by calling framePath again. findFramesOnDisk runs matchFrame over the pattern's folder,
 * and numberedImage turns a single image whose name ends in digits into a '#' pattern plus its
 * frame.
 */
#include "drapeon/sequence/sequence_pattern.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "drapeon/cli_error.h"

namespace cli {
namespace fs = std::filesystem;

namespace {

// The largest padding accepted, for both %0Nd and a run of '#'.
constexpr int kMaxPadding = 10;

// Collapses each "%%" into one '%' and keeps a lone '%' as it is: "a%%b" becomes "a%b", and
// "a%%%%" becomes "a%%".
std::string unescapePercent(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
    }
    return out;
}

}  // namespace

SequencePattern parseSequencePattern(const std::string& text) {
    SequencePattern p;
    p.text = text;
    auto bad = [&](const std::string& why) {
        return UsageError("bad sequence name \"" + text + "\": " + why +
                          " (write e.g. plate.%04d.exr or plate.####.exr)");
    };
    // A placeholder that starts before this index lies in a folder name and is rejected below.
    const size_t nameStart = text.find_last_of('/') == std::string::npos ? 0 : text.find_last_of('/') + 1;
    size_t placeStart = std::string::npos, placeEnd = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // start and end bound the placeholder found at i; end is one past its last character.
        size_t start = i, end = i;
        int padding = 0;
        if (text[i] == '%') {
            // "%%" is a literal percent, skipped without counting as a placeholder.
            if (i + 1 < text.size() && text[i + 1] == '%') {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            if (j >= text.size() || text[j] != 'd')
                throw bad("only %d or %0Nd may follow '%' (write %% for a '%')");
            std::string digits = text.substr(i + 1, j - i - 1);
            // The two-digit check comes before stoi, so "%010d" gives padding 10 and passes, while
            // "%011d" and "%0100d" throw.
            if (!digits.empty() && (digits.size() > 2 || std::stoi(digits) > kMaxPadding))
                throw bad("padding above " + std::to_string(kMaxPadding));
            padding = digits.empty() ? 0 : std::stoi(digits);
            end = j + 1;
        } else if (text[i] == '#') {
            size_t j = i;
            while (j < text.size() && text[j] == '#') ++j;
            padding = static_cast<int>(j - i);
            if (padding > kMaxPadding) throw bad("padding above " + std::to_string(kMaxPadding));
            end = j;
        } else {
            continue;
        }
        if (placeStart != std::string::npos) throw bad("more than one frame-number placeholder");
        if (start < nameStart) throw bad("the frame number must be in the file name, not a folder");
        placeStart = start;
        placeEnd = end;
        p.padding = padding;
        // Resumes scanning just after the placeholder, since the loop's ++i lands on end.
        i = end - 1;
    }
    // With no placeholder the name is a single image, and its whole text, with "%%" unescaped,
    // becomes the prefix.
    if (placeStart == std::string::npos) {
        p.prefix = unescapePercent(text);
        return p;
    }
    p.isSequence = true;
    p.prefix = unescapePercent(text.substr(0, placeStart));
    p.suffix = unescapePercent(text.substr(placeEnd));
    return p;
}

std::string framePath(const SequencePattern& pattern, int frame) {
    if (!pattern.isSequence) return pattern.prefix;
    // Takes the digits of the magnitude; widening to long long before negating keeps the most
    // negative int from overflowing. With padding 4, frame -7 gives "-0007".
    std::string digits = std::to_string(frame < 0 ? -static_cast<long long>(frame) : frame);
    if (static_cast<int>(digits.size()) < pattern.padding)
        digits.insert(0, static_cast<size_t>(pattern.padding) - digits.size(), '0');
    return pattern.prefix + (frame < 0 ? "-" : "") + digits + pattern.suffix;
}

// For "shot/plate.0004.png" the scan goes back from the last dot over four digits. It yields
// prefix "shot/plate.", suffix ".png", text "shot/plate.####.png" and frame 4.
std::optional<NumberedImage> numberedImage(const SequencePattern& single) {
    if (single.isSequence) return std::nullopt;
    const std::string& path = single.prefix;
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const size_t dot = path.find_last_of('.');
    // With no dot, or a dot that starts the file name, there is no extension to count back from.
    if (dot == std::string::npos || dot <= nameStart) return std::nullopt;
    size_t first = dot;
    while (first > nameStart && path[first - 1] >= '0' && path[first - 1] <= '9') --first;
    const size_t digits = dot - first;
    // Needs 1 to 9 digits, preceded by '.' or '_', that don't start the name, so "0004.png" and
    // "plate0004.png" stay single images. Nine digits keep the value inside int for from_chars.
    if (digits == 0 || digits > 9 || first == nameStart || (path[first - 1] != '.' && path[first - 1] != '_'))
        return std::nullopt;
    NumberedImage image;
    image.sequence.prefix = path.substr(0, first);
    image.sequence.suffix = path.substr(dot);
    image.sequence.padding = static_cast<int>(digits);
    image.sequence.text = path.substr(0, first) + std::string(digits, '#') + path.substr(dot);
    image.sequence.isSequence = true;
    std::from_chars(path.data() + first, path.data() + dot, image.frame);
    return image;
}

std::optional<int> matchFrame(const SequencePattern& pattern, const std::string& fileName) {
    if (!pattern.isSequence) return std::nullopt;
    // Only the file-name part of the prefix is compared, because the caller passes bare names from
    // a folder listing; a prefix ending in '/' has no name part.
    std::string prefix = fs::path(pattern.prefix).filename().string();
    if (!pattern.prefix.empty() && pattern.prefix.back() == '/') prefix.clear();
    const std::string& suffix = pattern.suffix;
    // At least one character must lie between the prefix and the suffix.
    if (fileName.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (fileName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    if (fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
    std::string middle = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    bool negative = !middle.empty() && middle[0] == '-';
    std::string digits = negative ? middle.substr(1) : middle;
    // More than 10 digits can't be a frame that framePath writes for an int.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Exactly what framePath would write: padded to the width, and no extra leading zeros beyond it.
    if (static_cast<int>(digits.size()) < pattern.padding) return std::nullopt;
    // With padding 4, "0007" matches frame 7, "007" is too short, and "00007" has a zero beyond
    // the width. With no padding, "0" alone is frame 0 but "07" is rejected.
    if (static_cast<int>(digits.size()) > std::max(pattern.padding, 1) && digits[0] == '0')
        return std::nullopt;
    long long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Bounding the value keeps the cast to int from overflowing.
    if (value > 1'000'000'000) return std::nullopt;
    int frame = static_cast<int>(negative ? -value : value);
    // Round trip: the name must be exactly what framePath writes for this frame. That also rejects
    // "-0", since framePath writes frame 0 without a sign.
    if (framePath(pattern, frame).substr(pattern.prefix.size()) != middle + suffix) return std::nullopt;
    return frame;
}

std::vector<int> findFramesOnDisk(const SequencePattern& pattern) {
    std::vector<int> frames;
    if (!pattern.isSequence) return frames;
    // Appending "0" makes parent_path return the folder even when the prefix ends in '/': "shots/"
    // becomes "shots/0", whose parent is "shots". A bare "plate." has an empty parent, which is
    // read as the working folder.
    fs::path folder = fs::path(pattern.prefix + "0").parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw CliError("cannot read the folder " + folder.string() + " of " + pattern.text + ": " +
                       ec.message());
    // increment(ec) reports failures through ec rather than throwing, and ec is checked at the top
    // of each pass.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw CliError("cannot read the folder " + folder.string() + ": " + ec.message());
        if (auto f = matchFrame(pattern, it->path().filename().string())) frames.push_back(*f);
    }
    // Directory order is unspecified, so the frames are sorted before they are returned.
    std::sort(frames.begin(), frames.end());
    return frames;
}

}  // namespace cli
