/*
 * Builds the scene once through the engine, then draws it frame by frame. init adds and loads its
 * resources before making nodes from them, and has the crowd spawn last, with a load of its own.
 * Each runFrame takes one reading of the measured rate, steps the crowd, places the camera and
 * submits the overlays before rendering. release ends the sequence: the crowd pointer is null from
 * then on, so no frame may follow it.
 */
#include "demo_app.h"

#include "KorvaneUtils.h"
#include "fps_text.h"
#include "program_state.h"

#include <cstring>

namespace {

struct LightSetup {
    const char *name;
    float tx, ty, tz, rx, ry, rz;
    float range, coneAngle, shadowMaps, red, green, blue;
};

const LightSetup lights[] = {
    {"Light1", 0, 25, -25, -120, 0, 0, 100, 90, 1.0f, 0.98f, 0.6f, 0.5f},
    {"Light2", 0, 25, 30, -60, 0, 0, 50, 90, 1.0f, 0.5f, 0.6f, 0.98f},
};

// By resource type.
const char *const resourceFolders[KvResourceType_TextureCube + 1] = {
    "models", "models", "models", "materials", "shaders", "shaders", "textures", "textures"};

// x, y, u, v of each corner: the logo in the top right of the screen.
const float logoCorners[16] = {
    0.75f, 0.0f, 0.0f, 0.0f, 1.0f,  0.0f, 1.0f, 0.0f,
    1.0f,  0.2f, 1.0f, 1.0f, 0.75f, 0.2f, 0.0f, 1.0f,
};

}  // namespace

DemoApp::DemoApp()
    : camX(0.0f), camY(2.0f), camZ(0.0f), camPitch(0.0f), camYaw(0.0f), walkSpeed(0.3f),
      frameRate(30.0f), crowd(std::make_unique<Crowd>()), fontMaterial(0), logoMaterial(0) {
    std::memset(keyDown, 0, sizeof keyDown);
}

bool DemoApp::init() {
    // The leading :: picks the engine's function; a plain init here would name this member
    // instead.
    if (!::init("pipeline.xml"))
        return false;

    setOption(KvOption_LoadTextures, 1.0f);
    setOption(KvOption_TexCompression, 0.0f);
    setOption(KvOption_MaxAnisotropy, 8.0f);
    setOption(KvOption_ShadowMapSize, 2048.0f);

    // The folder table is sized by the same last type, so every index is valid. The paths are set
    // before the load below needs them.
    for (int type = 0; type <= KvResourceType_TextureCube; ++type)
        setResourcePath(type, resourceFolders[type]);

    fontMaterial = addResource(KvResourceType_Material, "font.material.xml", 0);
    logoMaterial = addResource(KvResourceType_Material, "logo.material.xml", 0);
    const ResourceId lightMaterial = addResource(KvResourceType_Material, "light.material.xml", 0);
    const ResourceId sceneResource = addResource(KvResourceType_SceneGraph, "scene.scene.xml", 0);
    const ResourceId skyboxResource = addResource(KvResourceType_SceneGraph, "skybox.scene.xml", 0);

    loadResourcesFromDisk("content");

    addNodes(rootNode, sceneResource);
    const NodeId skyboxNode = addNodes(rootNode, skyboxResource);
    setNodeTransform(skyboxNode, 0, 0, 0, 0, 0, 0, 500, 500, 500);

    for (const LightSetup &l : lights) {
        const NodeId light = addLightNode(rootNode, l.name, lightMaterial, "LIGHTING", "SHADOWMAP");
        setNodeTransform(light, l.tx, l.ty, l.tz, l.rx, l.ry, l.rz, 1, 1, 1);
        setLightParam(light, KvLightParam_Radius, l.range);
        setLightParam(light, KvLightParam_Fov, l.coneAngle);
        setLightParam(light, KvLightParam_ShadowMapCount, l.shadowMaps);
        setLightParam(light, KvLightParam_ColorR, l.red);
        setLightParam(light, KvLightParam_ColorG, l.green);
        setLightParam(light, KvLightParam_ColorB, l.blue);
    }

    crowd->spawn();
    return true;
}

void DemoApp::runFrame() {
    // Read once, so crowd, text and camera share one rate. applyMovementKeys runs after this frame
    // and scales its step by frameRate: at 60 the camera moves 30 / 60 * 0.3 = 0.15.
    const float fps = measuredFps;
    frameRate = fps;
    if (!crowdFrozen)
        crowd->step(fps);

    // Keys and mouse are polled after the frame, so this shows the pose left by the previous
    // frame's input.
    setNodeTransform(cameraNode, camX, camY, camZ, camPitch, camYaw, 0, 1, 1, 1);

    if (fpsTextVisible) {
        char text[fpsTextCapacity];
        showText(formatFpsText(fps, text), 0.0f, 0.95f, 0.03f, FpsTextLayer, fontMaterial);
    }

    const float *c = logoCorners;
    showOverlay(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12],
                c[13], c[14], c[15], LogoLayer, logoMaterial);
    render();
}

void DemoApp::resize(int width, int height) {
    ::resize(0, 0, width, height);
    // A minimised window reports a client height of 0: the aspect has no value
    // then, so the camera keeps its last one until the restore sends the real size.
    if (height <= 0)
        return;
    // Divided in double and rounded once: 800 by 600 gives about 1.3333.
    const float aspect = static_cast<float>(static_cast<double>(width) / height);
    setCameraParam(cameraNode, KvCameraParam_AspectRatio, aspect);
}

void DemoApp::release() {
    crowd.reset();
    ::release();
}
