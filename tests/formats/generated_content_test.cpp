// The content the build generated: every file the demo asks for loads, and
// the shapes are what the demo needs. The walk itself is tested through the
// engine (tests/engine/walking_test.cpp), on the node the crowd stages it on.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "formats.h"

using namespace kv::formats;

namespace {

const std::string kBin = QUILLON_TEST_BIN_DIR;

// Paths are relative to the build's output folder, with forward slashes. An unreadable file comes
// back as no bytes, so it shows up below as a parser refusal.
std::vector<uint8_t> contentFile(const std::string &path) {
    return formats_test::readFile(kBin + "/" + path);
}

// T has to be named by the caller because it appears only in the return type; Parse is deduced. A
// refused file is recorded here with its path and error name, but the test goes on with an empty
// optional, so callers ASSERT before they dereference the result.
template <typename T, typename Parse> std::optional<T> load(const std::string &path, Parse parse) {
    const auto bytes = contentFile(path);
    FormatError e = FormatError::None;
    auto result = parse(bytes.data(), bytes.size(), &e);
    EXPECT_TRUE(result) << path << ": " << formatErrorName(e);
    return result;
}

}  // namespace

TEST(GeneratedContent, EveryFileTheDemoNamesLoads) {
    EXPECT_TRUE((load<PipelineDesc>("pipeline.xml", parsePipeline)));
    for (const char *s : {"scene", "skybox", "man"})
        EXPECT_TRUE(
            (load<SceneDesc>(std::string("content/models/") + s + ".scene.xml", parseScene)));
    for (const char *m : {"font", "logo", "light"})
        EXPECT_TRUE((load<MaterialDesc>(std::string("content/materials/") + m + ".material.xml",
                                        parseMaterial)));
    const auto anim = load<AnimationData>("content/models/man.anim", parseAnimation);
    ASSERT_TRUE(anim);
    EXPECT_GE(anim->tracks.size(), 9u);
}

TEST(GeneratedContent, ThePersonIsAboutOnePointEightTallFeetOnTheGround) {
    const auto g = load<GeometryData>("content/models/man.geo", parseGeometry);
    ASSERT_TRUE(g);
    // Start values far outside any person's size, so the first vertex replaces them. With no
    // vertices they would stay and fail the checks below.
    float minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    // Positions are a flat x, y, z list: i is a vertex's x, i + 1 its height and i + 2 its depth.
    for (size_t i = 0; i < g->positions.size(); i += 3) {
        minY = std::min(minY, g->positions[i + 1]);
        maxY = std::max(maxY, g->positions[i + 1]);
        minZ = std::min(minZ, g->positions[i + 2]);
        maxZ = std::max(maxZ, g->positions[i + 2]);
    }
    EXPECT_NEAR(minY, 0.0f, 1e-5f);
    EXPECT_NEAR(maxY, 1.8f, 0.05f);
    // The body reaches further forward than back: a maxZ of 0.2 with a minZ of -0.1 passes, and a
    // model turned to face -Z fails.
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
        const auto &n = scene->nodes[i];
        if (n.kind != SceneNodeKind::Mesh)
            continue;
        // Ties the two files together: a scene whose batches or vertex ranges no longer match the
        // geometry is caught here, by node name.
        EXPECT_TRUE(nodeFitsGeometry(n, *g)) << n.name;
        Level level{0, kNoMaxDist, n.batchCount / 3};
        // A mesh is drawn only where the ranges of its ancestors overlap, so take the largest
        // minDist and the smallest maxDist up to the top. Ancestors of 0 to 50 and 10 to no limit
        // give 10 to 50. A parent of -1 ends the climb.
        for (int p = n.parent; p >= 0; p = scene->nodes[size_t(p)].parent) {
            level.minDist = std::max(level.minDist, scene->nodes[size_t(p)].minDist);
            level.maxDist = std::min(level.maxDist, scene->nodes[size_t(p)].maxDist);
        }
        levels.push_back(level);
    }
    // The values crowd around 10 to catch a gap or an overlap at a switch there. The range is half
    // open: at exactly 10, a level ending at 10 is out and one starting at 10 is in, so the count
    // stays 1.
    for (float d : {0.0f, 1.0f, 9.99f, 10.0f, 10.01f, 30.0f, 500.0f}) {
        int drawn = 0;
        for (const Level &l : levels)
            drawn += d >= l.minDist && d < l.maxDist;
        EXPECT_EQ(drawn, 1) << "at distance " << d;
    }
    ASSERT_EQ(levels.size(), 2u);
    // File order is not relied on: after the sort, levels[0] is the near mesh and levels[1] the
    // far one.
    std::sort(levels.begin(), levels.end(),
              [](const Level &a, const Level &b) { return a.minDist < b.minDist; });
    EXPECT_LE(levels[0].triangles, 200u);
    EXPECT_LT(levels[1].triangles, levels[0].triangles / 2);
}

namespace {

// The geometric normal of triangle t from its winding (counter-clockwise front).
std::array<float, 3> faceNormal(const GeometryData &g, size_t t, std::array<float, 3> &centroid) {
    const float *p[3];
    // Each index picks a vertex and each vertex is three floats, so index 5 starts at
    // positions[15].
    for (int k = 0; k < 3; ++k)
        p[k] = &g.positions[size_t(g.indices[t * 3 + size_t(k)]) * 3];
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    for (int k = 0; k < 3; ++k)
        centroid[size_t(k)] = (p[0][k] + p[1][k] + p[2][k]) / 3;
    // The cross product e1 x e2, not scaled to unit length because callers use only its sign. With
    // e1 along +Z and e2 along +X it points along +Y, which is up.
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
            e1[0] * e2[1] - e1[1] * e2[0]};
}

}  // namespace

// Back faces are culled, so a wrong winding makes a surface vanish.
TEST(GeneratedContent, SkyFacesInwardAndGroundFacesUp) {
    const auto sky = load<GeometryData>("content/models/skybox.geo", parseGeometry);
    const auto ground = load<GeometryData>("content/models/ground.geo", parseGeometry);
    ASSERT_TRUE(sky && ground);
    EXPECT_EQ(sky->indices.size(), 36u);
    for (float c : sky->positions)
        EXPECT_EQ(std::abs(c), 1.0f);
    std::array<float, 3> centre{};
    for (size_t t = 0; t < sky->indices.size() / 3; ++t) {
        const auto n = faceNormal(*sky, t, centre);
        // The cube is centred on the origin, so a triangle's centroid also points outward. A
        // normal against it gives a negative dot product: centroid (1, 1/3, -1/3) with normal (-4,
        // 0, 0) gives -4.
        EXPECT_LT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0f)
            << "sky triangle " << t;
    }
    float extent = 0;
    for (size_t t = 0; t < ground->indices.size() / 3; ++t) {
        const auto n = faceNormal(*ground, t, centre);
        EXPECT_GT(n[1], 0.0f) << "ground triangle " << t;
        // Measured from centroids, which lie inside their triangles, so the ground really reaches
        // further than extent says.
        extent = std::max({extent, std::abs(centre[0]), std::abs(centre[2])});
    }
    for (size_t i = 1; i < ground->positions.size(); i += 3)
        EXPECT_EQ(ground->positions[i], 0.0f);
    EXPECT_GT(extent, 40.0f);  // well past the crowd's 30-unit circle
}
