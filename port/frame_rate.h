// Frame-rate measurement and its text.
#pragma once

#include <cstdint>
#include <string>

namespace port {

// A counter value from the two 32-bit words of its 8-byte buffer.
double counterValue(uint32_t low, uint32_t high);

// The rate over a measuring window of `frames` frames from counter reading
// `start` to `now`. A window that gives no positive, finite rate (frequency 0,
// no counter time passed) keeps `previous`, so the rate stays usable as a divisor.
double measureFps(double previous, double frames, double now, double start, double frequency);

// "FPS: " and the rate as "%.10g" writes it.
std::string fpsText(double rate);

}  // namespace port
