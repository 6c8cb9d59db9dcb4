// The content the build generated: every file the demo asks for loads, and
// the walk cycle keeps a planted foot still on the ground while the crowd
// moves the body 1/35 unit per animation frame.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "formats.h"

using namespace kv::formats;

namespace {

const std::string kBin = QUILLON_TEST_BIN_DIR;

std::vector<uint8_t> contentFile(const std::string& path) { return formats_test::readFile(kBin + "/" + path); }

// T cannot be deduced, so callers name it. A refusal is recorded as a non-fatal failure with the
// path and code, and the empty result still comes back; a caller must assert on it before
// dereferencing.
template <typename T, typename Parse>
std::optional<T> load(const std::string& path, Parse parse) {
    const auto bytes = contentFile(path);
    FormatError e = FormatError::None;
    auto result = parse(bytes.data(), bytes.size(), &e);
    EXPECT_TRUE(result) << path << ": " << formatErrorName(e);
    return result;
}

// Model-space matrices of every joint node of a scene at one animation time.
std::map<std::string, Mat4> pose(const SceneDesc& scene, const AnimationData& anim, float time) {
    // The map points into anim.tracks, so it must not outlive anim. If two tracks share a node
    // name, the later one wins.
    std::map<std::string, const AnimationTrack*> tracks;
    for (const auto& t : anim.tracks) tracks[t.nodeName] = &t;
    std::vector<Mat4> world(scene.nodes.size());
    std::map<std::string, Mat4> joints;
    // One forward pass is enough only because a parent stands before its children in scene.nodes;
    // otherwise world[parent] would still be unset when it is read.
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const auto& n = scene.nodes[i];
        Mat4 local = transformMatrix(n.transform);
        // A joint without a track keeps the transform from its scene node.
        if (n.kind == SceneNodeKind::Joint && tracks.count(n.name)) {
            const JointFrame f = sampleTrack(*tracks[n.name], anim.frameCount, time);
            local = trsMatrix(f.rotation, f.translation, f.scale);
        }
        // The model is the origin of its joints.
        const bool underJoint = n.parent >= 0 && scene.nodes[size_t(n.parent)].kind == SceneNodeKind::Joint;
        // Only a joint parent is multiplied in. A joint directly under a Model starts from its own
        // local matrix, so the model's placement in the scene stays out of the result.
        world[i] = underJoint ? multiply(world[size_t(n.parent)], local) : local;
        if (n.kind == SceneNodeKind::Joint) joints[n.name] = world[i];
    }
    return joints;
}

}  // namespace

TEST(GeneratedContent, EveryFileTheDemoNamesLoads) {
    EXPECT_TRUE((load<PipelineDesc>("pipeline.xml", parsePipeline)));
    for (const char* s : {"scene", "skybox", "man"})
        EXPECT_TRUE((load<SceneDesc>(std::string("content/models/") + s + ".scene.xml", parseScene)));
    for (const char* m : {"font", "logo", "light"})
        EXPECT_TRUE((load<MaterialDesc>(std::string("content/materials/") + m + ".material.xml", parseMaterial)));
    const auto anim = load<AnimationData>("content/models/man.anim", parseAnimation);
    // Stops the test here on a failed load, because the next line dereferences the result.
    ASSERT_TRUE(anim);
    EXPECT_GE(anim->tracks.size(), 9u);
}

TEST(GeneratedContent, ThePersonIsAboutOnePointEightTallFeetOnTheGround) {
    const auto g = load<GeometryData>("content/models/man.geo", parseGeometry);
    ASSERT_TRUE(g);
    float minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    // Positions are a flat x, y, z list, so each step of 3 is one vertex, with its height at i + 1
    // and its depth at i + 2.
    for (size_t i = 0; i < g->positions.size(); i += 3) {
        minY = std::min(minY, g->positions[i + 1]);
        maxY = std::max(maxY, g->positions[i + 1]);
        minZ = std::min(minZ, g->positions[i + 2]);
        maxZ = std::max(maxZ, g->positions[i + 2]);
    }
    EXPECT_NEAR(minY, 0.0f, 1e-5f);
    EXPECT_NEAR(maxY, 1.8f, 0.05f);
    // The mesh must reach further forward than back: toes at 0.2 and heels at -0.1 would pass as
    // 0.2 > 0.1.
    EXPECT_GT(maxZ, -minZ);  // the toes point along +Z
    EXPECT_TRUE(g->skinned());
}

