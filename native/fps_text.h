// The frame-rate text of the demo: "FPS: " and the rate with six significant digits.
#pragma once

#include <cstddef>

// Large enough for "FPS: " and any float in this format.
inline constexpr size_t fpsTextCapacity = 32;

// Writes the text, zero-terminated, into out (fpsTextCapacity bytes) and
// returns out. The rate is rounded to six significant digits and written in
// plain decimal notation when its decimal exponent lies from -4 to 5, else with
// an exponent ("1e+06", "2.5e-05"); trailing fraction zeros and a bare point
// are dropped. The decimal point is always "." whatever the locale.
char *formatFpsText(float fps, char (&out)[fpsTextCapacity]);
