// Where frames sit in composition time, as a host places imported footage: a sequence's first frame
// at time 0, one frame per 1/fps. A composition renders at whole frames: frame n is at host time
// n x step, in units of 1/scale seconds.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// The rate a shot is placed at when neither the user nor the archive gives one.
inline constexpr double kDefaultFramesPerSecond = 24.0;

struct Timebase {
    int32_t scale = 24000;  // units per second
    int32_t step = 1000;    // units per frame; scale / step = fps
};

// A time base that holds `fps` exactly where it can (whole rates, and the 1000/1001 broadcast rates).
// Throws UsageError for fps outside (0, 1000].
Timebase timebaseForFps(double fps);

// A rate as the user writes it: a number ("25", "23.976") or a ratio of whole numbers ("24000/1001",
// held exactly). Throws UsageError naming `option` for anything else or a rate outside (0, 1000].
Timebase parseFrameRate(const std::string& option, const std::string& text);

// Frames per second of a time base, and how to say it: "24 fps", "23.976 fps (24000/1001)".
double framesPerSecond(const Timebase& base);
std::string describeFrameRate(const Timebase& base);

// Composition frame that shows plate frame `frame` when the plate's frame `startFrame` sits at time 0.
// Throws CliError when its time does not fit the host's 32-bit time values.
int compFrameOfPlateFrame(const Timebase& base, int frame, int startFrame);

// The composition frame at `seconds` (the nearest). Throws UsageError when out of range.
int compFrameOfSeconds(const Timebase& base, double seconds);

}  // namespace cli
