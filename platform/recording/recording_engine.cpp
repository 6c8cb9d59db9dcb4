// Korvane.dll as a recording: every call is traced with its arguments and
// answered as a simple engine would, without drawing anything.
//
// Handles: resources count up from 1 in the order they are added (a name
// added again for the same type gives back its handle); nodes count up from 3,
// node 1 being the root and node 2 the camera. clear forgets the resource
// names without reusing numbers; release starts both counts over.
#include <Korvane.h>

#include <map>
#include <string>
#include <utility>

#include "trace_writer.h"

using recording::switchOn;
using recording::TraceLine;

namespace {

// Answers the engine's C interface with fixed or counted values and writes a trace line for each
// call. A function builds a TraceLine from its own name, appends its arguments in declared order,
// and ends with ret, which also supplies the return value, or with done when there is none. The
// only state is the two handle counters and the map of resource names, reached through engine().
// Nodes, parameters and transforms are not stored, so a getter does not reflect an earlier setter,
// and handles are not checked against those given out.
struct RecordingEngine {
    uint32_t nextResource = 1;
    uint32_t nextNode = 3;
    // Keyed by type and name together, so one name used for two types gets two handles.
    std::map<std::pair<int, std::string>, uint32_t> resourcesByName;
};

RecordingEngine &engine() {
    static RecordingEngine state;
    return state;
}

// Gives the current number and then advances: 3 on the first call, 4 on the next. The functions
// that add nodes call this once each, so node numbers follow the order of those calls.
uint32_t newNode() {
    return engine().nextNode++;
}

// Lasts as long as the program, so pointers to it given out by getNodeTransformMatrices do not
// expire. The identity reads the same in row and column order.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

extern "C" {

const char *KV_CALL getVersionString(void) {
    return TraceLine("getVersionString").ret("Korvane recording");
}

bool KV_CALL init(const char *pipelineFile) {
    // The answer depends only on the KORVANE_FAIL_INIT switch, not on the pipeline file; turning
    // the switch on lets a caller's failed start-up path be exercised.
    return TraceLine("init").s(pipelineFile).ret(!switchOn("KORVANE_FAIL_INIT"));
}

void KV_CALL release(void) {
    // Replaces the whole state, names and both counters, so the next resource is 1 and the next
    // node 3.
    engine() = RecordingEngine();
    TraceLine("release").done();
}

void KV_CALL resize(int x, int y, int width, int height) {
    TraceLine("resize").i(x).i(y).i(width).i(height).done();
}

void KV_CALL render(void) {
    TraceLine("render").done();
}

void KV_CALL clear(void) {
    // Only the names go. If handles 1 and 2 were given out before, adding the first name again
    // after clear gives 3, not 1. Node numbers carry on as well.
    engine().resourcesByName.clear();
    TraceLine("clear").done();
}

bool KV_CALL setActiveCamera(KvNode cameraNode) {
    return TraceLine("setActiveCamera").u(cameraNode).ret(true);
}

float KV_CALL getOption(int optionId) {
    // Gives 0 for each option, whatever setOption was told, because option values are traced but
    // not kept.
    return TraceLine("getOption").i(optionId).ret(0.0f);
}

bool KV_CALL setOption(int optionId, float value) {
    return TraceLine("setOption").i(optionId).f(value).ret(true);
}

void KV_CALL showOverlay(float x1, float y1, float u1, float v1, float x2, float y2, float u2,
                         float v2, float x3, float y3, float u3, float v3, float x4, float y4,
                         float u4, float v4, uint32_t layer, KvResource materialRes) {
    // The sixteen corner values go out in parameter order, x, y, u, v for each corner, followed by
    // layer and material. Changing the order here would change what a trace means.
    TraceLine("showOverlay")
        .f(x1)
        .f(y1)
        .f(u1)
        .f(v1)
        .f(x2)
        .f(y2)
        .f(u2)
        .f(v2)
        .f(x3)
        .f(y3)
        .f(u3)
        .f(v3)
        .f(x4)
        .f(y4)
        .f(u4)
        .f(v4)
        .u(layer)
        .u(materialRes)
        .done();
}

int KV_CALL getResourceType(KvResource res) {
    // 0 equals KvResourceType_SceneGraph, and it is given whatever type the handle was added with.
    return TraceLine("getResourceType").u(res).ret(int32_t{0});
}

KvResource KV_CALL addResource(int type, const char *name, uint32_t flags) {
    TraceLine line("addResource");
    // The arguments are recorded before the null test, so a refused call still appears in the
    // trace with its answer 0. The test itself must precede the map lookup, since a std::string
    // cannot be built from a null pointer.
    line.i(type).s(name).u(flags);
    if (!name)
        return line.ret(uint32_t{0});
    RecordingEngine &state = engine();
    // try_emplace stores the next number only if the pair is new and otherwise finds the existing
    // entry. Starting fresh, adding type 0 "a", type 3 "a" and type 0 "a" again gives 1, 2 and 1.
    auto [entry, added] = state.resourcesByName.try_emplace({type, name}, state.nextResource);
    // The counter moves only for a new entry, so repeated names leave no gaps in the numbering.
    if (added)
        ++state.nextResource;
    return line.ret(entry->second);
}

bool KV_CALL removeResource(KvResource res) {
    return TraceLine("removeResource").u(res).ret(true);
}

bool KV_CALL loadResource(KvResource res, const char *data, uint32_t size) {
    // The data goes through p and not s because it is a buffer with a separate size and need not
    // end in a zero byte.
    return TraceLine("loadResource").u(res).p(data).u(size).ret(true);
}

const void *KV_CALL getResourceData(KvResource res, int element) {
    // The cast gives the null a definite type; a bare nullptr would convert just as well to the
    // const char * that other functions answer with. Callers get null for each element, including
    // sizes and names.
    return TraceLine("getResourceData").u(res).i(element).ret(static_cast<const void *>(nullptr));
}

bool KV_CALL updateResourceData(KvResource res, int element, const void *data, uint32_t size) {
    return TraceLine("updateResourceData").u(res).i(element).p(data).u(size).ret(true);
}

KvResource KV_CALL queryUnloadedResource(void) {
    // 0 means that nothing waits to be loaded, so a loop that loads until it gets 0 ends at its
    // first question, even after addResource.
    return TraceLine("queryUnloadedResource").ret(uint32_t{0});
}

const char *KV_CALL getResourcePath(int type) {
    return TraceLine("getResourcePath").i(type).ret("");
}

void KV_CALL setResourcePath(int type, const char *path) {
    // The path is traced but not kept; getResourcePath answers the same before and after this
    // call.
    TraceLine("setResourcePath").i(type).s(path).done();
}

void KV_CALL releaseUnusedResources(void) {
    TraceLine("releaseUnusedResources").done();
}

int KV_CALL getNodeType(KvNode node) {
    // 0 equals KvNodeType_Undefined, also for the root, the camera and nodes added earlier.
    return TraceLine("getNodeType").u(node).ret(int32_t{0});
}

const char *KV_CALL getNodeName(KvNode node) {
    return TraceLine("getNodeName").u(node).ret("");
}

KvNode KV_CALL getNodeChild(KvNode node, const char *name, uint32_t index, bool recursive) {
    // No tree is kept, so the answer is 0, no such child, even for a child that was just added by
    // name.
    return TraceLine("getNodeChild").u(node).s(name).u(index).b(recursive).ret(uint32_t{0});
}

KvNode KV_CALL addNodes(KvNode parent, KvResource sceneRes) {
    // One call uses one node number however many nodes the scene resource describes, because the
    // resource is not looked into.
    return TraceLine("addNodes").u(parent).u(sceneRes).ret(newNode());
}

bool KV_CALL removeNode(KvNode node) {
    // The node counter is left alone, so a removed node's number is not given out again before
    // release.
    return TraceLine("removeNode").u(node).ret(true);
}

bool KV_CALL setNodeActivation(KvNode node, bool active) {
    return TraceLine("setNodeActivation").u(node).b(active).ret(true);
}

bool KV_CALL getNodeTransform(KvNode node, float *tx, float *ty, float *tz, float *rx, float *ry,
                              float *rz, float *sx, float *sy, float *sz) {
    TraceLine line("getNodeTransform");
    // The output addresses are traced as they were passed, before anything is written through
    // them.
    line.u(node).p(tx).p(ty).p(tz).p(rx).p(ry).p(rz).p(sx).p(sy).p(sz);
    // Translation and rotation become 0 and scale 1, the transform of an unmoved node, regardless
    // of earlier setNodeTransform calls. Null outputs are skipped, so a caller may ask for just
    // some of the values.
    for (float *out : {tx, ty, tz, rx, ry, rz})
        if (out)
            *out = 0.0f;
    for (float *out : {sx, sy, sz})
        if (out)
            *out = 1.0f;
    return line.ret(true);
}

bool KV_CALL setNodeTransform(KvNode node, float tx, float ty, float tz, float rx, float ry,
                              float rz, float sx, float sy, float sz) {
    return TraceLine("setNodeTransform")
        .u(node)
        .f(tx)
        .f(ty)
        .f(tz)
        .f(rx)
        .f(ry)
        .f(rz)
        .f(sx)
        .f(sy)
        .f(sz)
        .ret(true);
}

bool KV_CALL getNodeTransformMatrices(KvNode node, const float **relMat, const float **absMat) {
    TraceLine line("getNodeTransformMatrices");
    line.u(node).p(relMat).p(absMat);
    // Both outputs may point to the same identity array, so relative and absolute matrices compare
    // equal for every node. The pointers are const and the array is shared between all callers.
    if (relMat)
        *relMat = identity;
    if (absMat)
        *absMat = identity;
    return line.ret(true);
}

bool KV_CALL setNodeTransformMatrix(KvNode node, const float *mat4x4) {
    return TraceLine("setNodeTransformMatrix").u(node).p(mat4x4).ret(true);
}

KvNode KV_CALL addGroupNode(KvNode parent, const char *name) {
    return TraceLine("addGroupNode").u(parent).s(name).ret(newNode());
}

float KV_CALL getGroupParam(KvNode node, int param) {
    // Answers 0 for both distances, whatever setGroupParam passed; the mesh, light and camera
    // getters below work the same way.
    return TraceLine("getGroupParam").u(node).i(param).ret(0.0f);
}

bool KV_CALL setGroupParam(KvNode node, int param, float value) {
    return TraceLine("setGroupParam").u(node).i(param).f(value).ret(true);
}

KvNode KV_CALL addModelNode(KvNode parent, const char *name, KvResource geometryRes) {
    return TraceLine("addModelNode").u(parent).s(name).u(geometryRes).ret(newNode());
}

bool KV_CALL setupModelAnimStage(KvNode model, uint32_t stage, KvResource animRes,
                                 const char *startNode, bool additive) {
    // The stage setup is traced in full, but no animation state results from it, and
    // setModelAnimParams does not depend on this call having been made.
    return TraceLine("setupModelAnimStage")
        .u(model)
        .u(stage)
        .u(animRes)
        .s(startNode)
        .b(additive)
        .ret(true);
}

bool KV_CALL setModelAnimParams(KvNode model, uint32_t stage, float time, float weight) {
    return TraceLine("setModelAnimParams").u(model).u(stage).f(time).f(weight).ret(true);
}

bool KV_CALL setModelMorpher(KvNode model, const char *target, float weight) {
    return TraceLine("setModelMorpher").u(model).s(target).f(weight).ret(true);
}

KvNode KV_CALL addMeshNode(KvNode parent, const char *name, KvResource materialRes,
                           uint32_t batchStart, uint32_t batchCount, uint32_t vertRStart,
                           uint32_t vertREnd) {
    // The batch and vertex ranges are only recorded; they are not compared with any geometry, and
    // getMeshData reports an empty mesh whatever they say.
    return TraceLine("addMeshNode")
        .u(parent)
        .s(name)
        .u(materialRes)
        .u(batchStart)
        .u(batchCount)
        .u(vertRStart)
        .u(vertREnd)
        .ret(newNode());
}

float KV_CALL getMeshParam(KvNode node, int param) {
    return TraceLine("getMeshParam").u(node).i(param).ret(0.0f);
}

bool KV_CALL setMeshParam(KvNode node, int param, float value) {
    return TraceLine("setMeshParam").u(node).i(param).f(value).ret(true);
}

bool KV_CALL getMeshData(KvNode node, const float **positions, uint32_t *vertexCount,
                         const uint32_t **indices, uint32_t *indexCount) {
    // An empty mesh: valid pointers to nothing.
    static const float noPositions[3] = {0, 0, 0};
    // One element because C++ has no arrays of length zero; the count of 0 tells the caller not to
    // read it. Being static, both arrays outlive the call.
    static const uint32_t noIndices[1] = {0};
    TraceLine line("getMeshData");
    line.u(node).p(positions).p(vertexCount).p(indices).p(indexCount);
    // Each output is tested on its own, so a caller may ask for the counts alone.
    if (positions)
        *positions = noPositions;
    if (vertexCount)
        *vertexCount = 0;
    if (indices)
        *indices = noIndices;
    if (indexCount)
        *indexCount = 0;
    return line.ret(true);
}

bool KV_CALL setMeshUniform(KvNode node, const char *name, float a, float b, float c, float d) {
    return TraceLine("setMeshUniform").u(node).s(name).f(a).f(b).f(c).f(d).ret(true);
}

KvNode KV_CALL addJointNode(KvNode parent, const char *name, uint32_t jointIndex) {
    return TraceLine("addJointNode").u(parent).s(name).u(jointIndex).ret(newNode());
}

KvNode KV_CALL addLightNode(KvNode parent, const char *name, KvResource materialRes,
                            const char *lightingContext, const char *shadowContext) {
    // Light nodes draw from the same counter as groups, models, meshes, joints and cameras: a
    // light added after a group with number 3 becomes 4.
    return TraceLine("addLightNode")
        .u(parent)
        .s(name)
        .u(materialRes)
        .s(lightingContext)
        .s(shadowContext)
        .ret(newNode());
}

float KV_CALL getLightParam(KvNode node, int param) {
    return TraceLine("getLightParam").u(node).i(param).ret(0.0f);
}

bool KV_CALL setLightParam(KvNode node, int param, float value) {
    return TraceLine("setLightParam").u(node).i(param).f(value).ret(true);
}

KvNode KV_CALL addCameraNode(KvNode parent, const char *name) {
    return TraceLine("addCameraNode").u(parent).s(name).ret(newNode());
}

float KV_CALL getCameraParam(KvNode node, int param) {
    // 0 also stands for the field of view, aspect ratio and plane distances, so a caller that
    // computes with these must cope with zero.
    return TraceLine("getCameraParam").u(node).i(param).ret(0.0f);
}

bool KV_CALL setCameraParam(KvNode node, int param, float value) {
    return TraceLine("setCameraParam").u(node).i(param).f(value).ret(true);
}

bool KV_CALL overwriteCameraPlanes(KvNode node, float left, float right, float bottom, float top,
                                   float nearPlane, float farPlane) {
    // The planes are recorded in parameter order and leave getCameraParam's answers as they were.
    return TraceLine("overwriteCameraPlanes")
        .u(node)
        .f(left)
        .f(right)
        .f(bottom)
        .f(top)
        .f(nearPlane)
        .f(farPlane)
        .ret(true);
}

}  // extern "C"
