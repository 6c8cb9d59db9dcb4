// Nodes, names, children, transforms and the camera's view.
#include "engine_test_support.h"

#include <cmath>
#include <vector>

#include "camera.h"

namespace kvtest {
namespace {

using SceneGraphTest = EngineTest;

// Tests the scene tree through handles: local and world transforms, the camera's matrices,
// instancing and searching, removal at great depth and width, and the ranges of node parameters.
// Transforms go in as nine floats (translation, rotation in degrees, scale) and are checked by
// sending points through the resulting matrices, which is what this helper does with a small
// tolerance. Camera tests read view and projection from buildFrame, and drawing is checked on the
// frames the recording renderer keeps. Several tests use a child index in depth-first order to
// prove both where a node sits and that nothing follows it.
void expectPoint(const float *m, std::array<float, 3> in, std::array<float, 3> expected) {
    float out[3];
    transformPoint(m, in.data(), out);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << "component " << i;
}

TEST_F(SceneGraphTest, RotationIsAboutXThenYThenZInTheParentsFrame) {
    KvNode node = engine.addGroupNode(KvRootNode, "g");
    struct Case {
        float r[3];
        std::array<float, 3> in, out;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // about X: +Y to +Z
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // about Y: +Z to +X
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  // about Z: +X to +Y
        // X first: +Y goes to +Z, then Y turns +Z to +X. The other order would give +Z.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        const float v[9] = {0, 0, 0, c.r[0], c.r[1], c.r[2], 1, 1, 1};
        ASSERT_TRUE(engine.setNodeTransform(node, v));
        const float *rel = nullptr, *abs = nullptr;
        ASSERT_TRUE(engine.getNodeTransformMatrices(node, &rel, &abs));
        SCOPED_TRACE(testing::Message() << "r = " << c.r[0] << " " << c.r[1] << " " << c.r[2]);
        // The node's own matrix is tested here, not the world matrix, so the result does not
        // depend on what lies above the node.
        expectPoint(rel, c.in, c.out);
    }
}

TEST_F(SceneGraphTest, WorldMatricesComposeParentThenChild) {
    KvNode parent = engine.addGroupNode(KvRootNode, "parent");
    KvNode child = engine.addGroupNode(parent, "child");
    const float p[9] = {10, 0, 0, 0, 90, 0, 2, 2, 2};
    const float c[9] = {0, 0, 1, 0, 0, 0, 1, 1, 1};
    engine.setNodeTransform(parent, p);
    engine.setNodeTransform(child, c);
    const float *abs = nullptr;
    ASSERT_TRUE(engine.getNodeTransformMatrices(child, nullptr, &abs));
    // The child's origin: 1 along the parent's +Z, scaled 2, turned to +X.
    expectPoint(abs, {0, 0, 0}, {12, 0, 0});
    float tx = 0, sy = 0;
    EXPECT_TRUE(engine.scene().get(parent));
    // One pointer per component, in the order of the setter's nine floats; null entries are
    // skipped. Index 0 is the X translation and index 7 the Y scale.
    float *out[9] = {&tx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &sy, nullptr};
    EXPECT_TRUE(engine.getNodeTransform(parent, out));
    EXPECT_EQ(tx, 10);
    EXPECT_EQ(sy, 2);
}

TEST_F(SceneGraphTest, AnUnrotatedCameraLooksAlongMinusZAndYawTurnsItLeft) {
    const float place[9] = {0, 2, 0, 0, 0, 0, 1, 1, 1};
    engine.setNodeTransform(KvDefaultCameraNode, place);
    kv::FrameData frame = engine.buildFrame();
    // The camera stands at height 2, so this point lies 10 units straight ahead and must land in
    // the centre of the picture. After the divide by w, that is 0, 0.
    glm::vec4 ahead = frame.projection * frame.view * glm::vec4(0, 2, -10, 1);
    EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-5f);
    EXPECT_NEAR(ahead.y / ahead.w, 0, 1e-5f);
    EXPECT_GT(ahead.w, 0);  // in front
    glm::vec4 behind = frame.projection * frame.view * glm::vec4(0, 2, 10, 1);
    // Under a perspective projection, w has the sign of the distance in front of the camera. The
    // divide alone could not tell ahead from behind, since both points would land on the centre.
    EXPECT_LT(behind.w, 0);

