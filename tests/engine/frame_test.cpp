// What render hands the renderer: overlays, options, lights, draw lists.
#include "engine_test_support.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace kvtest {
namespace {

using FrameTest = EngineTest;

// Requests a quad 0.1 wide and high with its left edge at x. Corners are x, y, u, v, so corners[0]
// tells later which request a drawn quad came from.
void overlay(kv::Engine &engine, float x, uint32_t layer, KvResource material) {
    const float corners[16] = {x, 0, 0, 0, x + 0.1f, 0, 1, 0, x + 0.1f, 0.1f, 1, 1, x, 0.1f, 0, 1};
    engine.showOverlay(corners, layer, material);
}

// The requests alternate between layers 7 and 0. Sorting by layer must keep the request order
// within a layer, which gives 12, 14 and then 11, 13. The material numbers are mere labels here,
// with no resource behind them.
TEST_F(FrameTest, OverlaysAreDrawnByLayerInRequestOrderAndOnlyOnce) {
    overlay(engine, 0.5f, 7, 11);
    overlay(engine, 0.1f, 0, 12);
    overlay(engine, 0.6f, 7, 13);
    overlay(engine, 0.2f, 0, 14);
    engine.render();
    ASSERT_EQ(recorder().frames.size(), 1u);
    const auto &drawn = recorder().frames[0].overlays;
    ASSERT_EQ(drawn.size(), 4u);
    const KvResource order[4] = {12, 14, 11, 13};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(drawn[i].material, order[i]) << i;
    // The third quad drawn is the first requested, so its corners travelled with its material.
    EXPECT_FLOAT_EQ(drawn[2].corners[0], 0.5f);
    EXPECT_TRUE(engine.pendingOverlays().empty());
    engine.render();
    EXPECT_TRUE(recorder().frames[1].overlays.empty());
}

// One NaN among the 16 values is enough to refuse the whole quad, and it is refused on request,
// before any render.
TEST_F(FrameTest, OverlaysWithNonFiniteCornersAreDropped) {
    const float corners[16] = {NAN, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1};
    engine.showOverlay(corners, 0, 1);
    EXPECT_TRUE(engine.pendingOverlays().empty());
}

TEST_F(FrameTest, ShadowMapSizeComesFromTheOption) {
    engine.render();
    EXPECT_EQ(recorder().frames.back().options.shadowMapSize, 1024);
    ASSERT_TRUE(engine.setOption(KvOption_ShadowMapSize, 2048));
    engine.render();
    EXPECT_EQ(recorder().frames.back().options.shadowMapSize, 2048);
    // 100 and 3000 are not powers of two, 8192 is one but too large, and 2048.5 is not whole. A
    // refused value leaves the earlier 2048 in place.
    for (float bad : {100.0f, 3000.0f, 8192.0f, 2048.5f, -1.0f, NAN})
        EXPECT_FALSE(engine.setOption(KvOption_ShadowMapSize, bad)) << bad;
    EXPECT_EQ(engine.getOption(KvOption_ShadowMapSize), 2048);
}

TEST_F(FrameTest, OptionsHaveDefaultsAndUnknownIdsAreRefused) {
    struct Case {
        int id;
        float initial, set;
        bool ok;
    };
    // The demo's four settings, and the edges of the others.
    const Case cases[] = {
        {KvOption_LoadTextures, 1, 1, true},
        {KvOption_TexCompression, 0, 0, true},
        {KvOption_MaxAnisotropy, 1, 8, true},
        {KvOption_MaxAnisotropy, 8, 17, false},
        {KvOption_FastAnimation, 0, 2, false},
        {KvOption_WireframeMode, 0, 1, true},
        {KvOption_DebugViewMode, 0, 1, true},
        {0, 0, 1, false},
        {42, 0, 1, false},
    };
    // The rows run in order on one engine, so a row sees what earlier ones set: the second
    // anisotropy row expects the 8 set by the first. Unknown ids read as 0.
    for (const Case &c : cases) {
        EXPECT_EQ(engine.getOption(c.id), c.initial) << c.id;
        EXPECT_EQ(engine.setOption(c.id, c.set), c.ok) << c.id;
    }
}

TEST_F(FrameTest, ResizeSetsTheViewport) {
    engine.resize(0, 0, 800, 600);
    engine.render();
    // Points into the last recorded frame, so it must be read before another render adds to the
    // list.
    const int *vp = recorder().frames.back().viewport;
    EXPECT_EQ(vp[2], 800);
    EXPECT_EQ(vp[3], 600);
}

TEST_F(FrameTest, SpotLightsTakePositionAndDirectionFromTheirTransform) {
    KvNode light = engine.addLightNode(KvRootNode, "Light1", 0, "LIGHTING", "SHADOWMAP");
    // Translation, rotation in degrees, then scale.
    const float place[9] = {0, 25, -25, -120, 0, 0, 1, 1, 1};
    engine.setNodeTransform(light, place);
    engine.setLightParam(light, KvLightParam_Radius, 100);
    engine.setLightParam(light, KvLightParam_ShadowMapCount, 1);
    engine.setLightParam(light, KvLightParam_ColorR, 0.98f);
    kv::FrameData frame = engine.buildFrame();
    ASSERT_EQ(frame.lights.size(), 1u);
    const kv::LightItem &l = frame.lights[0];
    EXPECT_NEAR(l.frame.position.y, 25, 1e-4f);
    EXPECT_NEAR(l.frame.position.z, -25, 1e-4f);
    // -Z turned by -120 degrees about X: down and towards +Z.
    EXPECT_NEAR(l.frame.direction.x, 0, 1e-5f);
    // Turning (0, 0, -1) about X by -120 degrees gives y = sin(-120) = -0.866 and z = -cos(-120) =
    // 0.5.
    EXPECT_NEAR(l.frame.direction.y, -std::sqrt(3.0f) / 2, 1e-5f);
    EXPECT_NEAR(l.frame.direction.z, 0.5f, 1e-5f);
    EXPECT_TRUE(l.castsShadow);
    EXPECT_FLOAT_EQ(l.color[0], 0.98f);
    EXPECT_EQ(l.lightingContext, "LIGHTING");
    EXPECT_EQ(l.shadowContext, "SHADOWMAP");
    // The light's radius serves as the far plane of its view.
    EXPECT_FLOAT_EQ(l.frame.farPlane, 100);

    engine.setNodeActivation(light, false);
    EXPECT_TRUE(engine.buildFrame().lights.empty());
}

// Starts each test with one figure in the scene, so an untouched frame has exactly one item: the
// body mesh.
class DrawListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        figure = loadFigure();
        // The material counts as drawable once it parsed; its shader is the renderer's business.
        top = engine.addNodes(KvRootNode, figure);
    }
    KvResource figure = 0;
    KvNode top = 0;
};

