/*
 * Checks the two steps that lead to the frame rate on screen. measureFrameRate turns counter ticks
 * and the counter's frequency into frames per second, or hands back the previous rate.
 * formatFpsText writes a rate into a buffer that the caller owns. Both depend on their arguments
 * alone here, so plain tables of cases do, with no engine, window or reset.
 */
#include "fps_text.h"
#include "frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(FpsTextTest, SixSignificantDigits) {
    struct Case {
        float fps;
        const char *text;
    };
    const Case cases[] = {
        {30.0f, "FPS: 30"},
        {33.333332f, "FPS: 33.3333"},
        {59.94f, "FPS: 59.94"},
        {1234.5678f, "FPS: 1234.57"},
        {0.5f, "FPS: 0.5"},
        {0.3f, "FPS: 0.3"},
        {123456.0f, "FPS: 123456"},
        {999999.0f, "FPS: 999999"},
        {999999.5f, "FPS: 1e+06"},  // rounds up to the seventh digit: exponent form
        {0.0001f, "FPS: 0.0001"},
        {0.00001f, "FPS: 1e-05"},
        {0.000123456f, "FPS: 0.000123456"},
        {2.5e12f, "FPS: 2.5e+12"},
        {0.0f, "FPS: 0"},
    };
    for (const Case &c : cases) {
        char text[fpsTextCapacity];
        EXPECT_STREQ(formatFpsText(c.fps, text), c.text) << "fps " << c.fps;
    }
}

TEST(FpsTextTest, ExtremesFitTheBuffer) {
    // The longest finite text comes from the negative maximum: "FPS: -3.40282e+38" has 17
    // characters and needs 18 with the terminator.
    const float extremes[] = {
        std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()};
    for (float fps : extremes) {
        char text[fpsTextCapacity];
        const std::string s = formatFpsText(fps, text);
        // Strictly less, as the terminating null needs a place in the buffer too.
        EXPECT_LT(s.size(), fpsTextCapacity);
        EXPECT_EQ(s.rfind("FPS: ", 0), 0u);
        EXPECT_GT(s.size(), 5u) << "a number follows for " << fps;
    }
}

TEST(FrameRateTest, ThreeFramesOverTheMeasuredTime) {
    struct Case {
        int64_t elapsed, frequency;
        float rate;
    };
    // The rate is frames * frequency / elapsed: 3 * 1000000 / 50050 gives 59.94006. The last
    // argument, 99, is the fallback and would show up if it were used by mistake.
    const Case cases[] = {
        {1000000, 10000000, 30.0f},   // 0.1 s
        {100000000, 10000000, 0.3f},  // ten seconds, as after a pause
        {50050, 1000000, 59.94006f},
        {1, 1, 3.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(measureFrameRate(c.elapsed, c.frequency, 3, 99.0f), c.rate)
            << c.elapsed << " counts at " << c.frequency;
}

TEST(FrameRateTest, NoUsableRateKeepsTheLastOne) {
    struct Case {
        const char *what;
        int64_t elapsed, frequency;
    };
    // A zero elapsed time would divide by zero, and -5000 ticks would give a rate of -6000. Each
    // case must return the fallback unchanged.
    const Case cases[] = {
        {"frequency unknown", 1000, 0},
        {"no time elapsed", 0, 10000000},
        {"both zero", 0, 0},
        {"counter ran backwards", -5000, 10000000},
        {"negative frequency", 1000, -10},
    };
    for (const Case &c : cases) {
        const float rate = measureFrameRate(c.elapsed, c.frequency, 3, 42.5f);
        EXPECT_EQ(rate, 42.5f) << c.what;
    }
}
