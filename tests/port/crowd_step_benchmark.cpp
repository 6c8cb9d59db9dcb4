// Cost of one all-pairs crowd step in double precision, engine calls left out.
// Run by hand: wine crowd_step_benchmark.exe
#include <chrono>
#include <cstdio>
#include <vector>

#include "crowd_math.h"
#include "port_globals.h"
#include "port_random.h"

// Spawns a crowd from a fixed seed, then times 3000 passes that step every member against the
// crowd as it stands, and prints the mean microseconds per pass.
int main() {
    using namespace port;
    initPortGlobals();
    PortRandom::setSeed(10);
    for (int i = 1; i <= crowdSize; ++i) {
        CrowdMember m = blankMember;
        spawnPosition(i, m.posX, m.posZ);
        crowd.push_back(crowdChooseTarget(m));
    }
    constexpr int steps = 3000;
    double checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
        for (size_t i = 0; i < crowd.size(); ++i) {
            const MemberStep step = stepMember(crowd, i, 1);
            // Summing and printing the yaw keeps the optimiser from dropping the timed work.
            checksum += step.yawDegrees;
            // Written back at once, so later members in the same pass see this one already moved.
            crowd[i] = step.member;
        }
    }
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    std::printf("crowd step, %d members: %.2f us per step (checksum %g)\n", crowdSize,
                spent.count() / steps, checksum);
    return 0;
}
