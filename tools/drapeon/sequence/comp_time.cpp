/*
 * Converts between frame rates as users write them, the integer Timebase the host works in, and
 * composition frame numbers. parseFrameRate and timebaseForFps turn text into a Timebase, keeping
 * typed ratios exact and mapping common broadcast decimals to their 1001 ratios. framesPerSecond
 * and describeFrameRate turn a Timebase back into a number and a label. The two compFrameOf
 * functions map plate frames or seconds to composition frames, refusing any frame whose frame ×
 * step would not fit the host's 32-bit time value.
 */
#include "drapeon/sequence/comp_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>

#include "drapeon/cli_error.h"

namespace cli {
namespace {

bool nearlyWhole(double v, double tolerance) {
    return std::fabs(v - std::round(v)) < tolerance;
}

bool timeFits(const Timebase& base, long long compFrame) {
    // Computed in 64 bits so an overflowing product can be detected before it is narrowed.
    const long long t = compFrame * base.step;
    return t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max();
}

}  // namespace

Timebase timebaseForFps(double fps) {
    if (!(fps > 0.0) || fps > 1000.0) throw UsageError("--fps: frame rate must be above 0 and at most 1000");
    // Whole rates get millisecond-style units: 25 becomes {25000, 1000}.
    if (nearlyWhole(fps, 1e-6)) return {static_cast<int32_t>(std::lround(fps)) * 1000, 1000};
    // 23.976, 29.97, 59.94 as people write them stand for 24000/1001, 30000/1001, 60000/1001.
    if (nearlyWhole(fps * 1.001, 1e-4)) return {static_cast<int32_t>(std::lround(fps * 1.001)) * 1000, 1001};
    // Anything else is kept to a thousandth of a frame: 12.5 becomes {12500, 1000}.
    return {static_cast<int32_t>(std::lround(fps * 1000.0)), 1000};
}

Timebase parseFrameRate(const std::string& option, const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        char* end = nullptr;
        const double fps = std::strtod(text.c_str(), &end);
        // The entire text must parse: "25x" is refused, and NaN fails the fps > 0 test.
        if (text.empty() || end != text.c_str() + text.size() || !(fps > 0.0) || fps > 1000.0)
            throw UsageError(option + ": \"" + text +
                             "\" is not a frame rate above 0 and at most 1000 (e.g. 24, 23.976, 24000/1001)");
        return timebaseForFps(fps);
    }
    // A ratio of whole numbers: both sides plain digits, so "1e3/1" or "-24/1" are refused.
    const auto whole = [&](const std::string& digits) -> long long {
        // Nine digits at most keeps stoll from overflowing and, with num ≤ 1000 × den, keeps both
        // values within int32 for the casts below.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError(option + ": \"" + text + "\" is not a ratio of whole numbers (e.g. 24000/1001)");
        return std::stoll(digits);
    };
    long long num = whole(text.substr(0, slash)), den = whole(text.substr(slash + 1));
    // num > 1000 × den means a rate above 1000 fps; comparing products avoids dividing.
    if (num == 0 || den == 0 || num > 1000 * den)
        throw UsageError(option + ": " + text + " is not a frame rate above 0 and at most 1000");
    // Reduced to lowest terms: "48000/2002" becomes 24000/1001.
    const long long common = std::gcd(num, den);
    num /= common;
    den /= common;
    // A ratio equal to a whole rate gets the same time base as typing that rate: "50/2" becomes
    // {25000, 1000}.
    if (den == 1) return timebaseForFps(static_cast<double>(num));
    return {static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

double framesPerSecond(const Timebase& base) {
    // A non-positive step gives 0 rather than a division by zero.
    return base.step > 0 ? static_cast<double>(base.scale) / base.step : 0.0;
}

std::string describeFrameRate(const Timebase& base) {
    char text[96];
    const double fps = framesPerSecond(base);
    // The ratio only where the decimal would be rounded: "23.976 fps (24000/1001)", but "12.5 fps".
    if (base.step <= 0 || (static_cast<long long>(base.scale) * 1000) % base.step == 0) {
        std::snprintf(text, sizeof text, "%g fps", fps);
    } else {
        const int common = std::gcd(base.scale, base.step);
        std::snprintf(text, sizeof text, "%.5g fps (%d/%d)", fps, base.scale / common, base.step / common);
    }
    return text;
}

int compFrameOfPlateFrame(const Timebase& base, int frame, int startFrame) {
    // The subtraction is done in 64 bits so extreme int frame numbers cannot overflow. With start
    // frame 1001, plate frame 1001 becomes composition frame 0.
    const long long n = static_cast<long long>(frame) - startFrame;
    if (!timeFits(base, n))
        throw CliError("frame " + std::to_string(frame) + " is too far from the first frame " +
                       std::to_string(startFrame) + " for the host's time values");
    return static_cast<int>(n);
}

int compFrameOfSeconds(const Timebase& base, double seconds) {
    // Rounds to the nearest frame: 1.02 s at 24000/1000 is 24.48, which gives frame 24.
    const double n = std::round(seconds * base.scale / base.step);
    // The 1e9 bound keeps the cast to long long defined before timeFits checks the host range.
    if (!std::isfinite(n) || std::fabs(n) > 1e9 || !timeFits(base, static_cast<long long>(n)))
        throw UsageError("--time: " + std::to_string(seconds) + " seconds is out of range");
    return static_cast<int>(n);
}

}  // namespace cli
