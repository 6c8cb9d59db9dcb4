/*
 * Holds atan2Float to the exact float that std::atan2 returns, comparing bit patterns instead of
 * allowing a tolerance. A table covers signs and axes, then a repeatable pseudo-random sweep
 * covers magnitudes and ratios.
 */
#include "atan2_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Comparing bits tells -0.0f from 0.0f, which == treats as equal.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

TEST(Atan2FloatTest, QuadrantsAxesAndSignedZeros) {
    const float pi = 3.14159265f;
    struct Case {
        float y, x, angle;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},    {-0.0f, 1.0f, -0.0f},      {0.0f, -1.0f, pi},
        {-0.0f, -1.0f, -pi},   {1.0f, 1e-30f, pi / 2},    {-1.0f, 1e-30f, -pi / 2},
        {1.0f, 1.0f, pi / 4},  {1.0f, -1.0f, 3 * pi / 4}, {-1.0f, -1.0f, -3 * pi / 4},
        {1e-30f, 1e30f, 0.0f},
    };
    for (const Case &c : cases) {
        const float a = atan2Float(c.y, c.x);
        EXPECT_EQ(bits(a), bits(std::atan2(c.y, c.x))) << c.y << ", " << c.x;
        // The hand-written angle checks the result independently of the library. A tolerance
        // cannot see the sign of a zero, hence the signbit check after it.
        EXPECT_NEAR(a, c.angle, 1e-6) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(a), std::signbit(c.angle)) << c.y << ", " << c.x;
    }
}

TEST(Atan2FloatTest, SameFloatAsTheLibraryAcrossMagnitudes) {
    // Headings of every size the crowd makes, and ratios near the table's
    // sixteenths where the reduction changes.
    uint32_t state = 2463534242u;
    // A xorshift generator: the fixed nonzero seed repeats the same inputs each run, while a zero
    // state would stay zero forever.
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        float y, x;
        if (i % 3 == 0) {
            // The mask keeps the sign and mantissa, and the exponent field becomes 90 to 159, so
            // magnitudes run from 2^-37 to just under 2^33 with no zero, infinity or NaN.
            const uint32_t by = (next() & 0x807fffffu) | ((90u + next() % 70u) << 23);
            const uint32_t bx = (next() & 0x807fffffu) | ((90u + next() % 70u) << 23);
            std::memcpy(&y, &by, 4);
            std::memcpy(&x, &bx, 4);
        } else if (i % 3 == 1) {
            // Steps of 0.0001 from -1 to 1; a draw of 10000 gives zero, which is why x is tested
            // below.
            x = (static_cast<float>(next() % 20001) - 10000.0f) * 1e-4f;
            y = (static_cast<float>(next() % 20001) - 10000.0f) * 1e-4f;
        } else {
            x = 1.0f + static_cast<float>(next() % 1000) * 1e-3f;
            // Puts y/x at k/16 for k from 0 to 16, nudged by at most about one part in 100,000
            // either way.
            y = x * (static_cast<float>(next() % 17) / 16.0f) *
                (1.0f + (static_cast<float>(next() % 201) - 100.0f) * 1e-7f);
        }
        if (x == 0.0f)
            continue;
        // Each mismatch is counted, but only the first five are printed.
        if (bits(atan2Float(y, x)) != bits(std::atan2(y, x)) && ++mismatches <= 5)
            ADD_FAILURE() << "atan2(" << y << ", " << x << "): " << atan2Float(y, x) << " against "
                          << std::atan2(y, x);
    }
    EXPECT_EQ(mismatches, 0);
}
