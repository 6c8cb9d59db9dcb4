// The port's one pseudo-random generator: the two multiplicative generators of
// L'Ecuyer's combined generator, their bits joined rather than subtracted.
#pragma once

#include <cstdint>

namespace port {

class PortRandom {
public:
    // Any seed gives states inside 1 .. modulus - 1; seed 10 gives s1 = 11, s2 = 988.
    static void setSeed(int32_t seed);
    // Advances both states; bits 15..30 of s1 above bits 14..29 of s2.
    static uint32_t nextBits();
    // A whole number from 1 to n; 0 for n = 0, which has no such number.
    static uint32_t draw(uint32_t n);

    static int32_t state1() { return s1; }
    static int32_t state2() { return s2; }

private:
    static int32_t s1;
    static int32_t s2;
};

}  // namespace port