// The 99 added here and the one from SetUp make 100. Each item carries two joint matrices, for hip
// and knee, and the three indices of the single triangle.
TEST_F(DrawListTest, EachInstanceOfALoadedModelIsOneItemWithItsSkin) {
    for (int i = 0; i < 99; ++i)
        engine.addNodes(KvRootNode, figure);
    kv::FrameData frame = engine.buildFrame();
    ASSERT_EQ(frame.items.size(), 100u);
    for (const kv::DrawItem &item : frame.items) {
        ASSERT_NE(item.joints, nullptr);
        EXPECT_EQ(item.joints->size(), 2u);
        EXPECT_EQ(item.batchCount, 3u);
    }
}

// Both the activation and the distance range are set on the top group, while the item belongs to a
// mesh further down: leaving out a group leaves out all below it.
TEST_F(DrawListTest, InactiveSubtreesAndGroupsOutOfRangeAreLeftOut) {
    ASSERT_EQ(engine.buildFrame().items.size(), 1u);
    engine.setNodeActivation(top, false);
    EXPECT_EQ(engine.buildFrame().items.size(), 0u);
    engine.setNodeActivation(top, true);
    // The group is 0 from the camera: outside [1, 10).
    ASSERT_TRUE(engine.setGroupParam(top, KvGroupParam_MinDist, 1));
    EXPECT_EQ(engine.buildFrame().items.size(), 0u);
    // Five units from the camera lies within [1, 10), so the item comes back.
    const float far[9] = {0, 0, -5, 0, 0, 0, 1, 1, 1};
    engine.setNodeTransform(top, far);
    ASSERT_TRUE(engine.setGroupParam(top, KvGroupParam_MaxDist, 10));
    EXPECT_EQ(engine.buildFrame().items.size(), 1u);
}