    // Yaw 90 about Y turns -Z to -X.
    const float turned[9] = {0, 2, 0, 0, 90, 0, 1, 1, 1};
    engine.setNodeTransform(KvDefaultCameraNode, turned);
    // The matrices belong to the frame, so a new one is built after each move of the camera.
    frame = engine.buildFrame();
    glm::vec4 left = frame.projection * frame.view * glm::vec4(-10, 2, 0, 1);
    EXPECT_NEAR(left.x / left.w, 0, 1e-5f);
    EXPECT_GT(left.w, 0);
    // Pitch up (rx positive) raises the view: a point above the horizon centres.
    const float up[9] = {0, 0, 0, 45, 0, 0, 1, 1, 1};
    engine.setNodeTransform(KvDefaultCameraNode, up);
    frame = engine.buildFrame();
    // From the origin, 10 up and 10 ahead is exactly 45 degrees above the horizon, which matches
    // the pitch.
    glm::vec4 high = frame.projection * frame.view * glm::vec4(0, 10, -10, 1);
    EXPECT_NEAR(high.y / high.w, 0, 1e-5f);
}

TEST_F(SceneGraphTest, AspectRatioAndFieldOfViewShapeTheProjection) {
    ASSERT_TRUE(engine.setCameraParam(KvDefaultCameraNode, KvCameraParam_AspectRatio, 2.0f));
    // The angle is the vertical one: it sets the Y scale directly, and the X scale is that divided
    // by the aspect, here 1 / 2.
    ASSERT_TRUE(engine.setCameraParam(KvDefaultCameraNode, KvCameraParam_Fov, 90.0f));
    kv::FrameData frame = engine.buildFrame();
    EXPECT_NEAR(frame.projection[1][1], 1.0f, 1e-5f);  // cot(45)
    EXPECT_NEAR(frame.projection[0][0], 0.5f, 1e-5f);  // divided by the aspect
    // Zero, NaN and an unknown parameter number are refused, and the 2.0 set above must still be
    // there afterwards.
    EXPECT_FALSE(engine.setCameraParam(KvDefaultCameraNode, KvCameraParam_AspectRatio, 0.0f));
    EXPECT_FALSE(engine.setCameraParam(KvDefaultCameraNode, KvCameraParam_AspectRatio, NAN));
    EXPECT_FALSE(engine.setCameraParam(KvDefaultCameraNode, 17, 1.0f));
    EXPECT_FLOAT_EQ(engine.getCameraParam(KvDefaultCameraNode, KvCameraParam_AspectRatio), 2.0f);
}

TEST_F(SceneGraphTest, AddNodesInstancesTheSceneWithNamesTypesAndChildren) {
    KvResource figure = loadFigure();
    KvNode first = engine.addNodes(KvRootNode, figure);
    KvNode second = engine.addNodes(KvRootNode, figure);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // addNodes returns the topmost node of the new instance, which bears the scene's name; the
    // model is a child of it.
    EXPECT_STREQ(engine.getNodeName(first), "figureScene");
    KvNode model = engine.getNodeChild(first, "figure", 0, false);
    EXPECT_EQ(engine.getNodeType(model), KvNodeType_Model);
    // With the last argument false, the search covers direct children. The knee sits below the
    // hip, so it is found once the search may descend.
    EXPECT_EQ(engine.getNodeChild(first, "knee", 0, false), 0u);
    KvNode knee = engine.getNodeChild(first, "knee", 0, true);
    EXPECT_EQ(engine.getNodeType(knee), KvNodeType_Joint);
    // Any name, depth first: model, hip, knee, body.
    EXPECT_EQ(engine.getNodeChild(first, nullptr, 2, true), knee);
    EXPECT_EQ(engine.getNodeType(engine.getNodeChild(first, "", 3, true)), KvNodeType_Mesh);
    // One past the last of the four descendants gives 0 instead of wrapping round or failing
    // loudly.
    EXPECT_EQ(engine.getNodeChild(first, "", 4, true), 0u);
    // Each instance has its own nodes.
    EXPECT_NE(engine.getNodeChild(second, "knee", 0, true), knee);
}

TEST_F(SceneGraphTest, AddNodesRefusesWhatIsNotALoadedScene) {
    // Registered but never loaded, so there is a valid handle of the right type with no scene
    // behind it.
    KvResource unloaded = engine.addResource(KvResourceType_SceneGraph, "later.scene.xml", 0);
    KvResource anim = loadTurn();
    EXPECT_EQ(engine.addNodes(KvRootNode, unloaded), 0u);
    EXPECT_EQ(engine.addNodes(KvRootNode, anim), 0u);
    EXPECT_EQ(engine.addNodes(KvRootNode, 0), 0u);
    // Here the scene is good and the parent is not: 12345 names no node.
    EXPECT_EQ(engine.addNodes(12345, loadFigure()), 0u);
}

TEST_F(SceneGraphTest, RemovingANodeEndsItsSubtreeAndLeavesRootAndCamera) {
    KvNode top = engine.addNodes(KvRootNode, loadFigure());
    // Taken before the removal, because afterwards there is no path left by which to find it.
    KvNode knee = engine.getNodeChild(top, "knee", 0, true);
    ASSERT_TRUE(engine.removeNode(top));
    EXPECT_EQ(engine.getNodeType(knee), KvNodeType_Undefined);
    // Even a plain type query on a dead handle records an error, besides returning Undefined.
    EXPECT_EQ(engine.lastError(), kv::EngineError::BadHandle);
    EXPECT_FALSE(engine.removeNode(top));
    // Root and default camera are permanent; a refused removal must leave them as they are.
    EXPECT_FALSE(engine.removeNode(KvRootNode));
    EXPECT_FALSE(engine.removeNode(KvDefaultCameraNode));
    EXPECT_EQ(engine.getNodeType(KvDefaultCameraNode), KvNodeType_Camera);
    // A new node in the freed slot is not reached by the old handle.
    KvNode fresh = engine.addGroupNode(KvRootNode, "fresh");
    EXPECT_NE(fresh, top);
    // The stale handle must be refused here too, or the call would switch off the node that took
    // the slot.
    EXPECT_FALSE(engine.setNodeActivation(top, false));
}

// Far deeper than any call stack: every walk over the tree must reach the
// bottom and come back.
TEST_F(SceneGraphTest, AChainFarDeeperThanTheStackIsDrawnSearchedRemovedAndCleared) {
    constexpr uint32_t kDepth = 100000;
    // Called for the geometry and material it registers; no instance of the figure is added to the
    // tree.
    loadFigure();
    KvResource geometry = engine.resources().find(KvResourceType_Geometry, "figure.geo");
    KvResource material = engine.resources().find(KvResourceType_Material, "figure.material.xml");
    // A skinned model at the top, so animation and skinning walk the chain too.
    auto build = [&](KvNode &model, KvNode &mesh) {
        model = engine.addModelNode(KvRootNode, "figure", geometry);
        ASSERT_NE(model, 0u);
        // Each link moves 1 along X, so the world position at the bottom counts the levels.
        const float step[9] = {1, 0, 0, 0, 0, 0, 1, 1, 1};
        KvNode link = model;
        for (uint32_t i = 0; i < kDepth; ++i) {
            link = engine.addGroupNode(link, "link");
            ASSERT_NE(link, 0u) << "level " << i;
            ASSERT_TRUE(engine.setNodeTransform(link, step));
        }
        mesh = engine.addMeshNode(link, "body", material, 0, 3, 0, 2);
        ASSERT_NE(mesh, 0u);
    };
    KvNode model = 0, mesh = 0;
    build(model, mesh);

    engine.render();
    ASSERT_EQ(recorder().frames.size(), 1u);
    EXPECT_EQ(recorder().frames[0].itemCount, 1u);
    const float *abs = nullptr;
    ASSERT_TRUE(engine.getNodeTransformMatrices(mesh, nullptr, &abs));
    // Element 12 is the X translation of a column-major matrix. The sums are whole numbers far
    // below 2^24, so float holds 100000 exactly and no tolerance is needed.
    EXPECT_EQ(abs[12], float(kDepth));
    EXPECT_EQ(engine.getNodeChild(model, "body", 0, true), mesh);
    // Below root: the camera, the model, the links, the mesh.
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", kDepth + 2, true), mesh);
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", kDepth + 3, true), 0u);
    // A name that matches nowhere makes the search cross the whole tree and return from the bottom
    // empty-handed.
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "nothing", 0, true), 0u);

    ASSERT_TRUE(engine.removeNode(model));
    EXPECT_EQ(engine.getNodeType(mesh), KvNodeType_Undefined);
    // Index 0 is the camera, so nothing at index 1 means that no link was left behind.
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 1, true), 0u);

    // The same depth again, this time ended by clear, which starts at root rather than at a given
    // node.
    build(model, mesh);
    engine.clear();
    EXPECT_EQ(engine.getNodeType(mesh), KvNodeType_Undefined);
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 0, true), KvDefaultCameraNode);
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 1, true), 0u);
    // Rendering after clear must still produce a frame, with no draw items left from the old tree.
    engine.render();
    EXPECT_EQ(recorder().frames.back().itemCount, 0u);
}

