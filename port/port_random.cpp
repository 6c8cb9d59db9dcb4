/*
 * Produces the repeatable numbers from which crowd targets are drawn; its two states are shared by
 * all callers, so an extra draw shifts the later ones.
 */
#include "port_random.h"

namespace port {
namespace {

constexpr int64_t kModulus1 = 2147483563;
constexpr int64_t kModulus2 = 2147483399;

int32_t inRange(int64_t value, int64_t modulus) {
    value %= modulus;
    if (value < 0)
        value += modulus;
    // A state of 0 would stay 0 for ever, so seed 998 gives s2 = 1.
    return static_cast<int32_t>(value == 0 ? 1 : value);
}

}  // namespace

int32_t PortRandom::s1 = 1;
int32_t PortRandom::s2 = 1;

void PortRandom::setSeed(int32_t seed) {
    s1 = inRange(int64_t{seed} + 1, kModulus1);
    s2 = inRange(998 - int64_t{seed}, kModulus2);
}

uint32_t PortRandom::nextBits() {
    s1 = static_cast<int32_t>(40014 * int64_t{s1} % kModulus1);
    s2 = static_cast<int32_t>(40692 * int64_t{s2} % kModulus2);
    const uint32_t high = (static_cast<uint32_t>(s1) >> 15) & 0xFFFFu;
    const uint32_t low = (static_cast<uint32_t>(s2) >> 14) & 0xFFFFu;
    return (high << 16) | low;
}

uint32_t PortRandom::draw(uint32_t n) {
    if (n == 0)
        return 0;
    // After seed 10 the states become 440154 and 40203696, the joined bits 854421, and draw(360)
    // returns 142.
    return nextBits() % n + 1;
}

}  // namespace port
