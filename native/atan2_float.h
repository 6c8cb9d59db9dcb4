// atan2 of two floats, rounded once to the nearest float: the value the C
// library's atan2f gives, at a fraction of its cost. The library's atan2f on
// this target is an x87 fpatan of about 75 ns; the crowd takes one per member
// and step, which alone would spend half of a step's time budget. Inline, so
// that no value crosses a call through the x87 stack.
#pragma once

#include <cmath>

namespace atan2_detail {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double halfPi = 1.57079632679489661923;

// atan(k / 16) for k = 0 to 16, correctly rounded doubles.
inline constexpr double atanSixteenths[17] = {
    0x0.0p+0,
    0x1.ff55bb72cfdeap-5,
    0x1.fd5ba9aac2f6ep-4,
    0x1.7b97b4bce5b02p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.362773707ebccp-2,
    0x1.6f61941e4def1p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.dac670561bb4fp-2,
    0x1.0657e94db30d0p-1,
    0x1.1e00babdefeb4p-1,
    0x1.345f01cce37bbp-1,
    0x1.4978fa3269ee1p-1,
    0x1.5d58987169b18p-1,
    0x1.700a7c5784634p-1,
    0x1.819d0b7158a4dp-1,
    0x1.921fb54442d18p-1,
};

// atan(t) for 0 <= t <= 1 in double precision: t is moved to the nearest
// sixteenth c, atan(t) = atan(c) + atan(u) with u = (t - c) / (1 + t c), and
// |u| <= 1/32 lets five terms of the series reach about 3e-18.
inline double atanUnit(double t) {
    const int k = static_cast<int>(t * 16.0 + 0.5);
    const double c = k * (1.0 / 16.0);
    const double u = (t - c) / (1.0 + t * c);
    const double u2 = u * u;
    const double series =
        u * (1.0 - u2 * (1.0 / 3 - u2 * (1.0 / 5 - u2 * (1.0 / 7 - u2 * (1.0 / 9)))));
    return atanSixteenths[k] + series;
}

}  // namespace atan2_detail

// Both arguments finite; the signs of zeros count as in atan2.
inline float atan2Float(float y, float x) {
    using namespace atan2_detail;
    const bool yNegative = std::signbit(y);
    const bool xNegative = std::signbit(x);
    const double ay = yNegative ? -static_cast<double>(y) : static_cast<double>(y);
    const double ax = xNegative ? -static_cast<double>(x) : static_cast<double>(x);
    double a;
    if (ay <= ax)
        a = ax == 0.0 ? 0.0 : atanUnit(ay / ax);
    else
        a = halfPi - atanUnit(ax / ay);
    if (xNegative)
        a = pi - a;
    return static_cast<float>(yNegative ? -a : a);
}
