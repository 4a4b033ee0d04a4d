// Where frames sit in composition time, as a host places imported footage: a sequence's first frame
// at time 0, one frame per 1/fps. Times are host time values: value / scale seconds, one frame =
// `step` units.
#pragma once

#include <cstdint>

namespace cli {

struct Timebase {
    int32_t scale = 24000;  // units per second
    int32_t step = 1000;    // units per frame; scale / step = fps
};

// A time base that holds `fps` exactly where it can (whole rates, and the 1000/1001 broadcast rates).
// Throws UsageError for fps outside (0, 1000].
Timebase timebaseForFps(double fps);

// Composition time of plate frame `frame` when the plate's frame `startFrame` sits at time 0.
// Throws CliError when the time does not fit the host's 32-bit time values.
int32_t compTimeOfFrame(const Timebase& base, int frame, int startFrame);

// Composition time of `seconds`, rounded to the nearest unit. Throws CliError when out of range.
int32_t compTimeOfSeconds(const Timebase& base, double seconds);

// The frame of a sequence placed with its `startFrame` at time 0 that shows at composition time
// `time` (the frame whose interval holds it).
int frameAtCompTime(const Timebase& base, int32_t time, int startFrame);

}  // namespace cli
