#include "crowd.h"

#include "recording_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

CrowdMember memberAt(float x, float z, float tx, float tz, NodeId node = 10) {
    CrowdMember m{};
    m.posX = x;
    m.posZ = z;
    m.targetX = tx;
    m.targetZ = tz;
    m.node = node;
    return m;
}

// The step as written out straight, pair by pair with every root: the oracle
// for the scan in Crowd::step, which skips far pairs and batches the rest.
void referenceStep(std::vector<CrowdMember> &members, float fps) {
    const double f = 30.0 / fps;
    for (size_t i = 0; i < members.size(); ++i) {
        CrowdMember &m = members[i];
        m.forceX = m.forceZ = 0.0f;
        const double dx = static_cast<double>(m.targetX) - m.posX;
        const double dz = static_cast<double>(m.targetZ) - m.posZ;
        const float dist = std::sqrt(static_cast<float>(dx * dx + dz * dz));
        if (dist > 3.0f) {
            m.forceX += static_cast<float>(dx / dist) * 0.035f;
            m.forceZ += static_cast<float>(dz / dist) * 0.035f;
            for (size_t k = 0; k < members.size(); ++k) {
                if (k == i)
                    continue;
                const double ex = static_cast<double>(m.posX) - members[k].posX;
                const double ez = static_cast<double>(m.posZ) - members[k].posZ;
                const float d = std::sqrt(static_cast<float>(ex * ex + ez * ez));
                if (d == 0.0f)
                    continue;
                const float ux = static_cast<float>(ex / d);
                const float uz = static_cast<float>(ez / d);
                const float s = repulsionStrength(d);
                m.forceX += ux * s;
                m.forceZ += uz * s;
            }
        } else {
            Crowd::chooseTarget(m);
        }
        m.forceX = static_cast<float>(m.forceX * f);
        m.forceZ = static_cast<float>(m.forceZ * f);
        const float speed = std::sqrt(m.forceX * m.forceX + m.forceZ * m.forceZ);
        m.posX += m.forceX;
        m.posZ += m.forceZ;
        m.headingX = (m.headingX + m.forceX) * 0.5f;
        m.headingZ = (m.headingZ + m.forceZ) * 0.5f;
        m.animTime += speed * 35.0f;
    }
}