// The person's levels of detail: at every distance exactly one mesh is drawn,
// and the far one is the cheaper.
TEST(GeneratedContent, ThePersonHasOneMeshAtEveryDistance) {
    const auto scene = load<SceneDesc>("content/models/man.scene.xml", parseScene);
    const auto g = load<GeometryData>("content/models/man.geo", parseGeometry);
    ASSERT_TRUE(scene && g);
    struct Level {
        float minDist, maxDist;
        uint32_t triangles;
    };
    std::vector<Level> levels;
    for (size_t i = 0; i < scene->nodes.size(); ++i) {
        const auto& n = scene->nodes[i];
        if (n.kind != SceneNodeKind::Mesh) continue;
        EXPECT_TRUE(nodeFitsGeometry(n, *g)) << n.name;
        // Starts from an unlimited range, which the ancestors then narrow. batchCount counts
        // indices, three to a triangle.
        Level level{0, kNoMaxDist, n.batchCount / 3};
        // A mesh is drawn only where all its ancestors are, so the ranges are intersected: the
        // largest minDist and the smallest maxDist win. The walk starts at the parent and ends at
        // the root, whose parent is negative.
        for (int p = n.parent; p >= 0; p = scene->nodes[size_t(p)].parent) {
            level.minDist = std::max(level.minDist, scene->nodes[size_t(p)].minDist);
            level.maxDist = std::min(level.maxDist, scene->nodes[size_t(p)].maxDist);
        }
        levels.push_back(level);
    }
    // The samples crowd around 10, where a gap or an overlap between two levels would show.
    for (float d : {0.0f, 1.0f, 9.99f, 10.0f, 10.01f, 30.0f, 500.0f}) {
        int drawn = 0;
        // The range includes minDist but not maxDist. With levels 0 to 10 and 10 upwards, distance
        // 10 counts for the second alone; including both ends would draw two meshes there.
        for (const Level& l : levels) drawn += d >= l.minDist && d < l.maxDist;
        EXPECT_EQ(drawn, 1) << "at distance " << d;
    }
    // The two indexed checks below need both levels to exist, and the sort puts the nearer one
    // first.
    ASSERT_EQ(levels.size(), 2u);
    std::sort(levels.begin(), levels.end(), [](const Level& a, const Level& b) { return a.minDist < b.minDist; });
    EXPECT_LE(levels[0].triangles, 200u);
    EXPECT_LT(levels[1].triangles, levels[0].triangles / 2);
}

TEST(GeneratedContent, PlantedFootStaysStillWhileTheBodyWalks) {
    const auto scene = load<SceneDesc>("content/models/man.scene.xml", parseScene);
    const auto anim = load<AnimationData>("content/models/man.anim", parseAnimation);
    ASSERT_TRUE(scene && anim);
    for (const char* foot : {"footL", "footR"}) {
        // Over the cycle, find the lowest stretch of the ankle: that is the
        // planted phase. The ankle's place on the ground is its model-space z
        // plus the distance the body has walked, time / 35.
        int planted = 0;
        float groundZ = 0;
        bool first = true;
        float maxDrift = 0;
        // Four samples per animation frame, so poses between two stored frames are checked as
        // well.
        const int steps = int(anim->frameCount) * 4;
        for (int k = 0; k < steps; ++k) {
            const float time = float(k) / 4.0f;
            const Mat4 m = pose(*scene, *anim, time).at(foot);
            // Elements 12 to 14 hold the translation. Over 35 frames the body advances 1 unit, so
            // a planted foot must move back 1 unit in model space for this sum to stay constant.
            const float y = m[13], z = m[14] + time / 35.0f;
            // A raised ankle ends the planted stretch, and the next low sample sets a new
            // reference place. Without the reset, the length of a step would count as drift.
            if (y > 0.075f) {
                first = true;
                continue;
            }
            EXPECT_GT(y, 0.065f) << foot << " sinks at time " << time;
            if (first) groundZ = z;
            first = false;
            // Drift is measured from the start of the stretch, not from the previous sample, so a
            // slow slide adds up instead of hiding in small steps.
            maxDrift = std::max(maxDrift, std::abs(z - groundZ));
            ++planted;
        }
        // Guards against an empty pass: a foot that never came down would leave maxDrift at 0.
        // With 40 frames there are 160 samples, and more than 53 must be planted.
        EXPECT_GT(planted, steps / 3) << foot;
        EXPECT_LT(maxDrift, 0.02f) << foot << " slides";
    }
}