TEST_F(SceneGraphTest, RemovingAWideSubtreeEndsEveryDescendantAndKeepsTheSurvivorsInOrder) {
    KvNode before = engine.addGroupNode(KvRootNode, "before");
    KvNode wide = engine.addGroupNode(KvRootNode, "wide");
    KvNode after = engine.addGroupNode(KvRootNode, "after");
    std::vector<KvNode> gone;
    for (int i = 0; i < 1000; ++i) {
        // Children and grandchildren alternate in gone: child k is at 2k and its grandchild at 2k
        // + 1.
        KvNode child = engine.addGroupNode(wide, "child");
        gone.push_back(child);
        gone.push_back(engine.addGroupNode(child, "grandchild"));
    }
    // One child out of the middle first: its siblings keep their order.
    ASSERT_TRUE(engine.removeNode(gone[500]));
    EXPECT_EQ(engine.getNodeChild(wide, "", 249, false), gone[498]);
    EXPECT_EQ(engine.getNodeChild(wide, "", 250, false), gone[502]);
    EXPECT_EQ(engine.getNodeType(gone[501]), KvNodeType_Undefined);

    ASSERT_TRUE(engine.removeNode(wide));
    // The list includes the pair removed earlier, so handles that were already dead must stay dead
    // through the larger removal.
    for (KvNode h : gone)
        ASSERT_EQ(engine.getNodeType(h), KvNodeType_Undefined) << h;
    // The default camera was there before the test added anything, which makes it root's first
    // child.
    const KvNode survivors[] = {KvDefaultCameraNode, before, after};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(engine.getNodeChild(KvRootNode, "", i, false), survivors[i]) << i;
    // Searching deep rather than among direct children also rules out leftovers further down.
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 3, true), 0u);

    // clear also ends what hangs under the default camera, and keeps the camera.
    KvNode onCamera = engine.addGroupNode(KvDefaultCameraNode, "onCamera");
    for (int i = 0; i < 1000; ++i)
        engine.addGroupNode(KvRootNode, "many");
    engine.clear();
    EXPECT_EQ(engine.getNodeType(before), KvNodeType_Undefined);
    EXPECT_EQ(engine.getNodeType(onCamera), KvNodeType_Undefined);
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 0, true), KvDefaultCameraNode);
    EXPECT_EQ(engine.getNodeChild(KvRootNode, "", 1, true), 0u);
}