bool sameBits(const CrowdMember &a, const CrowdMember &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(CrowdMemberTest, TenFieldsOfFourBytesInOrder) {
    EXPECT_EQ(sizeof(CrowdMember), 40u);
    EXPECT_EQ(offsetof(CrowdMember, posX), 0u);
    EXPECT_EQ(offsetof(CrowdMember, headingZ), 28u);
    EXPECT_EQ(offsetof(CrowdMember, node), 32u);
    EXPECT_EQ(offsetof(CrowdMember, animTime), 36u);
}

TEST(RepulsionStrengthTest, KnotsSegmentsAndBeyond) {
    struct Case {
        float d, strength, tolerance;
    };
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f},        {0.125f, 2.0f, 0.0f},      {0.25f, 1.0f, 0.0f},
        {0.2500001f, 1.0f, 1e-6f}, {1.0f, 0.6142857f, 1e-6f}, {2.0f, 0.1f, 1e-6f},
        {2.0000002f, 0.1f, 1e-6f}, {3.0f, 0.06f, 1e-6f},      {4.5f, 0.0f, 1e-6f},
        {4.5000005f, 0.0f, 0.0f},  {5.0f, 0.0f, 0.0f},        {1000.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(repulsionStrength(c.d), c.strength, c.tolerance) << "d = " << c.d;
}

TEST(RepulsionStrengthTest, AKnotBelongsToTheSegmentBelowIt) {
    // Worked by hand in floats. The line of (0.25, 1) to (2, 0.1): slope
    // (1 - 0.1f) / (0.25 - 2) = 0.9f / -1.75 = -0x1.075074p-1, intercept
    // 0.1f - slope x 2 = 0x1.20ea0ep+0, so at 2 it gives 0x1.9999ap-4
    // (0.100000024). The line of (2, 0.1) to (4.5, 0): slope -0.04f
    // (-0x1.47ae14p-5), intercept 0.18f (0x1.70a3d6p-3), at 2 0x1.999998p-4
    // (0.099999994). The knot 2 takes the line below it.
    EXPECT_EQ(repulsionStrength(2.0f), 0x1.9999ap-4f);
    // Just past the knot, the line above: -0.04f x 2.0000002f + 0.18f.
    EXPECT_EQ(repulsionStrength(0x1.000002p+1f), 0x1.999996p-4f);
    // At 0.25 both neighbouring lines give exactly 1, at 4.5 the line and the
    // rest beyond both give 0, at 0 the first line its intercept 3.
    EXPECT_EQ(repulsionStrength(0.25f), 1.0f);
    EXPECT_EQ(repulsionStrength(4.5f), 0.0f);
    EXPECT_EQ(repulsionStrength(0.0f), 3.0f);
}

TEST(RepulsionStrengthTest, FallsSteadilyFromThreeToZero) {
    float previous = repulsionStrength(0.0f);
    for (float d = 0.01f; d < 5.0f; d += 0.01f) {
        const float s = repulsionStrength(d);
        EXPECT_LE(s, previous + 1e-6f) << "d = " << d;
        EXPECT_GE(s, -1e-6f) << "d = " << d;
        previous = s;
    }
}

class CrowdTest : public ::testing::Test {
protected:
    RecordingTrace trace;
    Crowd crowd;
};

TEST_F(CrowdTest, SpawnPlacesAHundredOnAnOpenCircle) {
    crowd.spawn();
    ASSERT_EQ(crowd.members.size(), 100u);
    struct Case {
        int index;
        float x, z;
    };
    const Case cases[] = {
        {0, 0.0f, 20.0f}, {25, 20.0f, 0.016f}, {50, 0.032f, -20.0f}, {99, -1.319f, 19.956f}};
    for (const Case &c : cases) {
        EXPECT_NEAR(crowd.members[c.index].posX, c.x, 1e-3) << "member " << c.index;
        EXPECT_NEAR(crowd.members[c.index].posZ, c.z, 1e-3) << "member " << c.index;
    }
    for (const CrowdMember &m : crowd.members) {
        EXPECT_EQ(m.forceX, 0.0f);
        EXPECT_EQ(m.forceZ, 0.0f);
        EXPECT_EQ(m.headingX, 0.0f);
        EXPECT_EQ(m.headingZ, 0.0f);
        EXPECT_EQ(m.animTime, 0.0f);
        EXPECT_LE(std::hypot(m.targetX, m.targetZ), 29.0001f);
    }
}

TEST_F(CrowdTest, SpawnCallsInOrder) {
    crowd.spawn();
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 3u + 3u * 100u);
    EXPECT_EQ(calls[0].line, "addResource(0, \"man.scene.xml\", 0) = " + calls[0].result->text);
    EXPECT_EQ(calls[1].name, "addResource");
    EXPECT_EQ(calls[1].arg(0).asInt(), 2);
    EXPECT_EQ(calls[1].arg(1).asString(), "man.anim");
    EXPECT_EQ(calls[1].arg(2).asInt(), 0);
    EXPECT_EQ(calls[2].line, "loadResourcesFromDisk(\"content\") = 1");
    const int64_t character = calls[0].result->asInt();
    const int64_t walk = calls[1].result->asInt();
    for (int i = 0; i < 100; ++i) {
        const trace::Call &add = calls[3 + 3 * i];
        const trace::Call &stage = calls[4 + 3 * i];
        const trace::Call &place = calls[5 + 3 * i];
        ASSERT_EQ(add.name, "addNodes");
        EXPECT_EQ(add.arg(0).asInt(), 1);
        EXPECT_EQ(add.arg(1).asInt(), character);
        const int64_t node = add.result->asInt();
        EXPECT_EQ(crowd.members[i].node, static_cast<NodeId>(node));
        ASSERT_EQ(stage.name, "setupModelAnimStage");
        EXPECT_EQ(stage.arg(0).asInt(), node);
        EXPECT_EQ(stage.arg(1).asInt(), 0);
        EXPECT_EQ(stage.arg(2).asInt(), walk);
        EXPECT_EQ(stage.arg(3).asString(), "");
        EXPECT_EQ(stage.arg(4).asInt(), 0);
        ASSERT_EQ(place.name, "setNodeTransform");
        EXPECT_EQ(place.arg(0).asInt(), node);
        const std::vector<float> expected = {static_cast<float>(node),
                                             crowd.members[i].posX,
                                             0.02f,
                                             crowd.members[i].posZ,
                                             0,
                                             0,
                                             0,
                                             1,
                                             1,
                                             1};
        EXPECT_EQ(floatArgs(place), expected) << place;
    }
}