TEST(GeneratedContent, TheWalkLoopsWithoutAJump) {
    const auto scene = load<SceneDesc>("content/models/man.scene.xml", parseScene);
    const auto anim = load<AnimationData>("content/models/man.anim", parseAnimation);
    ASSERT_TRUE(scene && anim);
    const float n = float(anim->frameCount);
    // The last moment before the cycle ends is compared with time 0, the pose that follows it when
    // the walk repeats.
    const auto end = pose(*scene, *anim, n - 0.001f), start = pose(*scene, *anim, 0);
    // Only the translation of each joint is compared, elements 12 to 14; a jump in rotation shows
    // only where it moves a child joint.
    for (const auto& [name, m] : start)
        for (int k = 12; k < 15; ++k) EXPECT_NEAR(end.at(name)[size_t(k)], m[size_t(k)], 0.01f) << name;
}

namespace {

// The geometric normal of triangle t from its winding (counter-clockwise front).
std::array<float, 3> faceNormal(const GeometryData& g, size_t t, std::array<float, 3>& centroid) {
    const float* p[3];
    // An index names a vertex, and each vertex takes three floats, hence the factor 3.
    for (int k = 0; k < 3; ++k) p[k] = &g.positions[size_t(g.indices[t * 3 + size_t(k)]) * 3];
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    for (int k = 0; k < 3; ++k) centroid[size_t(k)] = (p[0][k] + p[1][k] + p[2][k]) / 3;
    // The cross product e1 x e2, not normalised, since callers use only signs. With e1 = (0, 0, 1)
    // and e2 = (1, 0, 0) it gives (0, 1, 0), facing up.
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
}

}  // namespace

// Back faces are culled, so a wrong winding makes a surface vanish.
TEST(GeneratedContent, SkyFacesInwardAndGroundFacesUp) {
    const auto sky = load<GeometryData>("content/models/skybox.geo", parseGeometry);
    const auto ground = load<GeometryData>("content/models/ground.geo", parseGeometry);
    ASSERT_TRUE(sky && ground);
    // A cube: 6 faces of 2 triangles with 3 indices each.
    EXPECT_EQ(sky->indices.size(), 36u);
    for (float c : sky->positions) EXPECT_EQ(std::abs(c), 1.0f);
    std::array<float, 3> centre{};
    for (size_t t = 0; t < sky->indices.size() / 3; ++t) {
        const auto n = faceNormal(*sky, t, centre);
        // The cube is centred on the origin, so the centroid is also the outward direction; a
        // negative dot product means the normal points in towards the viewer.
        EXPECT_LT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f) << "sky triangle " << t;
    }
    float extent = 0;
    for (size_t t = 0; t < ground->indices.size() / 3; ++t) {
        const auto n = faceNormal(*ground, t, centre);
        EXPECT_GT(n[1], 0.0f) << "ground triangle " << t;
        // Measured from triangle centroids, so the real edge of the ground lies further out than
        // this value.
        extent = std::max({extent, std::abs(centre[0]), std::abs(centre[2])});
    }
    for (size_t i = 1; i < ground->positions.size(); i += 3) EXPECT_EQ(ground->positions[i], 0.0f);
    EXPECT_GT(extent, 40.0f);  // well past the crowd's 30-unit circle
}
