// DemoApp: the application state of QuillonDemo and its operations.
#pragma once

#include "crowd.h"

#include <cstdint>
#include <memory>

struct DemoApp {
    uint8_t keyDown[256];  // by virtual-key code: 1 if down at the latest poll
    float camX;
    float camY;
    float camZ;
    float camPitch;                // degrees, kept within -90 to 90
    float camYaw;                  // degrees, never wrapped
    float walkSpeed;               // camera step per frame at 30 frames per second
    float frameRate;               // of the current frame
    std::unique_ptr<Crowd> crowd;  // null after release
    ResourceId fontMaterial;
    ResourceId logoMaterial;

    DemoApp();

    // Starts the engine and builds the whole scene. False, with no further
    // engine call made, when the engine's init fails.
    bool init();
    // One frame: crowd step unless frozen, camera, optional text, logo, render.
    void runFrame();
    // Viewport and camera aspect for a new client size.
    void resize(int width, int height);
    // Frees the crowd, then releases the engine.
    void release();

    // The fly camera.
    void applyMovementKeys();
    void applyMouseLook(float dx, float dy);
};

inline constexpr NodeId rootNode = KvRootNode;
inline constexpr NodeId cameraNode = KvDefaultCameraNode;
inline constexpr uint32_t FpsTextLayer = 0;
inline constexpr uint32_t LogoLayer = 7;