TEST_F(CrowdTest, ArrivalRadiusIsThreeInclusive) {
    struct Case {
        float targetX;
        bool seeks;
    };
    for (const Case c :
         {Case{3.0f, false}, Case{2.0f, false}, Case{3.0001f, true}, Case{10.0f, true}}) {
        crowd.members = {memberAt(0, 0, c.targetX, 0)};
        crowd.members[0].animTime = 5.0f;
        crowd.step(30.0f);
        const CrowdMember &m = crowd.members[0];
        if (c.seeks) {
            EXPECT_EQ(m.posX, 0.035f) << "target " << c.targetX;
            EXPECT_EQ(m.targetX, c.targetX);
            EXPECT_EQ(m.animTime, 5.0f + 0.035f * 35.0f);
        } else {
            EXPECT_EQ(m.posX, 0.0f) << "target " << c.targetX;
            EXPECT_EQ(m.posZ, 0.0f);
            EXPECT_EQ(m.forceX, 0.0f);
            EXPECT_EQ(m.animTime, 5.0f) << "a member that stands keeps its pose";
        }
    }
}

TEST_F(CrowdTest, SeekLengthAndFrameFactor) {
    struct Case {
        float fps, step;
    };
    for (const Case c : {Case{30.0f, 0.035f}, Case{60.0f, 0.0175f}, Case{15.0f, 0.07f}}) {
        crowd.members = {memberAt(0, 0, 0, 25)};
        crowd.step(c.fps);
        EXPECT_EQ(crowd.members[0].forceZ, c.step) << "fps " << c.fps;
        EXPECT_EQ(crowd.members[0].posZ, c.step);
        EXPECT_EQ(crowd.members[0].forceX, 0.0f);
    }
    // The seek has the same length at any distance and in any direction.
    crowd.members = {memberAt(1, 2, -20, 17)};
    crowd.step(30.0f);
    EXPECT_NEAR(std::hypot(crowd.members[0].forceX, crowd.members[0].forceZ), 0.035, 1e-8);
}

