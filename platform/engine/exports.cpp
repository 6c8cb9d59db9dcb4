// The C functions of Korvane.dll: each hands its arguments to the one Engine.
#include "Korvane.h"

#include "engine.h"
#include "export_guard.h"
#include "gl_renderer.h"

namespace {

// Never destroyed: a program may end without release (the port's Esc does),
// and tearing down GL objects while the process unloads its libraries is not
// safe. The process end takes the memory.
kv::Engine &engine() {
    // Built on the first call from whichever export comes first, and only once, since a local
    // static is initialized under the language's own lock. Only the address of createGlRenderer is
    // passed here; the renderer itself waits for init.
    static kv::Engine *instance = new kv::Engine(&kv::createGlRenderer);
    return *instance;
}

}  // namespace

extern "C" {

// Hands back a literal without calling engine(), so asking for the version does not create the
// Engine and works before init.
KV_API const char *KV_CALL getVersionString(void) {
    KV_EXPORT_BODY("", "Korvane 1.0 (OpenGL 2.0)")
}
// The caller learns only whether the start succeeded. The EngineError behind a false stays in the
// Engine, as no function in this file passes it on.
KV_API bool KV_CALL init(const char *pipelineFile) {
    KV_EXPORT_BODY(false, engine().init(pipelineFile))
}
// Ends the engine's run but leaves the Engine object in place, so a later export still reaches a
// valid instance. The void() is an expression of type void, which lets functions without a result
// use the same macro as the others.
KV_API void KV_CALL release(void) {
    KV_EXPORT_BODY(void(), engine().release())
}
KV_API void KV_CALL resize(int x, int y, int width, int height) {
    KV_EXPORT_BODY(void(), engine().resize(x, y, width, height))
}
KV_API void KV_CALL render(void) {
    KV_EXPORT_BODY(void(), engine().render())
}
KV_API void KV_CALL clear(void) {
    KV_EXPORT_BODY(void(), engine().clear())
}
KV_API bool KV_CALL setActiveCamera(KvNode cameraNode) {
    KV_EXPORT_BODY(false, engine().setActiveCamera(cameraNode))
}

KV_API float KV_CALL getOption(int optionId) {
    KV_EXPORT_BODY(0.0f, engine().getOption(optionId))
}
KV_API bool KV_CALL setOption(int optionId, float value) {
    KV_EXPORT_BODY(false, engine().setOption(optionId, value))
}

// The order is x, y, u, v for each corner, then the next corner. All sixteen are floats, so a
// swapped pair compiles without complaint.
KV_API void KV_CALL showOverlay(float x1, float y1, float u1, float v1, float x2, float y2,
                                float u2, float v2, float x3, float y3, float u3, float v3,
                                float x4, float y4, float u4, float v4, uint32_t layer,
                                KvResource materialRes) {
    // Packs the corners in the layout Engine::showOverlay reads: x3 lands at index 8 and v4 at
    // index 15. The array dies when this function returns, so the engine must not hold on to its
    // address.
    const float corners[16] = {x1, y1, u1, v1, x2, y2, u2, v2, x3, y3, u3, v3, x4, y4, u4, v4};
    KV_EXPORT_BODY(void(), engine().showOverlay(corners, layer, materialRes))
}

// The failure value is -1 because resource types run from 0 to 7, so a 0 here would read as a real
// type.
KV_API int KV_CALL getResourceType(KvResource res) {
    KV_EXPORT_BODY(-1, engine().getResourceType(res))
}
// Resource and node handles use 0 as their failure value throughout this file, so a caller can
// test the result of any add function directly.
KV_API KvResource KV_CALL addResource(int type, const char *name, uint32_t flags) {
    KV_EXPORT_BODY(0u, engine().addResource(type, name, flags))
}
KV_API bool KV_CALL removeResource(KvResource res) {
    KV_EXPORT_BODY(false, engine().removeResource(res))
}
// data travels with an explicit size and need not end in a zero byte as far as this layer goes;
// size has to be the true length in bytes.
KV_API bool KV_CALL loadResource(KvResource res, const char *data, uint32_t size) {
    KV_EXPORT_BODY(false, engine().loadResource(res, data, size))
}
// The result is untyped: what it points to depends on the resource and on element, so the caller
// has to cast to the matching type.
KV_API const void *KV_CALL getResourceData(KvResource res, int element) {
    KV_EXPORT_BODY(nullptr, engine().getResourceData(res, element))
}
KV_API bool KV_CALL updateResourceData(KvResource res, int element, const void *data,
                                       uint32_t size) {
    KV_EXPORT_BODY(false, engine().updateResourceData(res, element, data, size))
}
KV_API KvResource KV_CALL queryUnloadedResource(void) {
    KV_EXPORT_BODY(0u, engine().queryUnloadedResource())
}
KV_API const char *KV_CALL getResourcePath(int type) {
    KV_EXPORT_BODY("", engine().getResourcePath(type))
}
KV_API void KV_CALL setResourcePath(int type, const char *path) {
    KV_EXPORT_BODY(void(), engine().setResourcePath(type, path))
}
KV_API void KV_CALL releaseUnusedResources(void) {
    KV_EXPORT_BODY(void(), engine().releaseUnusedResources())
}

// Failure has its own enumerator here, so it cannot be mistaken for a real node type.
KV_API int KV_CALL getNodeType(KvNode node) {
    KV_EXPORT_BODY(KvNodeType_Undefined, engine().getNodeType(node))
}
KV_API const char *KV_CALL getNodeName(KvNode node) {
    KV_EXPORT_BODY("", engine().getNodeName(node))
}
KV_API KvNode KV_CALL getNodeChild(KvNode node, const char *name, uint32_t index, bool recursive) {
    KV_EXPORT_BODY(0u, engine().getNodeChild(node, name, index, recursive))
}
KV_API KvNode KV_CALL addNodes(KvNode parent, KvResource sceneRes) {
    KV_EXPORT_BODY(0u, engine().addNodes(parent, sceneRes))
}
KV_API bool KV_CALL removeNode(KvNode node) {
    KV_EXPORT_BODY(false, engine().removeNode(node))
}
KV_API bool KV_CALL setNodeActivation(KvNode node, bool active) {
    KV_EXPORT_BODY(false, engine().setNodeActivation(node, active))
}
// The nine results go straight to the caller's variables. The bool has to be checked before they
// are used, because this function gives them no default.
KV_API bool KV_CALL getNodeTransform(KvNode node, float *tx, float *ty, float *tz, float *rx,
                                     float *ry, float *rz, float *sx, float *sy, float *sz) {
    // Collects the pointers, not the values, so the engine writes through them. The order has to
    // match values in setNodeTransform: index 0 is tx, 3 is rx and 6 is sx.
    float *out[9] = {tx, ty, tz, rx, ry, rz, sx, sy, sz};
    KV_EXPORT_BODY(false, engine().getNodeTransform(node, out))
}
KV_API bool KV_CALL setNodeTransform(KvNode node, float tx, float ty, float tz, float rx, float ry,
                                     float rz, float sx, float sy, float sz) {
    // Same index order as the pointers in getNodeTransform, so values read there can be written
    // back here unchanged.
    const float values[9] = {tx, ty, tz, rx, ry, rz, sx, sy, sz};
    KV_EXPORT_BODY(false, engine().setNodeTransform(node, values))
}
// Gives out pointers to matrices instead of copying them into the caller's buffers, and const
// marks them as read-only. To change a node, go through setNodeTransformMatrix.
KV_API bool KV_CALL getNodeTransformMatrices(KvNode node, const float **relMat,
                                             const float **absMat) {
    KV_EXPORT_BODY(false, engine().getNodeTransformMatrices(node, relMat, absMat))
}
KV_API bool KV_CALL setNodeTransformMatrix(KvNode node, const float *mat4x4) {
    KV_EXPORT_BODY(false, engine().setNodeTransformMatrix(node, mat4x4))
}

KV_API KvNode KV_CALL addGroupNode(KvNode parent, const char *name) {
    KV_EXPORT_BODY(0u, engine().addGroupNode(parent, name))
}
// The failure value 0 can also be a parameter's real value, so a caller cannot tell the two apart
// from the result alone. The mesh, light and camera getters below share this.
KV_API float KV_CALL getGroupParam(KvNode node, int param) {
    KV_EXPORT_BODY(0.0f, engine().getGroupParam(node, param))
}
KV_API bool KV_CALL setGroupParam(KvNode node, int param, float value) {
    KV_EXPORT_BODY(false, engine().setGroupParam(node, param, value))
}

KV_API KvNode KV_CALL addModelNode(KvNode parent, const char *name, KvResource geometryRes) {
    KV_EXPORT_BODY(0u, engine().addModelNode(parent, name, geometryRes))
}
KV_API bool KV_CALL setupModelAnimStage(KvNode model, uint32_t stage, KvResource animRes,
                                        const char *startNode, bool additive) {
    KV_EXPORT_BODY(false, engine().setupModelAnimStage(model, stage, animRes, startNode, additive))
}
KV_API bool KV_CALL setModelAnimParams(KvNode model, uint32_t stage, float time, float weight) {
    KV_EXPORT_BODY(false, engine().setModelAnimParams(model, stage, time, weight))
}
KV_API bool KV_CALL setModelMorpher(KvNode model, const char *target, float weight) {
    KV_EXPORT_BODY(false, engine().setModelMorpher(model, target, weight))
}

// The four numbers describe two ranges in different ways: a start and a count for the batch, a
// start and an end for the vertices. They share one type, so the compiler will not catch them in
// the wrong order.
KV_API KvNode KV_CALL addMeshNode(KvNode parent, const char *name, KvResource materialRes,
                                  uint32_t batchStart, uint32_t batchCount, uint32_t vertRStart,
                                  uint32_t vertREnd) {
    KV_EXPORT_BODY(0u, engine().addMeshNode(parent, name, materialRes, batchStart, batchCount,
                                            vertRStart, vertREnd))
}
KV_API float KV_CALL getMeshParam(KvNode node, int param) {
    KV_EXPORT_BODY(0.0f, engine().getMeshParam(node, param))
}
KV_API bool KV_CALL setMeshParam(KvNode node, int param, float value) {
    KV_EXPORT_BODY(false, engine().setMeshParam(node, param, value))
}
// The answer comes back through four output pointers and the bool says whether to use them. The
// two arrays are reached by pointer, so each needs its count beside it.
KV_API bool KV_CALL getMeshData(KvNode node, const float **positions, uint32_t *vertexCount,
                                const uint32_t **indices, uint32_t *indexCount) {
    KV_EXPORT_BODY(false, engine().getMeshData(node, positions, vertexCount, indices, indexCount))
}
KV_API bool KV_CALL setMeshUniform(KvNode node, const char *name, float a, float b, float c,
                                   float d) {
    // Gathers the four components into the array form the engine takes; a becomes element 0 and d
    // element 3.
    const float value[4] = {a, b, c, d};
    KV_EXPORT_BODY(false, engine().setMeshUniform(node, name, value))
}

KV_API KvNode KV_CALL addJointNode(KvNode parent, const char *name, uint32_t jointIndex) {
    KV_EXPORT_BODY(0u, engine().addJointNode(parent, name, jointIndex))
}

// lightingContext and shadowContext are neighbours of the same type, so keep their order when
// changing this signature or the call below.
KV_API KvNode KV_CALL addLightNode(KvNode parent, const char *name, KvResource materialRes,
                                   const char *lightingContext, const char *shadowContext) {
    KV_EXPORT_BODY(0u,
                   engine().addLightNode(parent, name, materialRes, lightingContext, shadowContext))
}
KV_API float KV_CALL getLightParam(KvNode node, int param) {
    KV_EXPORT_BODY(0.0f, engine().getLightParam(node, param))
}
KV_API bool KV_CALL setLightParam(KvNode node, int param, float value) {
    KV_EXPORT_BODY(false, engine().setLightParam(node, param, value))
}

KV_API KvNode KV_CALL addCameraNode(KvNode parent, const char *name) {
    KV_EXPORT_BODY(0u, engine().addCameraNode(parent, name))
}
KV_API float KV_CALL getCameraParam(KvNode node, int param) {
    KV_EXPORT_BODY(0.0f, engine().getCameraParam(node, param))
}
KV_API bool KV_CALL setCameraParam(KvNode node, int param, float value) {
    KV_EXPORT_BODY(false, engine().setCameraParam(node, param, value))
}
// Six floats in a row: left, right, bottom, top, then near and far. The same order has to hold
// here, in Engine and in each caller, as a mix-up still compiles.
KV_API bool KV_CALL overwriteCameraPlanes(KvNode node, float left, float right, float bottom,
                                          float top, float nearPlane, float farPlane) {
    KV_EXPORT_BODY(
        false, engine().overwriteCameraPlanes(node, left, right, bottom, top, nearPlane, farPlane))
}

}  // extern "C"
