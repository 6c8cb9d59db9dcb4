/*
 * Moves and turns the camera by changing the cam globals, which appRunFrame hands to the engine on
 * the next frame. Angles stay in degrees and are converted through degToRadFactor, which is 0
 * until initPortGlobals has run.
 */
#include "camera.h"

#include <cmath>

#include "crowd_math.h"
#include "port_globals.h"

namespace port {

double degToRad(double degrees) {
    return degrees * degToRadFactor;
}

void applyMovementKeys(KeyStateReader readKey) {
    // At 60 frames per second the factor is 0.5, so a walkSpeed of 0.3 gives 0.15 per frame and
    // the same speed over time.
    const double s = walkSpeed * frameFactor(frameRate);
    if (readKey(0x57) != 0) {  // W: forward
        // Negated so that a positive pitch raises camY when walking forward; at yaw 0 and pitch 0
        // only camZ falls.
        const double pitchRad = -degToRad(camPitch);
        const double yawRad = degToRad(camYaw);
        camX = camX - std::sin(yawRad) * std::cos(pitchRad) * s;
        camY = camY - std::sin(pitchRad) * s;
        camZ = camZ - std::cos(yawRad) * std::cos(pitchRad) * s;
    } else if (readKey(0x53) != 0) {  // S: backward
        const double pitchRad = -degToRad(camPitch);
        const double yawRad = degToRad(camYaw);
        camX = camX + std::sin(yawRad) * std::cos(pitchRad) * s;
        camY = camY + std::sin(pitchRad) * s;
        camZ = camZ + std::cos(yawRad) * std::cos(pitchRad) * s;
    } else if (readKey(0x41) != 0) {  // A: left
        // Sideways steps ignore the pitch and leave camY alone.
        const double a = degToRad(camYaw - 90);
        camX = camX + std::sin(a) * s;
        camZ = camZ + std::cos(a) * s;
    } else if (readKey(0x44) != 0) {  // D: right
        const double a = degToRad(camYaw + 90);
        camX = camX + std::sin(a) * s;
        camZ = camZ + std::cos(a) * s;
    }
}

void appApplyMouseLook(int dx, int dy) {
    camYaw = camYaw - static_cast<double>(dx) / 100 * 30;
    camPitch = camPitch + static_cast<double>(dy) / 100 * 30;
    if (camPitch > 90)
        camPitch = 90;
    if (camPitch < -90)
        camPitch = -90;
}

}  // namespace port
