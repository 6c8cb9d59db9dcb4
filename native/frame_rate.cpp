/*
 * Turns counter counts into a frame rate, or keeps the previous one.
 */
#include "frame_rate.h"

#include <cmath>

float measureFrameRate(int64_t elapsed, int64_t frequency, int64_t frames, float lastRate) {
    const float seconds =
        static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(frequency));
    const float rate = static_cast<float>(static_cast<double>(frames) / seconds);
    // Zero elapsed gives infinity or NaN; zero frequency with time elapsed gives infinite seconds,
    // hence rate 0.
    if (!std::isfinite(rate) || !(rate > 0.0f))
        return lastRate;
    return rate;
}