// Checks that draw items, lights and the recursive child search all follow the same order: a node
// before its children, and children in the order they were added.
TEST_F(DrawListTest, ItemsAndLightsComeDepthFirstWithChildrenInOrder) {
    KvNode model = engine.getNodeChild(top, "figure", 0, true);
    KvResource material = engine.resources().find(KvResourceType_Material, "figure.material.xml");
    auto mesh = [&](KvNode parent, const char *name) {
        return engine.addMeshNode(parent, name, material, 0, 3, 0, 2);
    };
    auto light = [&](KvNode parent, const char *name) {
        return engine.addLightNode(parent, name, 0, "LIGHTING", "SHADOWMAP");
    };
    // model: hip, body, 40 groups deep then base: g1 (a, l0), b, g2 (g3 (c), l1), d;
    // then l2 under root. The depth makes the walk go back up long paths with
    // siblings still to visit.
    std::vector<KvNode> chain;
    // Each new group becomes the parent of the next. The first hangs under the model and the last,
    // chain.back(), is 40 levels down.
    for (KvNode link = model; chain.size() < 40;)
        chain.push_back(link = engine.addGroupNode(link, "link"));
    KvNode base = chain.back();
    KvNode g1 = engine.addGroupNode(base, "g1");
    KvNode a = mesh(g1, "a");
    KvNode l0 = light(g1, "l0");
    KvNode b = mesh(base, "b");
    KvNode g2 = engine.addGroupNode(base, "g2");
    KvNode c = mesh(engine.addGroupNode(g2, "g3"), "c");
    KvNode l1 = light(g2, "l1");
    KvNode d = mesh(base, "d");
    KvNode l2 = light(KvRootNode, "l2");
    KvNode body = engine.getNodeChild(top, "body", 0, true);

    kv::FrameData frame = engine.buildFrame();
    // body comes first because the model had it as a child before the chain was added.
    const KvNode meshes[] = {body, a, b, c, d};
    ASSERT_EQ(frame.items.size(), std::size(meshes));
    // An item does not name its node, but it points to that node's uniforms, so comparing
    // addresses tells which mesh it came from.
    for (size_t i = 0; i < std::size(meshes); ++i)
        EXPECT_EQ(frame.items[i].uniforms, &engine.scene().get(meshes[i])->uniforms)
            << "item " << i;
    // l2 hangs under the root and was added after the figure, so it follows all lights of the
    // figure's subtree.
    const KvNode lights[] = {l0, l1, l2};
    ASSERT_EQ(frame.lights.size(), std::size(lights));
    for (size_t i = 0; i < std::size(lights); ++i)
        EXPECT_EQ(frame.lights[i].node, lights[i]) << "light " << i;
    // A recursive search counts in the same order.
    KvNode hip = engine.getNodeChild(model, "hip", 0, false);
    KvNode knee = engine.getNodeChild(hip, "knee", 0, false);
    KvNode g3 = engine.getNodeChild(g2, "g3", 0, false);
    // The model itself is not counted. An empty name matches any node, so index i picks the i-th
    // descendant: 3 + 40 + 9 = 52 of them, and index 52 finds nothing and returns 0.
    std::vector<KvNode> descendants = {hip, knee, body};
    descendants.insert(descendants.end(), chain.begin(), chain.end());
    descendants.insert(descendants.end(), {g1, a, l0, b, g2, g3, c, l1, d});
    for (uint32_t i = 0; i < descendants.size(); ++i)
        EXPECT_EQ(engine.getNodeChild(model, "", i, true), descendants[i]) << "descendant " << i;
    EXPECT_EQ(engine.getNodeChild(model, "", uint32_t(descendants.size()), true), 0u);
    // Found by name after a long way back up.
    EXPECT_EQ(engine.getNodeChild(model, "d", 0, true), d);
    // The index counts matches from 0, so 39 is the fortieth link, the deepest one.
    EXPECT_EQ(engine.getNodeChild(top, "link", 39, true), base);
}

