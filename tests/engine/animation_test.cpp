// The pose of an animated model at chosen times and weights, and its skin.
#include "engine_test_support.h"

#include <cmath>

#include "animation.h"

namespace kvtest {
namespace {

class AnimationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        top = engine.addNodes(KvRootNode, loadFigure());
        model = engine.getNodeChild(top, "figure", 0, true);
        hip = engine.getNodeChild(top, "hip", 0, true);
        turn = loadTurn();
        ASSERT_TRUE(engine.setupModelAnimStage(model, 0, turn, "", false));
    }

    // Where the hip's pose takes the point (1, 0, 0) of its own frame.
    std::array<float, 3> hipPoint() {
        const float *rel = nullptr;
        EXPECT_TRUE(engine.getNodeTransformMatrices(hip, &rel, nullptr));
        const float in[3] = {1, 0, 0};
        std::array<float, 3> out{};
        transformPoint(rel, in, out.data());
        return out;
    }

    KvNode top = 0, model = 0, hip = 0;
    KvResource turn = 0;
};

// The turn animation at angle a degrees about Z and translation x.
std::array<float, 3> turned(float degrees, float x) {
    float a = degrees * 3.14159265f / 180;
    return {std::cos(a) + x, std::sin(a) + 1, 0};
}

void expectNear(std::array<float, 3> actual, std::array<float, 3> expected) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

TEST_F(AnimationTest, PoseAtAnyTimeLoopsOverTheFrames) {
    struct Case {
        float time;
        float degrees, x;
    };
    const Case cases[] = {
        {0, 0, 0},         {1, 90, 1}, {0.5f, 45, 0.5f},
        {2, 180, 2},       {4, 0, 0},  {5.5f, 135, 1.5f},  // loops: 5.5 is 1.5
        {3.5f, 315, 1.5f},                                 // the last frame blends into the first
        {-1, 270, 3},   // before the start counts back from the end
        {4001, 90, 1},  // far into the walk
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        ASSERT_TRUE(engine.setModelAnimParams(model, 0, c.time, 1.0f));
        expectNear(hipPoint(), turned(c.degrees, c.x));
    }
}

TEST_F(AnimationTest, WeightZeroLeavesTheBindPoseAndWeightsBetweenBlendTowardsIt) {
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 0.0f));
    expectNear(hipPoint(), {1, 1, 0});  // the bind pose: 1 up, unrotated
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 1.0f));
    expectNear(hipPoint(), turned(90, 1));
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 0.5f));
    expectNear(hipPoint(), turned(45, 0.5f));
    // Clearing the stage goes back to the bind pose.
    ASSERT_TRUE(engine.setupModelAnimStage(model, 0, 0, "", false));
    expectNear(hipPoint(), {1, 1, 0});
}

TEST_F(AnimationTest, StartNodeLimitsTheStageToThatSubtree) {
    ASSERT_TRUE(engine.setupModelAnimStage(model, 0, turn, "knee", false));
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 1.0f));
    expectNear(hipPoint(), {1, 1, 0});  // the hip is outside the knee's subtree
    ASSERT_TRUE(engine.setupModelAnimStage(model, 0, turn, "hip", false));
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 1.0f));
    expectNear(hipPoint(), turned(90, 1));
}

TEST_F(AnimationTest, NearestFrameOptionSnapsToAFrame) {
    ASSERT_TRUE(engine.setOption(KvOption_FastAnimation, 1));
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1.4f, 1.0f));
    expectNear(hipPoint(), turned(90, 1));
}

TEST_F(AnimationTest, SkinningMatricesMoveVerticesWithTheirJoints) {
    ASSERT_TRUE(engine.setModelAnimParams(model, 0, 1, 1.0f));
    engine.buildFrame();
    const kv::Node *modelNode = engine.scene().get(model);
    const kv::Resource *geometry = engine.resources().get(modelNode->geometry);
    std::vector<glm::mat4> skin;
    kv::skinningMatrices(engine.scene(), *modelNode, *geometry->geometry, skin);
    ASSERT_EQ(skin.size(), 2u);
    // In the bind pose the hip is at (0, 1) and the knee at (0, 0.5). The pose
    // turns the hip 90 degrees about Z and puts it at (1, 1): a vertex 1 to
    // the right of each joint ends up 1 above it, and the knee hangs 0.5 to
    // the hip's new right, which is +x.
    glm::vec4 hipVertex = skin[0] * glm::vec4(1, 1, 0, 1);
    expectNear({hipVertex.x, hipVertex.y, hipVertex.z}, {1, 2, 0});
    glm::vec4 knee = skin[1] * glm::vec4(1, 0.5f, 0, 1);
    expectNear({knee.x, knee.y, knee.z}, {1.5f, 2, 0});
}

TEST_F(AnimationTest, BadStageArgumentsAreRefused) {
    EXPECT_FALSE(engine.setupModelAnimStage(model, 16, turn, "", false));
    EXPECT_FALSE(engine.setupModelAnimStage(model, 0, 0xdeadbeef, "", false));
    EXPECT_FALSE(engine.setupModelAnimStage(hip, 0, turn, "", false));
    EXPECT_FALSE(engine.setModelAnimParams(model, 16, 1, 1));
    for (float bad : {INFINITY, -INFINITY, NAN})
        EXPECT_FALSE(engine.setModelAnimParams(model, 0, bad, 1)) << bad;
    EXPECT_FALSE(engine.setModelAnimParams(model, 0, 1, NAN));
    EXPECT_FALSE(engine.setModelMorpher(model, "smile", 1));
}

}  // namespace
}  // namespace kvtest
