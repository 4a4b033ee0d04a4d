// Mapping the composition's current time to the time at which the Alembic scene is read.
#pragma once

#include <cstdint>

// Frames per second of the composition: time scale / time step, or 24 when the step is not positive.
float compositionFrameRate(uint32_t timeScale, int32_t timeStep);

// The current time in seconds (computed in double, rounded to float); 0 when the scale is 0.
float compositionSeconds(int32_t currentTime, uint32_t timeScale);

// (seconds * compFps + frameOffset) / playbackRate: the composition frame, shifted by the offset,
// played at the chosen rate. A rate that is not positive and finite plays at compFps. The result is
// finite for finite inputs.
float alembicTime(float seconds, float compFps, float frameOffset, float playbackRate);
