// The crowd: a hundred walkers that seek random targets and steer apart.
#pragma once

#include "Korvane.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using NodeId = KvNode;
using ResourceId = KvResource;

struct CrowdMember {
    float posX;
    float posZ;
    float targetX;
    float targetZ;
    float forceX;  // displacement of the latest step, already scaled by the frame factor
    float forceZ;
    float headingX;  // smoothed direction of motion; the facing follows it
    float headingZ;
    NodeId node;
    float animTime;  // walk animation time, advanced by the distance walked
};

struct Crowd {
    std::vector<CrowdMember> members;

    // Adds the character and its walk animation, loads them and places the
    // hundred members on their spawn circle. Seeds rand with the clock.
    void spawn();
    // One step of every member, in index order and in place, followed by its
    // transform and animation time. fps must be positive.
    void step(float fps);
    // A new random target within 29 of the origin: two rand draws.
    static void chooseTarget(CrowdMember &member);

private:
    void sizeScan();
    static void addRepulsion(CrowdMember &m, size_t self, const float *xs, const float *zs,
                             size_t padded);

    // Per-step copies of the member positions, kept beside the members so the
    // all-pairs scan runs over two dense arrays; sized by spawn, so a step of a
    // spawned crowd allocates nothing.
    std::vector<float> scanX, scanZ;
};
// How hard a member at distance d pushes: piecewise linear through the knots
// (0, 3), (0.25, 1), (2, 0.1), (4.5, 0), and 0 beyond 4.5.
float repulsionStrength(float d);

// The crowd's constants.
inline constexpr int crowdSize = 100;
inline constexpr float crowdFullTurn = 6.28f;  // the turn all crowd angles use; not 2 pi
inline constexpr float crowdSpawnRadius = 20.0f;
inline constexpr float crowdHeight = 0.02f;
inline constexpr float crowdArrivalRadius = 3.0f;
inline constexpr float crowdSeekLength = 0.035f;
inline constexpr float crowdRadToDeg = 57.29747f;  // 180 / 3.1415, not 180 / pi
inline constexpr float crowdAnimPerUnit = 35.0f;
