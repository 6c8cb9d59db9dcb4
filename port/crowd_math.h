// The crowd's arithmetic, free of engine calls: targets, steering, facing.
#pragma once

#include <cstddef>
#include <vector>

#include "port_globals.h"

namespace port {

constexpr int crowdSize = 100;

double absValue(double x);

// First-order four-quadrant arctangent in the sense of atan2(y, x); reads
// quarterPi and threeQuarterPi. Off the exact value by at most about 0.0711.
double fastAtan2(double y, double x);

// Push strength of a neighbour at distance d: piecewise linear through
// (0, 3), (0.25, 1), (2, 0.1), (4.5, 0), and 0 beyond 4.5.
double repulsionStrength(double d);

// The spawn point of member i, counted from 1: angle i / 100 * 6.28 on a circle of 20.
void spawnPosition(int i, double &posX, double &posZ);

// 30 / fps. A rate that is not positive, or so small that the quotient is not
// finite, gives no usable scale; the reference rate's factor 1 stands in then.
double frameFactor(double fps);

// The member with a new target drawn from PortRandom: angle first, then radius.
CrowdMember crowdChooseTarget(CrowdMember member);

struct MemberStep {
    CrowdMember member;  // the moved copy, to be stored back
    double yawDegrees;   // rotation about Y for the member's node
};

// One step of member `index` (from 0) against the list as it stands: the members
// before it already moved this step, those after it not yet.
MemberStep stepMember(const std::vector<CrowdMember> &members, size_t index, double factor);

}  // namespace port
