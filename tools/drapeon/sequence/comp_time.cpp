#include "drapeon/sequence/comp_time.h"

#include <cmath>
#include <limits>
#include <string>

#include "drapeon/cli_error.h"

namespace cli {
namespace {

bool nearlyWhole(double v, double tolerance) {
    return std::fabs(v - std::round(v)) < tolerance;
}

bool timeFits(const Timebase& base, long long compFrame) {
    const long long t = compFrame * base.step;
    return t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max();
}

}  // namespace

Timebase timebaseForFps(double fps) {
    if (!(fps > 0.0) || fps > 1000.0) throw UsageError("--fps: frame rate must be above 0 and at most 1000");
    if (nearlyWhole(fps, 1e-6)) return {static_cast<int32_t>(std::lround(fps)) * 1000, 1000};
    // 23.976, 29.97, 59.94 as people write them stand for 24000/1001, 30000/1001, 60000/1001.
    if (nearlyWhole(fps * 1.001, 1e-4)) return {static_cast<int32_t>(std::lround(fps * 1.001)) * 1000, 1001};
    return {static_cast<int32_t>(std::lround(fps * 1000.0)), 1000};
}

int compFrameOfPlateFrame(const Timebase& base, int frame, int startFrame) {
    const long long n = static_cast<long long>(frame) - startFrame;
    if (!timeFits(base, n))
        throw CliError("frame " + std::to_string(frame) + " is too far from the first frame " +
                       std::to_string(startFrame) + " for the host's time values");
    return static_cast<int>(n);
}

int compFrameOfSeconds(const Timebase& base, double seconds) {
    const double n = std::round(seconds * base.scale / base.step);
    if (!std::isfinite(n) || std::fabs(n) > 1e9 || !timeFits(base, static_cast<long long>(n)))
        throw UsageError("--time: " + std::to_string(seconds) + " seconds is out of range");
    return static_cast<int>(n);
}

}  // namespace cli
