// Korvane.dll exports (first cut).
#include "Korvane.h"

extern "C" {

KV_API const char * KV_CALL getVersionString(void) { return "Korvane 0.1"; }
KV_API bool KV_CALL init([[maybe_unused]] const char *pipelineFile) { return false; }
KV_API void KV_CALL release(void) {}
KV_API void KV_CALL resize([[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int width, [[maybe_unused]] int height) {}
KV_API void KV_CALL render(void) {}
KV_API void KV_CALL clear(void) {}
KV_API bool KV_CALL setActiveCamera([[maybe_unused]] KvNode cameraNode) { return false; }
KV_API float KV_CALL getOption([[maybe_unused]] int optionId) { return 0; }
KV_API bool KV_CALL setOption([[maybe_unused]] int optionId, [[maybe_unused]] float value) { return false; }
KV_API void KV_CALL showOverlay([[maybe_unused]] float x1, [[maybe_unused]] float y1, [[maybe_unused]] float u1, [[maybe_unused]] float v1, [[maybe_unused]] float x2, [[maybe_unused]] float y2, [[maybe_unused]] float u2, [[maybe_unused]] float v2, [[maybe_unused]] float x3, [[maybe_unused]] float y3, [[maybe_unused]] float u3, [[maybe_unused]] float v3, [[maybe_unused]] float x4, [[maybe_unused]] float y4, [[maybe_unused]] float u4, [[maybe_unused]] float v4, [[maybe_unused]] uint32_t layer, [[maybe_unused]] KvResource materialRes) {}
KV_API int KV_CALL getResourceType([[maybe_unused]] KvResource res) { return -1; }
KV_API KvResource KV_CALL addResource([[maybe_unused]] int type, [[maybe_unused]] const char *name, [[maybe_unused]] uint32_t flags) { return 0; }
KV_API bool KV_CALL removeResource([[maybe_unused]] KvResource res) { return false; }
KV_API bool KV_CALL loadResource([[maybe_unused]] KvResource res, [[maybe_unused]] const char *data, [[maybe_unused]] uint32_t size) { return false; }
KV_API const void * KV_CALL getResourceData([[maybe_unused]] KvResource res, [[maybe_unused]] int element) { return nullptr; }
KV_API bool KV_CALL updateResourceData([[maybe_unused]] KvResource res, [[maybe_unused]] int element, [[maybe_unused]] const void *data, [[maybe_unused]] uint32_t size) { return false; }
KV_API KvResource KV_CALL queryUnloadedResource(void) { return 0; }
KV_API const char * KV_CALL getResourcePath([[maybe_unused]] int type) { return nullptr; }
KV_API void KV_CALL setResourcePath([[maybe_unused]] int type, [[maybe_unused]] const char *path) {}
KV_API void KV_CALL releaseUnusedResources(void) {}
KV_API int KV_CALL getNodeType([[maybe_unused]] KvNode node) { return 0; }
KV_API const char * KV_CALL getNodeName([[maybe_unused]] KvNode node) { return nullptr; }
KV_API KvNode KV_CALL getNodeChild([[maybe_unused]] KvNode node, [[maybe_unused]] const char *name, [[maybe_unused]] uint32_t index, [[maybe_unused]] bool recursive) { return 0; }
KV_API KvNode KV_CALL addNodes([[maybe_unused]] KvNode parent, [[maybe_unused]] KvResource sceneRes) { return 0; }
KV_API bool KV_CALL removeNode([[maybe_unused]] KvNode node) { return false; }
KV_API bool KV_CALL setNodeActivation([[maybe_unused]] KvNode node, [[maybe_unused]] bool active) { return false; }
KV_API bool KV_CALL getNodeTransform([[maybe_unused]] KvNode node, [[maybe_unused]] float *tx, [[maybe_unused]] float *ty, [[maybe_unused]] float *tz, [[maybe_unused]] float *rx, [[maybe_unused]] float *ry, [[maybe_unused]] float *rz, [[maybe_unused]] float *sx, [[maybe_unused]] float *sy, [[maybe_unused]] float *sz) { return false; }
KV_API bool KV_CALL setNodeTransform([[maybe_unused]] KvNode node, [[maybe_unused]] float tx, [[maybe_unused]] float ty, [[maybe_unused]] float tz, [[maybe_unused]] float rx, [[maybe_unused]] float ry, [[maybe_unused]] float rz, [[maybe_unused]] float sx, [[maybe_unused]] float sy, [[maybe_unused]] float sz) { return false; }
KV_API bool KV_CALL getNodeTransformMatrices([[maybe_unused]] KvNode node, [[maybe_unused]] const float **relMat, [[maybe_unused]] const float **absMat) { return false; }
KV_API bool KV_CALL setNodeTransformMatrix([[maybe_unused]] KvNode node, [[maybe_unused]] const float *mat4x4) { return false; }
KV_API KvNode KV_CALL addGroupNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name) { return 0; }
KV_API float KV_CALL getGroupParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param) { return 0; }
KV_API bool KV_CALL setGroupParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param, [[maybe_unused]] float value) { return false; }
KV_API KvNode KV_CALL addModelNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name, [[maybe_unused]] KvResource geometryRes) { return 0; }
KV_API bool KV_CALL setupModelAnimStage([[maybe_unused]] KvNode model, [[maybe_unused]] uint32_t stage, [[maybe_unused]] KvResource animRes, [[maybe_unused]] const char *startNode, [[maybe_unused]] bool additive) { return false; }
KV_API bool KV_CALL setModelAnimParams([[maybe_unused]] KvNode model, [[maybe_unused]] uint32_t stage, [[maybe_unused]] float time, [[maybe_unused]] float weight) { return false; }
KV_API bool KV_CALL setModelMorpher([[maybe_unused]] KvNode model, [[maybe_unused]] const char *target, [[maybe_unused]] float weight) { return false; }
KV_API KvNode KV_CALL addMeshNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name, [[maybe_unused]] KvResource materialRes, [[maybe_unused]] uint32_t batchStart, [[maybe_unused]] uint32_t batchCount, [[maybe_unused]] uint32_t vertRStart, [[maybe_unused]] uint32_t vertREnd) { return 0; }
KV_API float KV_CALL getMeshParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param) { return 0; }
KV_API bool KV_CALL setMeshParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param, [[maybe_unused]] float value) { return false; }
KV_API bool KV_CALL getMeshData([[maybe_unused]] KvNode node, [[maybe_unused]] const float **positions, [[maybe_unused]] uint32_t *vertexCount, [[maybe_unused]] const uint32_t **indices, [[maybe_unused]] uint32_t *indexCount) { return false; }
KV_API bool KV_CALL setMeshUniform([[maybe_unused]] KvNode node, [[maybe_unused]] const char *name, [[maybe_unused]] float a, [[maybe_unused]] float b, [[maybe_unused]] float c, [[maybe_unused]] float d) { return false; }
KV_API KvNode KV_CALL addJointNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name, [[maybe_unused]] uint32_t jointIndex) { return 0; }
KV_API KvNode KV_CALL addLightNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name, [[maybe_unused]] KvResource materialRes, [[maybe_unused]] const char *lightingContext, [[maybe_unused]] const char *shadowContext) { return 0; }
KV_API float KV_CALL getLightParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param) { return 0; }
KV_API bool KV_CALL setLightParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param, [[maybe_unused]] float value) { return false; }
KV_API KvNode KV_CALL addCameraNode([[maybe_unused]] KvNode parent, [[maybe_unused]] const char *name) { return 0; }
KV_API float KV_CALL getCameraParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param) { return 0; }
KV_API bool KV_CALL setCameraParam([[maybe_unused]] KvNode node, [[maybe_unused]] int param, [[maybe_unused]] float value) { return false; }
KV_API bool KV_CALL overwriteCameraPlanes([[maybe_unused]] KvNode node, [[maybe_unused]] float left, [[maybe_unused]] float right, [[maybe_unused]] float bottom, [[maybe_unused]] float top, [[maybe_unused]] float nearPlane, [[maybe_unused]] float farPlane) { return false; }

// Beyond Korvane.h: KorvaneUtils.dll's loadResourcesFromDisk looks this up by
// name to build each file path (contentDir/<type folder>/<name>). The name a
// resource was added with; "" for an unknown handle.
KV_API const char * KV_CALL getResourceName([[maybe_unused]] KvResource res) { return ""; }

}
