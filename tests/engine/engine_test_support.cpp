/*
 * Makes the small content that the engine tests pose and draw, and loads it from bytes like real
 * files. The fixtures fill kv::formats structures, write them out and pass the bytes to addLoaded,
 * so format writers and engine loading are tested together. The engine must have been started by
 * SetUp before any of this. The pieces find each other by name: the scene names its geometry and
 * material, and the animation track names the joint it turns.
 */
#include "engine_test_support.h"

#include <cstring>

#include <cmath>

namespace kvtest {

const char kPipeline[] = R"(<Pipeline><Stage name="main">
  <ClearTarget color="0 0 0 1" depth="true"/>
  <DrawSky context="SKY"/><DrawGeometry context="AMBIENT"/><DoLights/>
  <DrawOverlays context="OVERLAY"/></Stage></Pipeline>)";

const char kMaterial[] = R"(<Material><Shader source="lit.shader.xml"/>
  <Sampler name="albedoMap" map="skin.tga"/></Material>)";

void EngineTest::SetUp() {
    ASSERT_TRUE(engine.initFromMemory(reinterpret_cast<const uint8_t *>(kPipeline),
                                      std::strlen(kPipeline)));
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; the handle comes
// back even when loading failed.
KvResource EngineTest::addLoaded(int type, const char *name, const std::vector<uint8_t> &bytes) {
    KvResource res = engine.addResource(type, name, 0);
    EXPECT_NE(res, 0u) << name;
    EXPECT_TRUE(engine.loadResource(res, reinterpret_cast<const char *>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size())))
        << name;
    return res;
}

KvResource EngineTest::addLoaded(int type, const char *name, const std::string &text) {
    return addLoaded(type, name, std::vector<uint8_t>(text.begin(), text.end()));
}

KvResource EngineTest::loadFigure() {
    namespace f = kv::formats;
    f::GeometryData g;
    g.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    g.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    g.texCoords = {0, 0, 1, 0, 0, 1};
    // Four joint slots per vertex, of which only the first has weight: vertex 0 follows the hip,
    // vertices 1 and 2 the knee.
    g.jointIndices = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    g.jointWeights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    g.indices = {0, 1, 2};
    // Inverse bind poses: the hip at y 1, the knee at y 0.5.
    std::array<float, 16> hip{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    // Column-major, so the translation sits in elements 12 to 14. The knee's height is 1 - 0.5 =
    // 0.5, hence -0.5 here; changing a joint's transform below means changing its matrix too.
    std::array<float, 16> knee{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    g.inverseBindMatrices = {hip, knee};
    addLoaded(KvResourceType_Geometry, "figure.geo", f::writeGeometry(g));
    addLoaded(KvResourceType_Material, "figure.material.xml", std::string(kMaterial));

    f::SceneDesc scene;
    f::SceneNodeDesc top;
    top.kind = f::SceneNodeKind::Group;
    top.name = "figureScene";
    f::SceneNodeDesc model;
    model.kind = f::SceneNodeKind::Model;
    model.name = "figure";
    model.parent = 0;
    model.geometry = "figure.geo";
    f::SceneNodeDesc hipNode;
    hipNode.kind = f::SceneNodeKind::Joint;
    hipNode.name = "hip";
    hipNode.parent = 1;
    hipNode.jointIndex = 0;
    hipNode.transform.t[1] = 1;
    f::SceneNodeDesc kneeNode;
    kneeNode.kind = f::SceneNodeKind::Joint;
    kneeNode.name = "knee";
    kneeNode.parent = 2;
    kneeNode.jointIndex = 1;
    kneeNode.transform.t[1] = -0.5f;
    f::SceneNodeDesc mesh;
    mesh.kind = f::SceneNodeKind::Mesh;
    mesh.name = "body";
    mesh.parent = 1;
    mesh.material = "figure.material.xml";
    mesh.batchStart = 0;
    mesh.batchCount = 3;
    mesh.vertRStart = 0;
    mesh.vertREnd = 2;
    // Each parent above is an index into this list (0 top, 1 model, 2 hip, 3 knee), so reordering
    // it breaks the tree.
    scene.nodes = {top, model, hipNode, kneeNode, mesh};
    return addLoaded(KvResourceType_SceneGraph, "figure.scene.xml", f::writeScene(scene));
}

KvResource EngineTest::loadTurn() {
    namespace f = kv::formats;
    f::AnimationData a;
    a.frameCount = 4;
    f::AnimationTrack track;
    track.nodeName = "hip";
    for (int i = 0; i < 4; ++i) {
        f::JointFrame frame;
        float half = static_cast<float>(i) * 0.25f * 3.14159265f;  // half of i * 90 degrees
        // A quaternion x, y, z, w about Z takes the sine and cosine of half the angle: frame 1 has
        // 0.7071 in both, a turn of 90 degrees.
        frame.rotation[2] = std::sin(half);
        frame.rotation[3] = std::cos(half);
        frame.translation[0] = static_cast<float>(i);
        // The same height as in the bind pose, so the animation changes only the turn and x.
        frame.translation[1] = 1;
        track.frames.push_back(frame);
    }
    a.tracks.push_back(track);
    return addLoaded(KvResourceType_Animation, "turn.anim", f::writeAnimation(a));
}

// Treats the point as having w = 1, which adds the translation in m[12] to m[14]. in and out must
// be different arrays, as out[0] is written before in[0] is read for the next row.
void transformPoint(const float *m, const float in[3], float out[3]) {
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
}

}  // namespace kvtest
