// The frame-rate measurement of the main loop.
#pragma once

#include <cstdint>

// The rate over a measuring window of `frames` frames that took `elapsed`
// performance-counter counts at `frequency` counts per second: the seconds
// rounded to a float, then frames / seconds rounded to a float. When that is
// not a usable rate (frequency unknown, no time elapsed, a counter that ran
// backwards) the result is lastRate, so the scaling of camera and crowd that
// divides by the rate never sees zero, infinity or NaN.
float measureFrameRate(int64_t elapsed, int64_t frequency, int64_t frames, float lastRate);