TEST_F(CrowdTest, YawFollowsTheSmoothedHeading) {
    struct Case {
        const char *name;
        float headingX, headingZ;  // before the step; the member is at its target
        float yawDegrees;
    };
    // With the target reached the step adds nothing and halves the heading,
    // which isolates the facing rule. 57.29747 turns pi into 180.0053.
    const Case cases[] = {
        {"along +Z", 0.0f, 1.0f, 0.0f},           {"along +X", 1.0f, 1e-30f, 90.00265f},
        {"along -Z", 0.0f, -1.0f, 180.00530f},    {"along -X", -1.0f, 1e-30f, -90.00265f},
        {"headingZ exactly 0", 1.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        trace.clear();
        CrowdMember m = memberAt(5, 5, 5, 5, 42);
        m.headingX = c.headingX;
        m.headingZ = c.headingZ;
        crowd.members = {m};
        std::srand(1);
        crowd.step(30.0f);
        const auto calls = trace::named(trace.calls(), "setNodeTransform");
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_NEAR(calls[0].arg(5).asFloat(), c.yawDegrees, 1e-3) << c.name;
        EXPECT_EQ(crowd.members[0].headingX, c.headingX * 0.5f) << c.name;
    }
}

TEST_F(CrowdTest, StepCallsPerMemberInIndexOrder) {
    crowd.members = {memberAt(0, 0, 0, 10, 7), memberAt(10, 0, 10, 10, 8)};
    crowd.step(30.0f);
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 4u);
    const std::vector<float> first = {
        7, crowd.members[0].posX, 0.02f, crowd.members[0].posZ, 0, 0, 0, 1, 1, 1};
    EXPECT_EQ(calls[0].name, "setNodeTransform");
    EXPECT_EQ(floatArgs(calls[0]), first);
    EXPECT_EQ(calls[1].name, "setModelAnimParams");
    const std::vector<float> anim = {7, 0, 0.035f * 35.0f, 1.0f};
    EXPECT_EQ(floatArgs(calls[1]), anim);
    EXPECT_EQ(calls[2].arg(0).asInt(), 8);
    EXPECT_EQ(calls[3].name, "setModelAnimParams");
    EXPECT_EQ(calls[3].arg(0).asInt(), 8);
}

TEST_F(CrowdTest, RepulsionPushesAwayByDistance) {
    struct Case {
        float gap, strength;
    };
    // The seeker walks along +Z; its neighbour stands on its -X side.
    for (const Case c :
         {Case{2.0f, 0.1f}, Case{0.25f, 1.0f}, Case{1e-4f, 3.0f}, Case{5.0f, 0.0f}}) {
        crowd.members = {memberAt(0, 0, 0, 20), memberAt(-c.gap, 0, -c.gap, 0)};
        crowd.step(30.0f);
        EXPECT_NEAR(crowd.members[0].forceX, c.strength, 1e-3) << "gap " << c.gap;
        EXPECT_EQ(crowd.members[0].forceZ, 0.035f) << "gap " << c.gap;
    }
}

TEST_F(CrowdTest, RepulsionIsOneSidedAfterANewTarget) {
    // Member 0 has arrived; member 1 seeks one unit away from it.
    crowd.members = {memberAt(0, 0, 0, 0), memberAt(1, 0, 1, 20)};
    crowd.step(30.0f);
    EXPECT_EQ(crowd.members[0].posX, 0.0f) << "the arriving member is pushed by nobody";
    EXPECT_EQ(crowd.members[0].posZ, 0.0f);
    EXPECT_NEAR(crowd.members[1].forceX, repulsionStrength(1.0f), 1e-6) << "but it still pushes";

    // The same with the seeker first: it sees the arriving member where it stands.
    crowd.members = {memberAt(1, 0, 1, 20), memberAt(0, 0, 0, 0)};
    crowd.step(30.0f);
    EXPECT_NEAR(crowd.members[0].forceX, repulsionStrength(1.0f), 1e-6);
    EXPECT_EQ(crowd.members[1].posX, 0.0f);
}

TEST_F(CrowdTest, LaterMembersSeeTheNewPositionsOfEarlierOnes) {
    // Member 0 starts just out of member 1's reach and walks into it before
    // member 1 is measured: only its new position pushes member 1.
    crowd.members = {memberAt(-4.52f, 0, 20, 0), memberAt(0, 0, 0, 20)};
    crowd.step(30.0f);
    const float d = 0.0f - crowd.members[0].posX;
    ASSERT_LT(d, 4.5f);
    EXPECT_GT(crowd.members[1].forceX, 0.0f);
    EXPECT_FLOAT_EQ(crowd.members[1].forceX, repulsionStrength(d));
}

