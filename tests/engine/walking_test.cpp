// The generated walker spawned and stepped with the crowd's own calls: the
// walk is staged on the node addNodes returns, poses the joints and the skin,
// keeps a planted foot still while the body moves 1/35 unit per animation
// frame, and loops without a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content_files.h"
#include "engine_probe.h"

namespace {

std::string binDir() {
    return KV_TEST_BIN_DIR;
}

const char *const kJoints[] = {"hips",      "spine",     "head",      "upperArmL", "lowerArmL",
                               "upperArmR", "lowerArmR", "upperLegL", "lowerLegL", "footL",
                               "upperLegR", "lowerLegR", "footR"};

class Walker : public ::testing::Test {
protected:
    // Loads the walker's files as the disk loader does, then spawns one
    // walker exactly as Crowd::spawn does.
    void SetUp() override {
        std::vector<char> bytes;
        ASSERT_TRUE(kvtest::readFile(binDir() + "/pipeline.xml", bytes))
            << "no generated content in " << binDir();
        ASSERT_TRUE(
            engine.initFromMemory(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
        for (int t = 0; t < 8; ++t)
            engine.setResourcePath(t, kvtest::kContentFolders[t]);
        const KvResource character =
            engine.addResource(KvResourceType_SceneGraph, "man.scene.xml", 0);
        walk = engine.addResource(KvResourceType_Animation, "man.anim", 0);
        for (KvResource res; (res = engine.queryUnloadedResource()) != 0;) {
            const std::string name =
                static_cast<const char *>(engine.getResourceData(res, KvResourceData_Name));
            const std::string path = binDir() + "/content/" +
                                     engine.getResourcePath(engine.getResourceType(res)) + "/" +
                                     name;
            ASSERT_TRUE(kvtest::readFile(path, bytes)) << path;
            ASSERT_TRUE(engine.loadResource(res, bytes.data(), static_cast<uint32_t>(bytes.size())))
                << name;
        }

        node = engine.addNodes(KvRootNode, character);
        ASSERT_NE(node, 0u);
        staged = engine.setupModelAnimStage(node, 0, walk, "", false);
        const float place[9] = {0, kCrowdHeight, 0, 0, 0, 0, 1, 1, 1};
        ASSERT_TRUE(engine.setNodeTransform(node, place));
    }

    // The crowd's step: the walk at one time, full weight.
    void walkTo(float time) {
        ASSERT_TRUE(engine.setModelAnimParams(node, 0, time, 1.0f)) << "at time " << time;
    }

    // A joint's place relative to the walker's own node.
    std::array<float, 3> jointAt(const char *name) {
        const KvNode joint = engine.getNodeChild(node, name, 0, true);
        EXPECT_NE(joint, 0u) << name;
        const float *abs = nullptr;
        EXPECT_TRUE(engine.getNodeTransformMatrices(joint, nullptr, &abs)) << name;
        if (!abs)
            return {};
        return {abs[12], abs[13] - kCrowdHeight, abs[14]};
    }

    std::vector<std::array<float, 3>> allJoints() {
        std::vector<std::array<float, 3>> out;
        for (const char *j : kJoints)
            out.push_back(jointAt(j));
        return out;
    }

    // The skinning matrices the frame hands to the renderer for the walker.
    std::vector<glm::mat4> skin() {
        const kv::FrameData &frame = engine.buildFrame();
        for (const kv::DrawItem &item : frame.items)
            if (item.joints)
                return *item.joints;
        ADD_FAILURE() << "no skinned item in the frame";
        return {};
    }

    float frameCount() { return float(engine.resources().get(walk)->animation->frameCount); }

    static constexpr float kCrowdHeight = 0.02f;
    kv::EngineProbe engine{
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); }};
    KvResource walk = 0;
    KvNode node = 0;
    bool staged = false;
};

float distance(const std::array<float, 3> &a, const std::array<float, 3> &b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST_F(Walker, TheCrowdsCallsPoseTheModelHalfACycleApart) {
    EXPECT_EQ(engine.getNodeType(node), KvNodeType_Model);
    ASSERT_TRUE(staged) << "setupModelAnimStage refused the node addNodes returned";
    walkTo(0);
    const auto start = allJoints();
    const auto startSkin = skin();
    walkTo(17.5f);
    const auto half = allJoints();
    const auto halfSkin = skin();

    // Half a cycle on, the feet and hands have swapped sides along the walk.
    for (const char *j : {"footL", "footR", "lowerArmL", "lowerArmR"}) {
        const size_t i = size_t(std::find_if(std::begin(kJoints), std::end(kJoints),
                                             [&](const char *n) { return std::string(n) == j; }) -
                                std::begin(kJoints));
        EXPECT_GT(distance(start[i], half[i]), 0.1f) << j << " did not move";
    }
    // Legs apart: one foot well ahead of the other.
    EXPECT_GT(std::abs(jointAt("footL")[2] - jointAt("footR")[2]), 0.3f);
    ASSERT_EQ(startSkin.size(), halfSkin.size());
    ASSERT_FALSE(startSkin.empty());
    float skinChange = 0;
    for (size_t j = 0; j < startSkin.size(); ++j)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                skinChange = std::max(skinChange, std::abs(startSkin[j][c][r] - halfSkin[j][c][r]));
    EXPECT_GT(skinChange, 0.1f) << "the skin drawn is the same at both times";
}

TEST_F(Walker, PlantedFootStaysStillWhileTheBodyWalks) {
    ASSERT_TRUE(staged);
    const int frames = int(frameCount());
    for (const char *foot : {"footL", "footR"}) {
        // Over the cycle, find the lowest stretch of the ankle: that is the
        // planted phase. The ankle's place on the ground is its model-space z
        // plus the distance the body has walked, time / 35.
        int planted = 0;
        float groundZ = 0;
        bool first = true;
        float maxDrift = 0;
        const int steps = frames * 4;
        for (int k = 0; k < steps; ++k) {
            const float time = float(k) / 4.0f;
            walkTo(time);
            const auto at = jointAt(foot);
            const float y = at[1], z = at[2] + time / 35.0f;
            if (y > 0.075f) {
                first = true;
                continue;
            }
            EXPECT_GT(y, 0.065f) << foot << " sinks at time " << time;
            if (first)
                groundZ = z;
            first = false;
            maxDrift = std::max(maxDrift, std::abs(z - groundZ));
            ++planted;
        }
        EXPECT_GT(planted, steps / 3) << foot;
        EXPECT_LT(maxDrift, 0.02f) << foot << " slides";
    }
}

TEST_F(Walker, TheWalkLoopsWithoutAJump) {
    ASSERT_TRUE(staged);
    walkTo(0);
    const auto start = allJoints();
    walkTo(frameCount() - 0.001f);
    const auto end = allJoints();
    for (size_t j = 0; j < start.size(); ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(end[j][k], start[j][k], 0.01f) << kJoints[j];
}

}  // namespace
