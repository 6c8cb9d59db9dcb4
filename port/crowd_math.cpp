/*
 * Computes how the walkers move. A member is pulled towards its target and pushed away by its
 * neighbours; the sum, scaled by the frame factor, becomes its displacement and feeds its smoothed
 * heading and its animation time. stepMember leaves the list alone and returns a copy. Besides its
 * arguments it depends on the pi globals, which initPortGlobals must have set, and on PortRandom
 * for new targets.
 */
#include "crowd_math.h"

#include <cmath>

#include "port_random.h"

namespace port {

double absValue(double x) {
    return x >= 0 ? x : -x;
}

double fastAtan2(double y, double x) {
    // The small term keeps the denominators off 0 when y and x are both 0.
    const double ay = absValue(y) + 1e-10;
    double angle;
    // Both branches keep r within -1 to 1: y 1 with x 1 gives r 0 and a quarter of pi, y 0 with x
    // -1 gives r -1 and pi.
    if (x < 0) {
        const double r = (x + ay) / (ay - x);
        angle = threeQuarterPi - quarterPi * r;
    } else {
        const double r = (x - ay) / (x + ay);
        angle = quarterPi - quarterPi * r;
    }
    return y >= 0 ? angle : -angle;
}

double repulsionStrength(double d) {
    double strength = 0;
    // Each segment is the line through its two end points: at 3.25 the slope is -0.04 and the
    // intercept 0.18, so the strength is 0.05.
    if (d > 2 && d <= 4.5) {
        const double slope = 0.1 / (2 - 4.5);
        const double intercept = 0 - slope * 4.5;
        strength = slope * d + intercept;
    } else if (d > 0.25 && d <= 2) {
        const double slope = (1 - 0.1) / (0.25 - 2);
        const double intercept = 0.1 - slope * 2;
        strength = slope * d + intercept;
    } else if (d <= 0.25) {
        const double slope = (3 - 1) / (0 - 0.25);
        const double intercept = 1 - slope * 0.25;
        strength = slope * d + intercept;
    }
    return strength;
}

void spawnPosition(int i, double &posX, double &posZ) {
    const double angle = static_cast<double>(i) / 100 * 6.28;
    posX = std::sin(angle) * 20;
    posZ = std::cos(angle) * 20;
}

double frameFactor(double fps) {
    const double factor = 30 / fps;
    return fps > 0 && std::isfinite(factor) ? factor : 1;
}

CrowdMember crowdChooseTarget(CrowdMember member) {
    const double angle = static_cast<double>(PortRandom::draw(360)) / 360 * 6.28;
    const double radius = static_cast<double>(PortRandom::draw(30));
    member.targetX = radius * std::sin(angle);
    member.targetZ = radius * std::cos(angle);
    return member;
}

MemberStep stepMember(const std::vector<CrowdMember> &members, size_t index, double factor) {
    CrowdMember m = members[index];
    m.forceX = 0;
    m.forceZ = 0;
    const double dx = m.targetX - m.posX;
    const double dz = m.targetZ - m.posZ;
    const double dist = std::sqrt(dx * dx + dz * dz);
    // On arrival the member only picks a new target; with no force it stands still for this step.
    if (dist <= 3) {
        m = crowdChooseTarget(m);
    } else {
        // The pull is 0.035 at whatever distance, so a single neighbour nearer than 3.625 pushes
        // harder than the target pulls.
        m.forceX += dx / dist * 0.035;
        m.forceZ += dz / dist * 0.035;
        for (size_t j = 0; j < members.size(); ++j) {
            if (j == index)
                continue;
            const double ex = m.posX - members[j].posX;
            const double ez = m.posZ - members[j].posZ;
            const double d = std::sqrt(ex * ex + ez * ez);
            // Two members on one spot have no direction to push in: no push.
            if (!(d > 0))
                continue;
            const double s = repulsionStrength(d);
            m.forceX += ex / d * s;
            m.forceZ += ez / d * s;
        }
    }
    // Up to here the forces are distances per frame at 30 frames per second; at 60 they are
    // halved.
    m.forceX *= factor;
    m.forceZ *= factor;
    const double speed = std::sqrt(m.forceX * m.forceX + m.forceZ * m.forceZ);
    m.posX += m.forceX;
    m.posZ += m.forceZ;
    m.headingX = (m.headingX + m.forceX) / 2;
    m.headingZ = (m.headingZ + m.forceZ) / 2;
    // For a heading of 0, 0, as before the first movement, fastAtan2 would return half of pi; the
    // test gives yaw 0.
    const double yaw = m.headingZ == 0 ? 0 : fastAtan2(m.headingX, m.headingZ);
    m.animTime += speed * 35;
    return {m, yaw * radToDegFactor};
}

}  // namespace port