TEST_F(CrowdTest, TwoMembersOnOneSpotStayFinite) {
    crowd.members = {memberAt(2, 2, 2, 20), memberAt(2, 2, 20, 2), memberAt(2, 2, 2, 2)};
    for (int i = 0; i < 3; ++i)
        crowd.step(30.0f);
    for (const CrowdMember &m : crowd.members)
        for (float v : {m.posX, m.posZ, m.forceX, m.forceZ, m.headingX, m.headingZ, m.animTime})
            EXPECT_TRUE(std::isfinite(v));
    // In the first step the pair on one spot pushed each other not at all.
    crowd.members = {memberAt(2, 2, 2, 20), memberAt(2, 2, 20, 2)};
    crowd.step(30.0f);
    EXPECT_EQ(crowd.members[0].forceX, 0.0f);
    EXPECT_EQ(crowd.members[0].forceZ, 0.035f);
}

TEST_F(CrowdTest, ChosenTargetsStayWithin29OfTheOrigin) {
    std::srand(3);
    CrowdMember m{};
    bool sawOrigin = false;
    for (int i = 0; i < 5000; ++i) {
        Crowd::chooseTarget(m);
        const float r = std::hypot(m.targetX, m.targetZ);
        EXPECT_LE(r, 29.0001f);
        sawOrigin = sawOrigin || r == 0.0f;
    }
    EXPECT_TRUE(sawOrigin) << "radius 0 puts the target on the origin";
}

TEST_F(CrowdTest, ChosenTargetIsTheDrawnBearingAndRadius) {
    // The C runtime's rand: seed x 214013 + 2531011, bits 16 to 30. Each seed
    // below gives a first draw that is the bearing in degrees (mod 360) and a
    // second that is the radius (mod 30). The bearing is turned with 6.28,
    // not 2 pi: at 180 degrees it is 3.14f, whose sine 0.00159255 puts the
    // target 0.0318510 off the axis; at 359 degrees 6.26255608f.
    struct Case {
        unsigned seed;
        int degrees, radius;
        float x, z;
    };
    const Case cases[] = {
        {319, 0, 29, 0.0f, 29.0f},
        {22620, 90, 10, 9.99999714f, 0.00796274282f},
        {3571, 180, 20, 0.0318509601f, -19.9999752f},
        {13991, 359, 1, -0.0206277687f, 0.999787211f},
    };
    for (const Case &c : cases) {
        std::srand(c.seed);
        const int degrees = std::rand() % 360, radius = std::rand() % 30;
        ASSERT_EQ(degrees, c.degrees) << "seed " << c.seed << ": not the C runtime's rand";
        ASSERT_EQ(radius, c.radius) << "seed " << c.seed;
        std::srand(c.seed);
        CrowdMember m = memberAt(5, 5, 0, 0);
        Crowd::chooseTarget(m);
        const float tolerance = 1e-6f * std::max(1.0f, std::fabs(c.z));
        EXPECT_NEAR(m.targetX, c.x, tolerance) << c.degrees << " degrees, radius " << c.radius;
        EXPECT_NEAR(m.targetZ, c.z, tolerance) << c.degrees << " degrees, radius " << c.radius;
        EXPECT_EQ(m.posX, 5.0f) << "only the target changes";
    }
}

TEST_F(CrowdTest, StepMatchesThePlainPairByPairForm) {
    // Bit for bit over many steps of a spawned crowd, at changing frame rates.
    SetEnvironmentVariableA("KORVANE_TRACE", "");
    crowd.spawn();
    std::vector<CrowdMember> expected = crowd.members;
    const float rates[] = {30.0f, 59.94f, 17.5f, 144.0f};
    for (int s = 0; s < 400; ++s) {
        const float fps = rates[s % 4];
        std::srand(100 + s);
        crowd.step(fps);
        std::srand(100 + s);
        referenceStep(expected, fps);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(sameBits(crowd.members[i], expected[i]))
                << "step " << s << ", member " << i;
    }
}