TEST_F(DrawListTest, AMeshWhoseBatchRunsPastItsGeometryIsNotDrawn) {
    KvNode model = engine.getNodeChild(top, "figure", 0, true);
    KvResource material = engine.resources().find(KvResourceType_Material, "figure.material.xml");
    // The batch asks for 6 indices where the geometry has 3. Adding such a node succeeds; it is
    // the draw list that leaves it out, and getMeshData that refuses it.
    ASSERT_NE(engine.addMeshNode(model, "overrun", material, 0, 6, 0, 2), 0u);
    EXPECT_EQ(engine.buildFrame().items.size(), 1u);
    const float *positions = nullptr;
    const uint32_t *indices = nullptr;
    uint32_t vertexCount = 0, indexCount = 0;
    KvNode body = engine.getNodeChild(top, "body", 0, true);
    ASSERT_TRUE(engine.getMeshData(body, &positions, &vertexCount, &indices, &indexCount));
    EXPECT_EQ(vertexCount, 3u);
    EXPECT_EQ(indexCount, 3u);
    EXPECT_EQ(indices[2], 2u);
    // Three floats per vertex, so element 7 is the y of vertex 2, which loadFigure places at (0,
    // 1, 0).
    EXPECT_FLOAT_EQ(positions[7], 1.0f);
    EXPECT_FALSE(engine.getMeshData(engine.getNodeChild(top, "overrun", 0, true), nullptr, nullptr,
                                    nullptr, nullptr));
}

// Handles from before the clear must no longer resolve: the node reads as undefined and the
// resource type as -1.
TEST_F(DrawListTest, ClearLeavesOnlyRootAndCamera) {
    engine.clear();
    EXPECT_EQ(engine.getNodeType(top), KvNodeType_Undefined);
    EXPECT_EQ(engine.getResourceType(figure), -1);
    EXPECT_EQ(engine.getNodeType(KvRootNode), KvNodeType_Group);
    EXPECT_EQ(engine.getNodeType(KvDefaultCameraNode), KvNodeType_Camera);
    EXPECT_TRUE(engine.buildFrame().items.empty());
}

}  // namespace
}  // namespace kvtest

namespace kvtest {
namespace {

TEST_F(FrameTest, LevelsOfDetailFromTheSceneFollowTheCameraDistance) {
    namespace f = kv::formats;
    // Called for the geometry and material it loads, which the scene below refers to by name; the
    // figure scene itself is not added.
    loadFigure();
    f::SceneDesc scene;
    f::SceneNodeDesc top;
    top.name = "lod";
    f::SceneNodeDesc model;
    model.kind = f::SceneNodeKind::Model;
    model.name = "figure";
    model.parent = 0;
    model.geometry = "figure.geo";
    // Both start as copies of the top group and hang under the model, so the meshes below them
    // still draw from its geometry.
    f::SceneNodeDesc near = top, far = top;
    near.name = "Near";
    near.parent = far.parent = 1;
    // Near ends at 10 where Far begins. As the lower bound is included and the upper one is not,
    // exactly one of them shows at any distance around the switch.
    near.maxDist = 10;
    far.name = "Far";
    far.minDist = 10;
    f::SceneNodeDesc mesh;
    mesh.kind = f::SceneNodeKind::Mesh;
    mesh.material = "figure.material.xml";
    mesh.batchCount = 3;
    mesh.vertREnd = 2;
    f::SceneNodeDesc nearMesh = mesh, farMesh = mesh;
    nearMesh.name = "nearMesh";
    nearMesh.parent = 2;
    farMesh.name = "farMesh";
    farMesh.parent = 3;
    // Parents are indices into this list: 1 is the model, 2 Near and 3 Far.
    scene.nodes = {top, model, near, far, nearMesh, farMesh};
    KvNode node = engine.addNodes(
        KvRootNode, addLoaded(KvResourceType_SceneGraph, "lod.scene.xml", f::writeScene(scene)));
    ASSERT_NE(node, 0u);
    struct Case {
        float z;
        const char *shown;
    };
    // Distance 5 falls in Near's range and 25 in Far's. The same nodes are moved between the two
    // frames, so the choice is made anew for each frame.
    for (const Case c : {Case{-5, "nearMesh"}, Case{-25, "farMesh"}}) {
        const float place[9] = {0, 0, c.z, 0, 0, 0, 1, 1, 1};
        engine.setNodeTransform(node, place);
        kv::FrameData frame = engine.buildFrame();
        ASSERT_EQ(frame.items.size(), 1u) << c.z;
        const kv::Node *shown = engine.scene().get(engine.getNodeChild(node, c.shown, 0, true));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(frame.items[0].uniforms, &shown->uniforms) << c.z;
    }
}

}  // namespace
}  // namespace kvtest