TEST_F(SceneGraphTest, CallsOnTheWrongKindOfNodeFail) {
    KvNode group = engine.addGroupNode(KvRootNode, "g");
    EXPECT_FALSE(engine.setLightParam(group, KvLightParam_Radius, 5));
    EXPECT_EQ(engine.lastError(), kv::EngineError::WrongNodeType);
    EXPECT_FALSE(engine.setCameraParam(group, KvCameraParam_Fov, 60));
    EXPECT_FALSE(engine.setModelAnimParams(group, 0, 1, 1));
    // Mesh nodes are accepted below a model, and this group hangs under root.
    EXPECT_EQ(engine.addMeshNode(group, "m", 0, 0, 3, 0, 2), 0u);  // not inside a model
    EXPECT_EQ(engine.addGroupNode(group, nullptr), 0u);
    // A single NaN among the nine values is enough to refuse the whole transform.
    const float bad[9] = {NAN, 0, 0, 0, 0, 0, 1, 1, 1};
    EXPECT_FALSE(engine.setNodeTransform(group, bad));
    EXPECT_FALSE(engine.setNodeTransformMatrix(group, nullptr));
}

TEST_F(SceneGraphTest, LightParametersHaveDefaultsAndRanges) {
    KvNode light = engine.addLightNode(KvRootNode, "Light1", 0, "LIGHTING", "SHADOWMAP");
    ASSERT_NE(light, 0u);
    EXPECT_FLOAT_EQ(engine.getLightParam(light, KvLightParam_ShadowMapCount), 0);
    EXPECT_FLOAT_EQ(engine.getLightParam(light, KvLightParam_ShadowMapBias), 0.005f);
    struct Case {
        int param;
        float value;
        bool ok;
    };
    // The limits shown: the radius must be above 0, the angle below 180, colours not negative, and
    // more than one shadow map is refused. 7 and -1 are not light parameters.
    const Case cases[] = {{KvLightParam_Radius, 100, true},
                          {KvLightParam_Radius, 0, false},
                          {KvLightParam_Fov, 90, true},
                          {KvLightParam_Fov, 180, false},
                          {KvLightParam_ColorR, 0.98f, true},
                          {KvLightParam_ColorB, -1, false},
                          {KvLightParam_ShadowMapCount, 1, true},
                          {KvLightParam_ShadowMapCount, 2, false},
                          {7, 1, false},
                          {-1, 1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(engine.setLightParam(light, c.param, c.value), c.ok) << c.param << " " << c.value;
    // The radius was set to 100 and then refused at 0, so 100 must remain.
    EXPECT_FLOAT_EQ(engine.getLightParam(light, KvLightParam_Radius), 100);
    // The first of the two context names may not be null.
    EXPECT_EQ(engine.addLightNode(KvRootNode, "x", 0, nullptr, "SHADOWMAP"), 0u);
}

TEST_F(SceneGraphTest, EachNodeParameterTakesItsOwnRangeAndKeepsItsValueOnARefusal) {
    // The geometry is registered but not loaded; creating model and mesh nodes needs just the
    // handles.
    KvNode model = engine.addModelNode(KvRootNode, "m",
                                       engine.addResource(KvResourceType_Geometry, "m.geo", 0));
    KvResource material = engine.addResource(KvResourceType_Material, "m.material.xml", 0);
    // The order must match enum Kind, because a Kind value is used as the index into this array.
    const KvNode nodes[] = {engine.addGroupNode(KvRootNode, "g"),
                            engine.addMeshNode(model, "mesh", material, 0, 3, 0, 2),
                            engine.addLightNode(KvRootNode, "l", 0, "LIGHTING", "SHADOWMAP"),
                            KvDefaultCameraNode};
    enum Kind { Group, Mesh, Light, Camera };
    struct Case {
        Kind kind;
        int param;
        float value;
        bool ok;
    };
    const float inf = INFINITY;
    // Rows run in order on the same four nodes, so an accepted value is what the next refusal must
    // keep: the camera's angle is set to 179, and the refused 180 must leave 179. Infinity is
    // allowed for a group's largest distance but not for a radius, a colour, a detail level or the
    // far plane.
    const Case cases[] = {
        {Group, KvGroupParam_MinDist, 2, true},
        {Group, KvGroupParam_MinDist, -1, false},
        {Group, KvGroupParam_MaxDist, inf, true},
        {Group, KvGroupParam_MaxDist, NAN, false},
        {Group, 2, 1, false},
        {Mesh, KvMeshParam_LodLevel, 2, true},
        {Mesh, KvMeshParam_LodLevel, -1, false},
        {Mesh, KvMeshParam_LodLevel, inf, false},
        {Mesh, 1, 1, false},
        {Light, KvLightParam_Radius, inf, false},
        {Light, KvLightParam_Fov, 0, false},
        {Light, KvLightParam_ColorG, 0, true},
        {Light, KvLightParam_ColorR, inf, false},
        {Light, KvLightParam_ShadowMapBias, 0, true},
        {Light, KvLightParam_ShadowMapBias, 1, false},
        {Light, KvLightParam_ShadowMapBias, -0.1f, false},
        {Camera, KvCameraParam_Fov, 179, true},
        {Camera, KvCameraParam_Fov, 180, false},
        {Camera, KvCameraParam_NearPlane, 0, false},
        {Camera, KvCameraParam_NearPlane, 0.5f, true},
        {Camera, KvCameraParam_FarPlane, inf, false},
        {Camera, KvCameraParam_FarPlane, -1, false},
        {Camera, -1, 1, false},
    };
    auto get = [&](Kind kind, int param) {
        switch (kind) {
        case Group: return engine.getGroupParam(nodes[kind], param);
        case Mesh: return engine.getMeshParam(nodes[kind], param);
        case Light: return engine.getLightParam(nodes[kind], param);
        case Camera: return engine.getCameraParam(nodes[kind], param);
        }
        // The four kinds return above; this satisfies the compiler. NAN is a float, like the
        // getters' results, as the deduced return type requires.
        return NAN;
    };
    auto set = [&](Kind kind, int param, float value) {
        switch (kind) {
        case Group: return engine.setGroupParam(nodes[kind], param, value);
        case Mesh: return engine.setMeshParam(nodes[kind], param, value);
        case Light: return engine.setLightParam(nodes[kind], param, value);
        case Camera: return engine.setCameraParam(nodes[kind], param, value);
        }
        return false;
    };
    for (KvNode node : nodes)
        ASSERT_NE(node, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << " param " << c.param << " value " << c.value);
        const float before = get(c.kind, c.param);
        EXPECT_EQ(set(c.kind, c.param, c.value), c.ok);
        if (c.ok) {
            // Exact comparison is intended: the value must come back unrounded, and infinity
            // equals itself.
            EXPECT_EQ(get(c.kind, c.param), c.value);
        } else {
            EXPECT_EQ(engine.lastError(), kv::EngineError::BadParameter);
            // This also needs getters that do not return NaN for an unknown parameter, since NaN
            // would not equal itself.
            EXPECT_EQ(get(c.kind, c.param), before);
        }
    }
}

TEST_F(SceneGraphTest, SettingACameraParameterGoesBackFromExplicitPlanesToThePerspective) {
    const glm::mat4 perspective = engine.buildFrame().projection;
    // Explicit planes replace the perspective made from angle and aspect; the next check makes
    // sure they took effect, or the rest would prove nothing.
    ASSERT_TRUE(engine.overwriteCameraPlanes(KvDefaultCameraNode, -1, 1, -1, 1, 1, 10));
    EXPECT_NE(engine.buildFrame().projection, perspective);
    // Writes back the angle the camera already has. The act of setting restores the perspective,
    // and with unchanged inputs the matrix can be compared exactly.
    ASSERT_TRUE(
        engine.setCameraParam(KvDefaultCameraNode, KvCameraParam_Fov,
                              engine.getCameraParam(KvDefaultCameraNode, KvCameraParam_Fov)));
    EXPECT_EQ(engine.buildFrame().projection, perspective);
}

}  // namespace
}  // namespace kvtest
