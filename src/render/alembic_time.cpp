/*
 * Converts the host's time values into the composition frame rate, seconds and the Alembic read
 * time, falling back to a default instead of dividing by zero or returning a non-finite value.
 */
#include "render/alembic_time.h"

#include <cmath>

float compositionFrameRate(uint32_t timeScale, int32_t timeStep) {
    if (timeStep <= 0) return 24.0f;
    return static_cast<float>(timeScale) / static_cast<float>(timeStep);
}

float compositionSeconds(int32_t currentTime, uint32_t timeScale) {
    if (timeScale == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(currentTime) / static_cast<double>(timeScale));
}

float alembicTime(float seconds, float compFps, float frameOffset, float playbackRate) {
    const float divisor = (playbackRate > 0.0f && std::isfinite(playbackRate)) ? playbackRate : compFps;
    if (!(divisor > 0.0f) || !std::isfinite(divisor)) return seconds;
    // E.g. 2 s at 24 fps, offset 6, rate 30: (48 + 6) / 30 = 1.8.
    const float time = (seconds * compFps + frameOffset) / divisor;
    return std::isfinite(time) ? time : seconds;
}
