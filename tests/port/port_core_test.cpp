// The port's arithmetic: generator, arctangent, steering, camera, frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "camera.h"
#include "crowd_math.h"
#include "frame_rate.h"
#include "port_globals.h"
#include "port_random.h"

namespace port {
namespace {

// Checks the port's arithmetic against fixed numbers, from the random generator through steering
// and the camera to the frame rate text. The generator and the camera are shared global state: the
// fixture puts the camera back before each test, and a test that draws sets the seed itself, since
// each value depends on the draws before it. Later expectations build on earlier ones, as the
// member step tests reuse the first target of seed 10, the repulsion curve and the arctangent's
// values.
class PortCore : public ::testing::Test {
protected:
    void SetUp() override {
        initPortGlobals();
        appReset();
    }
};

// ---- PortRandom

// Expected values worked out apart from this code, from the two recurrences.
TEST_F(PortCore, RandomSequenceFromSeedTen) {
    PortRandom::setSeed(10);
    // The states start from seed + 1 and 998 - seed, here 11 and 988.
    EXPECT_EQ(PortRandom::state1(), 11);
    EXPECT_EQ(PortRandom::state2(), 988);
    const uint32_t expected[] = {854421u,     864918886u,  3850727997u, 1087542432u,
                                 3224618594u, 3856802265u, 229022344u,  2675408546u};
    for (uint32_t value : expected)
        EXPECT_EQ(PortRandom::nextBits(), value);
}

TEST_F(PortCore, RandomSeedsGiveStatesInRange) {
    PortRandom::setSeed(-1);
    EXPECT_EQ(PortRandom::state1(), 1);  // would be 0
    PortRandom::setSeed(998);
    EXPECT_EQ(PortRandom::state2(), 1);  // would be 0
    // The extremes strain both sums: 2147483562 + 1 is exactly the excluded upper bound of the
    // first state, while the maximum plus 1 and 998 minus the minimum do not fit in int32_t at
    // all.
    for (int32_t seed : {-1, 0, 998, 2147483562, -2147483000, std::numeric_limits<int32_t>::max(),
                         std::numeric_limits<int32_t>::min()}) {
        PortRandom::setSeed(seed);
        // Checks the states as seeded, then after one and after two draws.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(PortRandom::state1(), 1) << seed;
            EXPECT_LT(PortRandom::state1(), 2147483563) << seed;
            EXPECT_GE(PortRandom::state2(), 1) << seed;
            EXPECT_LT(PortRandom::state2(), 2147483399) << seed;
            PortRandom::nextBits();
        }
    }
}

TEST_F(PortCore, RandomDrawsCountFromOne) {
    PortRandom::setSeed(10);
    for (uint32_t n : {1u, 30u, 360u}) {
        // Draws run from 1 to n, so slot n must exist and slot 0 stays unused.
        std::vector<int> seen(n + 1, 0);
        // Even for 360 each value is expected about 111 times, so an end value that never turns up
        // is not bad luck.
        for (int i = 0; i < 40000; ++i) {
            const uint32_t v = PortRandom::draw(n);
            // These must be fatal: a value out of range would index past the vector just below.
            ASSERT_GE(v, 1u);
            ASSERT_LE(v, n);
            ++seen[v];
        }
        EXPECT_GT(seen[1], 0) << n;
        EXPECT_GT(seen[n], 0) << n;  // the top value is reachable
    }
    // An empty range gives 0, which no draw from 1 to n can return.
    EXPECT_EQ(PortRandom::draw(0), 0u);
}

TEST_F(PortCore, SeedTenGivesTheSameFirstTargetEveryRun) {
    for (int run = 0; run < 2; ++run) {
        PortRandom::setSeed(10);
        // The angle is 142 * 3.14 / 180 = 2.4771 and the radius 17, so X = 17 * sin = 10.483 and Z
        // = 17 * cos = -13.383. Swapping the two draws or using a more exact pi breaks the 1e-12
        // tolerance.
        const CrowdMember m = crowdChooseTarget(blankMember);
        // draws 142 of 360 and 17 of 30
        EXPECT_NEAR(m.targetX, 10.483068137100627, 1e-12);
        EXPECT_NEAR(m.targetZ, -13.383022171128074, 1e-12);
    }
}

TEST_F(PortCore, TargetsNeverAtRadiusZero) {
    PortRandom::setSeed(10);
    double largest = 0;
    for (int i = 0; i < 5000; ++i) {
        const CrowdMember m = crowdChooseTarget(blankMember);
        const double r = std::hypot(m.targetX, m.targetZ);
        // Radii are whole numbers from 1 to 30, and the margins only absorb rounding in the sine,
        // cosine and hypot.
        ASSERT_GT(r, 0.999);
        ASSERT_LT(r, 30.0001);
        largest = std::max(largest, r);
    }
    EXPECT_GT(largest, 29.999);
}

// ---- fastAtan2

TEST_F(PortCore, FastAtan2Table) {
    struct Case {
        double y, x, expected, tolerance;
    };
    // For x >= 0 the rows fit an angle linear in r = (x - |y|) / (x + |y|), namely 0.785398 * (1 -
    // r). With y = 1 and x = 2, r is 1/3 and the result 0.523599.
    const Case cases[] = {
        {1, 1, 0.785398175, 1e-9},    {1, 0, 1.57079635, 1e-9},
        {-1, 0, -1.57079635, 1e-9},   {1, -1, 2.356194525, 1e-9},
        {-1, -1, -2.356194525, 1e-9}, {0, -1, 3.1415927, 1e-7},  // y = 0 counts as positive
        {0, 1, 1.57e-10, 1e-11},      {1, 2, 0.52359878, 1e-8},  // exact: 0.46364761
        {0, 0, 1.570796350, 1e-9},  // finite where the exact function has no value
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(fastAtan2(c.y, c.x), c.expected, c.tolerance) << c.y << ", " << c.x;
    }
}

TEST_F(PortCore, FastAtan2StaysNearTheExactAngle) {
    double worst = 0;
    for (int i = 0; i < 3600; ++i) {
        const double a = i * 2 * std::numbers::pi / 3600;
        const double y = std::sin(a), x = std::cos(a);
        worst = std::max(worst, std::abs(fastAtan2(y, x) - std::atan2(y, x)));
    }
    // Bounded on both sides, at about 4 degrees, so that swapping in std::atan2 fails the test
    // too; the table above and the yaw values below rest on the approximation.
    EXPECT_LT(worst, 0.0712);
    EXPECT_GT(worst, 0.07);  // it is an approximation, not atan2
}

TEST_F(PortCore, AbsValue) {
    EXPECT_EQ(absValue(-2.5), 2.5);
    EXPECT_EQ(absValue(2.5), 2.5);
    EXPECT_EQ(absValue(0.0), 0.0);
}

// ---- repulsion and the member step

TEST_F(PortCore, RepulsionSegments) {
    struct Case {
        double d, strength;
    };
    // Straight lines join (0, 3), (0.25, 1), (2, 0.1) and (4.5, 0), and beyond that the push is 0.
    // At distance 1 this gives 1 - 0.9 * 0.75 / 1.75 = 0.6142857.
    const Case cases[] = {
        {0, 3},
        {0.125, 2},
        {0.25, 1},  // knot 0.25 on the lowest segment
        {1, 0.6142857142857143},
        {2, 0.1},  // knot 2 on the middle segment
        {3, 0.06},
        {4.5, 0},
        {4.5000001, 0},
        {5, 0},
        {1000, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(repulsionStrength(c.d), c.strength, 1e-12) << c.d;
    // Comparisons with NaN are false, so the result depends on which branch is the fallback; it
    // has to be the one that gives 0.
    EXPECT_EQ(repulsionStrength(std::nan("")), 0);
    // Knots sit on the segment below, and the curve is continuous there.
    EXPECT_NEAR(repulsionStrength(2.0000001), 0.1, 1e-6);
    EXPECT_NEAR(repulsionStrength(0.2500001), 1, 1e-6);
}

TEST_F(PortCore, SpawnCircleStartsAtMemberOne) {
    double x, z;
    // The angle is 6.28 * i / 100 on a circle of radius 20. Member 1 sits at 0.0628, and member
    // 100 at 6.28, just short of a full turn, which is why its X is slightly negative.
    spawnPosition(1, x, z);
    EXPECT_NEAR(x, 1.255174585608595, 1e-12);
    EXPECT_NEAR(z, 19.960574559857797, 1e-12);
    spawnPosition(100, x, z);
    EXPECT_NEAR(x, -0.0637060358627598, 1e-12);
    EXPECT_NEAR(z, 19.999898538267505, 1e-12);
}

CrowdMember memberAt(double x, double z, double targetX, double targetZ) {
    CrowdMember m;
    m.posX = x;
    m.posZ = z;
    m.targetX = targetX;
    m.targetZ = targetZ;
    return m;
}

TEST_F(PortCore, ArrivalAtThreeChoosesANewTargetAndStands) {
    PortRandom::setSeed(10);
    // The target is exactly 3 away, which still counts as arrived; the seek test below starts from
    // 3.0001. The neighbour at 0.5 is well within pushing range.
    std::vector<CrowdMember> members = {memberAt(0, 0, 0, 3), memberAt(0.5, 0, 40, 0)};
    members[0].animTime = 7;
    const MemberStep step = stepMember(members, 0, 1);
    EXPECT_EQ(step.member.posX, 0);
    EXPECT_EQ(step.member.posZ, 0);
    EXPECT_EQ(step.member.forceX, 0);  // not pushed by its close neighbour either
    EXPECT_EQ(step.member.forceZ, 0);
    EXPECT_EQ(step.member.animTime, 7);
    // The first target of seed 10, so the step drew nothing else before choosing it.
    EXPECT_NEAR(step.member.targetX, 10.483068137100627, 1e-12);
    EXPECT_EQ(step.yawDegrees, 0);
}

TEST_F(PortCore, SeekIsScaledByTheFrameFactor) {
    struct Case {
        double fps, expectedStep;
    };
    // The factor is 30 / fps and the full step 0.035: at 60 fps 0.5 * 0.035 = 0.0175, at 15 fps 2
    // * 0.035 = 0.07. Speed over time therefore stays the same.
    for (const Case c : {Case{30, 0.035}, Case{60, 0.0175}, Case{15, 0.07}}) {
        std::vector<CrowdMember> members = {memberAt(0, 0, 0, 3.0001)};
        const MemberStep step = stepMember(members, 0, frameFactor(c.fps));
        EXPECT_NEAR(step.member.posZ, c.expectedStep, 1e-15) << c.fps;
        EXPECT_NEAR(step.member.forceZ, c.expectedStep, 1e-15);
        // From rest the heading takes up only half of the new force, which smooths turns.
        EXPECT_NEAR(step.member.headingZ, c.expectedStep / 2, 1e-15);
        EXPECT_NEAR(step.member.animTime, c.expectedStep * 35, 1e-13);
        EXPECT_EQ(step.member.posX, 0);
    }
}

TEST_F(PortCore, NeighboursPushAwayByDistance) {
    struct Case {
        double gap, push;
    };
    for (const Case c : {Case{2, 0.1}, Case{0.25, 1}, Case{5, 0}, Case{1e-9, 3}}) {
        // Seeks along +Z, neighbour on its -X side pushes it towards +X.
        std::vector<CrowdMember> members = {memberAt(0, 0, 0, 50), memberAt(-c.gap, 0, 0, 0)};
        const MemberStep step = stepMember(members, 0, 1);
        // At a gap of 1e-9 the curve gives 3 - 8e-9, not quite 3, which the 1e-7 tolerance covers.
        EXPECT_NEAR(step.member.forceX, c.push, 1e-7) << c.gap;
        EXPECT_NEAR(step.member.forceZ, 0.035, 1e-15) << c.gap;
    }
}

TEST_F(PortCore, TwoMembersOnOneSpotStayFinite) {
    std::vector<CrowdMember> members = {memberAt(1, 1, 1, 40), memberAt(1, 1, 1, 40),
                                        memberAt(1, 1, 1, 40)};
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < members.size(); ++i) {
            const MemberStep step = stepMember(members, i, 1);
            for (double v : {step.member.posX, step.member.posZ, step.member.forceX,
                             step.member.forceZ, step.member.headingX, step.member.headingZ,
                             step.member.animTime, step.yawDegrees}) {
                // At distance 0 a direction found by dividing by the distance would be NaN, and
                // through the write-back below it would spread to the members stepped later.
                ASSERT_TRUE(std::isfinite(v));
            }
            members[i] = step.member;
        }
    }
    // The first had no direction to be pushed in: only the seek moved it.
    EXPECT_GT(members[0].posZ, 1);
}

TEST_F(PortCore, FacingFollowsTheHeading) {
    // Along X only: headingZ stays exactly 0, so yaw is 0 whatever headingX is.
    std::vector<CrowdMember> members = {memberAt(0, 0, 40, 0)};
    MemberStep step = stepMember(members, 0, 1);
    EXPECT_GT(step.member.headingX, 0);
    EXPECT_EQ(step.yawDegrees, 0);
    // Along -Z: half a turn, in the port's own degree factor.
    members = {memberAt(0, 0, 0, -40)};
    step = stepMember(members, 0, 1);
    // This is 180.0053, not 180, because the arctangent and the degree factor use different values
    // of pi.
    EXPECT_NEAR(step.yawDegrees, 3.1415927 * 180 / 3.1415, 1e-5);
    // Diagonal +X +Z: a quarter of that.
    members = {memberAt(0, 0, 30, 30)};
    step = stepMember(members, 0, 1);
    EXPECT_NEAR(step.yawDegrees, 0.785398175 * 180 / 3.1415, 1e-6);
}

TEST_F(PortCore, FrameFactorGuardsUnusableRates) {
    EXPECT_EQ(frameFactor(30), 1);
    EXPECT_EQ(frameFactor(60), 0.5);
    // The last rate is positive, yet 30 / 1e-320 overflows to infinity, so testing for a rate
    // above zero is not enough.
    for (double bad : {0.0, -30.0, std::nan(""), 1e-320})
        EXPECT_EQ(frameFactor(bad), 1) << bad;
}

// ---- camera

struct KeyFake {
    // Static because applyMovementKeys is handed a plain function, which can carry no state. The
    // list outlives a test, so each user assigns it first.
    static inline std::vector<int> held;
    static inline std::vector<int> asked;
    static int read(int key) {
        asked.push_back(key);
        for (int h : held) {
            if (h == key)
                return -32767;  // 0x8001 as a 16-bit signed state
        }
        return 0;
    }
};

constexpr int W = 0x57, S = 0x53, A = 0x41, D = 0x44;

TEST_F(PortCore, MovementMakesOneStepByPriority) {
    struct Case {
        std::vector<int> held;
        double x, y, z;
        std::vector<int> asked;
    };
    // Keys are polled in the order W, S, A, D and polling stops at the first one held. W with A
    // therefore moves along -Z only, after a single query, and there are no diagonal steps.
    const Case cases[] = {
        {{}, 0, 2, 0, {W, S, A, D}},     {{W}, 0, 2, -0.3, {W}},
        {{S}, 0, 2, 0.3, {W, S}},        {{A}, -0.3, 2, 0, {W, S, A}},
        {{D}, 0.3, 2, 0, {W, S, A, D}},  {{W, A}, 0, 2, -0.3, {W}},
        {{W, S}, 0, 2, -0.3, {W}},       {{S, D}, 0, 2, 0.3, {W, S}},
        {{A, D}, -0.3, 2, 0, {W, S, A}},
    };
    for (const Case &c : cases) {
        appReset();
        KeyFake::held = c.held;
        KeyFake::asked.clear();
        applyMovementKeys(&KeyFake::read);
        // The degree factor is 3.1415926 / 180, so a side step leaves about 1e-8 on Z.
        EXPECT_NEAR(camX, c.x, 1e-7) << ::testing::PrintToString(c.held);
        EXPECT_NEAR(camY, c.y, 1e-7) << ::testing::PrintToString(c.held);
        EXPECT_NEAR(camZ, c.z, 1e-7) << ::testing::PrintToString(c.held);
        EXPECT_EQ(KeyFake::asked, c.asked) << ::testing::PrintToString(c.held);
    }
}

TEST_F(PortCore, MovementFollowsRateAndAngles) {
    KeyFake::held = {W};
    // The step is 0.3 * 30 / rate, so 60 fps gives 0.15 and 15 fps gives 0.6.
    for (auto [rate, step] : {std::pair{60.0, 0.15}, {15.0, 0.6}, {30.0, 0.3}}) {
        appReset();
        frameRate = rate;
        applyMovementKeys(&KeyFake::read);
        EXPECT_NEAR(camZ, -step, 1e-9) << rate;
    }
    appReset();
    // Set after appReset, which would put it back to 0. A yaw of 90 turns forward from -Z to -X,
    // and left from -X to +Z.
    camYaw = 90;
    applyMovementKeys(&KeyFake::read);
    EXPECT_NEAR(camX, -0.3, 1e-7);
    EXPECT_NEAR(camZ, 0, 1e-7);
    KeyFake::held = {A};
    appReset();
    camYaw = 90;
    applyMovementKeys(&KeyFake::read);
    EXPECT_NEAR(camZ, 0.3, 1e-7);
    // A positive pitch makes W climb by sin(30°) of the step.
    KeyFake::held = {W};
    appReset();
    camPitch = 30;
    applyMovementKeys(&KeyFake::read);
    EXPECT_NEAR(camY, 2 + 0.15, 1e-7);
    EXPECT_NEAR(camZ, -0.3 * std::cos(std::numbers::pi / 6), 1e-7);
    EXPECT_EQ(camPitch, 30);  // moving never turns
}

TEST_F(PortCore, MouseLookTurnsAndClampsPitch) {
    struct Case {
        double pitch;
        int dx, dy;
        double yaw, expectedPitch;
    };
    // One mouse count is 0.3 degrees, and yaw runs against dx. A dy of 400 would give 120 and 85 +
    // 0.3 * 20 would give 91; both stop at 90.
    const Case cases[] = {
        {0, 0, 0, 0, 0},    {0, 100, 0, -30, 0},   {0, 0, -100, 0, -30},
        {0, 0, 400, 0, 90}, {0, 0, -400, 0, -90},  {90, 0, 0, 0, 90},
        {85, 0, 20, 0, 90}, {-85, 0, -20, 0, -90}, {0, 1, 0, -0.3, 0},
    };
    for (const Case &c : cases) {
        appReset();
        camPitch = c.pitch;
        appApplyMouseLook(c.dx, c.dy);
        EXPECT_NEAR(camYaw, c.yaw, 1e-12) << c.dx << ", " << c.dy;
        EXPECT_NEAR(camPitch, c.expectedPitch, 1e-12) << c.dx << ", " << c.dy;
    }
    appReset();
    for (int i = 0; i < 20; ++i)
        appApplyMouseLook(100, 0);
    EXPECT_NEAR(camYaw, -600, 1e-9);  // never wrapped
}

// ---- frame rate

TEST_F(PortCore, CounterWordsJoinLowFirst) {
    EXPECT_EQ(counterValue(5, 1), 4294967296.0 + 5);
    // 21 bits in the high word and 32 in the low one fill the 53 bits a double holds exactly, so
    // equality can be demanded.
    EXPECT_EQ(counterValue(0xFFFFFFFFu, 0x001FFFFFu), 9007199254740991.0);  // 2^53 - 1, exact
}

TEST_F(PortCore, MeasuredRateAndItsGuards) {
    // The rate is frames * frequency / elapsed counts: 3 * 1e7 / 1e6 = 30. When that cannot be
    // worked out, the first argument, the previous rate, comes back unchanged, as with 42 below.
    EXPECT_DOUBLE_EQ(measureFps(30, 3, 1e7 + 1e6, 1e7, 1e7), 30);   // 3 frames in 0.1 s
    EXPECT_DOUBLE_EQ(measureFps(30, 3, 1e7 + 1e8, 1e7, 1e7), 0.3);  // over ten seconds
    EXPECT_EQ(measureFps(42, 3, 500, 100, 0), 42);                  // frequency unknown
    EXPECT_EQ(measureFps(42, 3, 100, 100, 1e7), 42);                // no counter time passed
    EXPECT_EQ(measureFps(42, 3, 100, 200, 1e7), 42);                // counter ran backwards
}

TEST_F(PortCore, FpsTextWritesTenSignificantDigits) {
    struct Case {
        double rate;
        const char *text;
    };
    // 1234567890 has just ten digits and is written out, while 1e10 needs eleven and switches to
    // an exponent. Trailing zeros are dropped, so 30 stays "30".
    const Case cases[] = {
        {30, "FPS: 30"},
        {1000.0 / 7, "FPS: 142.8571429"},
        {62.5, "FPS: 62.5"},
        {33.333332, "FPS: 33.333332"},
        {0.0001, "FPS: 0.0001"},
        {1e10, "FPS: 1e+10"},
        {1234567890, "FPS: 1234567890"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fpsText(c.rate), c.text);
}

}  // namespace
}  // namespace port
