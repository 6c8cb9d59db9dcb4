/*
 * Turns the window's events into engine work: start-up loads the resources and builds the scene,
 * the lights and the crowd, a frame steps the crowd and draws, and a resize or release is passed
 * on. appInit must succeed before the first frame, because it fills the material globals that the
 * lights and overlays use. The camera state lives in the port's globals, which the movement code
 * changes between frames.
 */
#include "app.h"

#include <array>
#include <string>

#include "Korvane.h"
#include "camera.h"
#include "crowd.h"
#include "engine_calls.h"
#include "frame_rate.h"
#include "port_globals.h"
#include "win32_routines.h"

namespace port {
namespace engine = binding::engine;

namespace {

// Four numbers for each corner: its position, then a pair that runs from 0 to 1 across the logo,
// so the third corner is at 1, 0.2 with 1, 1.
constexpr std::array<double, 16> logoCorners = {0.75, 0,   0, 0, 1,    0,   1, 0,
                                                1,    0.2, 1, 1, 0.75, 0.2, 0, 1};

void addLight(std::string_view name, double tx, double ty, double tz, double rx,
              const std::array<double, 6> &params) {
    const double node =
        engine::addLightNode(rootNode, name, lightMaterial, "LIGHTING", "SHADOWMAP");
    engine::setNodeTransform(node, tx, ty, tz, rx, 0, 0, 1, 1, 1);
    // Range, cone angle, shadow-map count, then red, green, blue.
    constexpr std::array<double, 6> paramIds = {KvLightParam_Radius,         KvLightParam_Fov,
                                                KvLightParam_ShadowMapCount, KvLightParam_ColorR,
                                                KvLightParam_ColorG,         KvLightParam_ColorB};
    // The two arrays pair up by index, so Light1's 100 becomes its radius and its 90 the cone
    // angle.
    for (size_t i = 0; i < paramIds.size(); ++i)
        engine::setLightParam(node, paramIds[i], params[i]);
}

}  // namespace

bool appInit() {
    if (engine::init("pipeline.xml") == 0)
        return false;

    engine::setOption(KvOption_LoadTextures, 1.0);
    engine::setOption(KvOption_TexCompression, 0.0);
    engine::setOption(KvOption_MaxAnisotropy, 8.0);
    engine::setOption(KvOption_ShadowMapSize, 2048.0);

    // By resource type.
    constexpr const char *folders[KvResourceType_TextureCube + 1] = {
        "models", "models", "models", "materials", "shaders", "shaders", "textures", "textures"};
    // The type number is the index into folders, so the strings must stay in the order of the
    // enum.
    for (int type = 0; type <= KvResourceType_TextureCube; ++type)
        engine::setResourcePath(type, folders[type]);

    fontMaterial = engine::addResource(KvResourceType_Material, "font.material.xml", 0);
    logoMaterial = engine::addResource(KvResourceType_Material, "logo.material.xml", 0);
    lightMaterial = engine::addResource(KvResourceType_Material, "light.material.xml", 0);
    sceneResource = engine::addResource(KvResourceType_SceneGraph, "scene.scene.xml", 0);
    skyboxResource = engine::addResource(KvResourceType_SceneGraph, "skybox.scene.xml", 0);

    engine::loadResourcesFromDisk("content");

    engine::addNodes(rootNode, sceneResource);
    const double skyboxNode = engine::addNodes(rootNode, skyboxResource);
    engine::setNodeTransform(skyboxNode, 0, 0, 0, 0, 0, 0, 500, 500, 500);

    addLight("Light1", 0, 25, -25, -120, {100, 90, 1.0, 0.98, 0.6, 0.5});
    addLight("Light2", 0, 25, 30, -60, {50, 90, 1.0, 0.5, 0.6, 0.98});

    crowdSpawn();
    return true;
}

void appRunFrame(double rate, int frozen, int textVisible) {
    // applyMovementKeys reads this global later in the same tick to scale its step.
    frameRate = rate;
    if (frozen == 0)
        crowdStep(frameRate);
    // Keys and mouse are applied after a frame is drawn, so their effect shows here one frame
    // later.
    engine::setNodeTransform(cameraNode, camX, camY, camZ, camPitch, camYaw, 0, 1, 1, 1);
    if (textVisible != 0) {
        engine::showText(fpsText(rate), 0, 0.95, 0.03, FpsTextLayer, fontMaterial);
    }
    engine::showOverlay(logoCorners, LogoLayer, logoMaterial);
    engine::render();
}

void appRelease() {
    engine::release();
}

void appResize(int width, int height) {
    engine::resize(0, 0, width, height);
    // Divided as doubles, since 800 / 600 in integers would give 1 rather than 1.333.
    engine::setCameraParam(cameraNode, AspectRatio,
                           static_cast<double>(width) / static_cast<double>(height));
}

void appApplyMovementKeys() {
    applyMovementKeys(&win32::GetAsyncKeyState);
}

}  // namespace port
