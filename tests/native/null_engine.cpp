// Do-nothing Korvane.dll and KorvaneUtils.dll for the benchmark: the
// functions the demo calls, each returning at once, so the time measured is
// the demo's own. Built twice, once per library (NULL_ENGINE_UTILS selects).
#include "KorvaneUtils.h"

extern "C" {

#ifndef NULL_ENGINE_UTILS
// Must report success: DemoApp::init stops at a false, and the benchmark would then have no scene
// or crowd to run.
bool KV_CALL init(const char *) {
    return true;
}
void KV_CALL release(void) {}
void KV_CALL resize(int, int, int, int) {}
void KV_CALL render(void) {}
bool KV_CALL setOption(int, float) {
    return true;
}
void KV_CALL showOverlay(float, float, float, float, float, float, float, float, float, float,
                         float, float, float, float, float, float, uint32_t, KvResource) {}
KvResource KV_CALL addResource(int, const char *, uint32_t) {
    // Starts at 1 and only counts up, so each call gets a new handle, even for a name already
    // added.
    static KvResource next = 1;
    return next++;
}
void KV_CALL setResourcePath(int, const char *) {}
// Shared with addLightNode, so nodes and lights never get the same handle. It starts at 3 because
// the demo already uses 1 as the parent of its nodes and 2 as the camera; the scene then gets 3,
// the skybox 4 and the lights 5 and 6.
static KvNode nextNode = 3;
KvNode KV_CALL addNodes(KvNode, KvResource) {
    return nextNode++;
}
bool KV_CALL setNodeTransform(KvNode, float, float, float, float, float, float, float, float,
                              float) {
    return true;
}
bool KV_CALL setupModelAnimStage(KvNode, uint32_t, KvResource, const char *, bool) {
    return true;
}
bool KV_CALL setModelAnimParams(KvNode, uint32_t, float, float) {
    return true;
}
KvNode KV_CALL addLightNode(KvNode, const char *, KvResource, const char *, const char *) {
    return nextNode++;
}
bool KV_CALL setLightParam(KvNode, int, float) {
    return true;
}
bool KV_CALL setCameraParam(KvNode, int, float) {
    return true;
}
#else
bool KV_CALL initOpenGL(int) {
    return true;
}
void KV_CALL releaseOpenGL(void) {}
// Returns without waiting for the display, so its refresh rate doesn't hold back the frames being
// timed.
void KV_CALL swapBuffers(void) {}
void KV_CALL showText(const char *, float, float, float, uint32_t, KvResource) {}
bool KV_CALL loadResourcesFromDisk(const char *) {
    return true;
}
#endif
}
