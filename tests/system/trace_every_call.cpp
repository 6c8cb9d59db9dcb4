// Calls each of the 57 exports once, so that the Python trace reader can be
// checked against what the recording libraries really write.
#include <Korvane.h>
#include <KorvaneUtils.h>

// Ids are literals, not taken from earlier results, and return values are ignored, so the
// arguments stay the same whatever the libraries return. The exit code is 0 even if a call fails;
// the check lies in the trace.
int main() {
    float f = 0;
    const float *m = nullptr;
    const float *positions = nullptr;
    const uint32_t *indices = nullptr;
    uint32_t count = 0;
    const unsigned char pixel[3] = {1, 2, 3};
    char *tga = nullptr;
    uint32_t tgaSize = 0;

    initOpenGL(-7);
    getVersionString();
    // The embedded quotes make the writer escape them, or the string would seem to end early.
    init("pipe\"line\".xml");
    resize(0, -1, 800, 600);
    render();
    clear();
    setActiveCamera(2);
    getOption(6);
    setOption(6, 2048.5f);
    showOverlay(0.75f, 0, 0, 1, 0.75f, 0.2f, 0, 0, 1, 0.2f, 1, 0, 1, 0, 1, 1, 7, 1);
    getResourceType(1);
    addResource(3, "font.material.xml", 1);
    removeResource(1);
    loadResource(1, "abc", 3);
    getResourceData(1, 4);
    updateResourceData(1, 0, pixel, 3);
    queryUnloadedResource();
    getResourcePath(0);
    setResourcePath(7, "textures");
    releaseUnusedResources();
    getNodeType(1);
    getNodeName(1);
    // 4294967295 is the largest 32-bit unsigned value; written as signed it would show up as -1.
    getNodeChild(1, nullptr, 4294967295u, true);
    addNodes(1, 1);
    removeNode(3);
    setNodeActivation(3, false);
    // Mixes null and non-null out pointers in one call; the non-null ones share f because its
    // value is not used.
    getNodeTransform(2, &f, &f, &f, nullptr, nullptr, nullptr, &f, &f, &f);
    setNodeTransform(2, 0.1f, -2, 3e-8f, 90, -45.5f, 0, 1, 1, 1);
    getNodeTransformMatrices(2, &m, nullptr);
    setNodeTransformMatrix(2, m);
    addGroupNode(1, "group");
    getGroupParam(4, 1);
    setGroupParam(4, 1, 100);
    addModelNode(1, "model", 1);
    setupModelAnimStage(6, 0, 1, "", false);
    setModelAnimParams(6, 0, 12.25f, 1);
    setModelMorpher(6, "smile", 0.5f);
    addMeshNode(6, "mesh", 1, 0, 36, 0, 24);
    getMeshParam(7, 0);
    setMeshParam(7, 0, 1);
    getMeshData(7, &positions, &count, &indices, &count);
    setMeshUniform(7, "tint", 1, 0.5f, 0.25f, 0);
    addJointNode(6, "Bip01", 3);
    addLightNode(1, "light", 1, "LIGHTING", "SHADOWMAP");
    getLightParam(9, 0);
    setLightParam(9, 0, 30);
    addCameraNode(1, "camera");
    getCameraParam(2, 1);
    // 800/600 has no exact float; with nine significant digits it is 1.33333337, enough to read
    // the same float back.
    setCameraParam(2, 1, 800.0f / 600.0f);
    overwriteCameraPlanes(2, -1, 1, -0.75f, 0.75f, 0.1f, 1000);
    loadResourcesFromDisk("content");
    releaseOpenGL();
    swapBuffers();
    showText("FPS: 59.9401\x01", 0, 0.95f, 0.03f, 0, 1);
    // One 24-bit pixel takes exactly the three bytes of the array. tga starts as null, so freeMem
    // gets null if nothing is stored there.
    createTGAImage(pixel, 1, 1, 24, &tga, &tgaSize);
    freeMem(tga);
    release();
    return 0;
}
