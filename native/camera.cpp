// The fly camera of DemoApp: W, S, A, D move it, the mouse turns it. All of it
// is single precision: the angles are rounded to floats before their sine and
// cosine, and every product is rounded as it is produced.
#include "demo_app.h"

#include <cmath>

namespace {

constexpr float degToRad = 0.017453292f;
constexpr unsigned char keyW = 0x57, keyS = 0x53, keyA = 0x41, keyD = 0x44;

}  // namespace

void DemoApp::applyMovementKeys() {
    const float s = 30.0f / frameRate * walkSpeed;

    if (keyDown[keyW]) {
        const float pitchRad = camPitch * -degToRad;
        const float yawRad = camYaw * degToRad;
        camX = camX - std::sin(yawRad) * std::cos(pitchRad) * s;
        camY = camY - std::sin(pitchRad) * s;
        camZ = camZ - std::cos(yawRad) * std::cos(pitchRad) * s;
    }
    if (keyDown[keyS]) {
        const float pitchRad = camPitch * -degToRad;
        const float yawRad = camYaw * degToRad;
        camX = camX + std::sin(yawRad) * std::cos(pitchRad) * s;
        camY = camY + std::sin(pitchRad) * s;
        camZ = camZ + std::cos(yawRad) * std::cos(pitchRad) * s;
    }
    if (keyDown[keyA]) {
        const float a = (camYaw - 90.0f) * degToRad;
        camX = camX + std::sin(a) * s;
        camZ = camZ + std::cos(a) * s;
    }
    if (keyDown[keyD]) {
        const float a = (camYaw + 90.0f) * degToRad;
        camX = camX + std::sin(a) * s;
        camZ = camZ + std::cos(a) * s;
    }
}

void DemoApp::applyMouseLook(float dx, float dy) {
    camYaw = camYaw - dx / 100.0f * 30.0f;
    camPitch = camPitch + dy / 100.0f * 30.0f;
    if (camPitch > 90.0f)
        camPitch = 90.0f;
    if (camPitch < -90.0f)
        camPitch = -90.0f;
}
