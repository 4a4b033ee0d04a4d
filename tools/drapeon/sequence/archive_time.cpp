#include "drapeon/sequence/archive_time.h"

#include <cmath>
#include <cstdint>

#include "render/alembic_time.h"

namespace cli {

float effectAlembicTime(const EffectControls& c, const Timebase& timebase, int compFrame) {
    const float compFps = compositionFrameRate(static_cast<uint32_t>(timebase.scale), timebase.step);
    const float rate = c.frameRateOverride ? static_cast<float>(c.frameRate) : compFps;
    const int32_t hostTime = static_cast<int32_t>(static_cast<long long>(compFrame) * timebase.step);
    const float seconds = compositionSeconds(hostTime, static_cast<uint32_t>(timebase.scale));
    return alembicTime(seconds, compFps, static_cast<float>(c.frameOffset), rate);
}

double archiveSampleTime(const EffectControls& controls, const Timebase& timebase, int compFrame,
                         const SourceApplication& source) {
    return blenderAdjustedTime(effectAlembicTime(controls, timebase, compFrame), source);
}

double plateFrameOfArchiveTime(double seconds, double fps, const SourceApplication& source, int firstFrame) {
    // The inverse of archiveSampleTime at default controls: the shift the loaders add comes off first.
    const double shift = static_cast<double>(blenderAdjustedTime(0.0f, source));
    // The shift is single precision: a frame within a ten-thousandth of a whole one is that one.
    const double frame = firstFrame + (seconds - shift) * fps;
    const double whole = std::round(frame);
    return std::fabs(frame - whole) < 1e-4 ? whole : frame;
}

}  // namespace cli
