/*
 * Turns counter readings into a frame rate and its on-screen text, without reading the clock or a
 * global itself.
 */
#include "frame_rate.h"

#include <cmath>
#include <cstdio>

namespace port {

double counterValue(uint32_t low, uint32_t high) {
    return static_cast<double>(low) + static_cast<double>(high) * 4294967296.0;
}

double measureFps(double previous, double frames, double now, double start, double frequency) {
    // 3 frames over 1,000,000 counts at 10,000,000 per second take 0.1 seconds, which makes 30.
    const double seconds = (now - start) / frequency;
    const double fps = frames / seconds;
    return fps > 0 && std::isfinite(fps) ? fps : previous;
}

std::string fpsText(double rate) {
    char number[32];
    std::snprintf(number, sizeof number, "%.10g", rate);
    return std::string("FPS: ") + number;
}

}  // namespace port
