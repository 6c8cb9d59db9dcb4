/*
 * Holds the state that the handlers, the crowd and the camera share, and sets it in stages. The
 * initialisers below apply before WinMain, initPortGlobals then sets the factors and switches, and
 * appReset places the camera when the window opens. Handles, routine numbers and resources are
 * filled in by the code that obtains them.
 */
#include "port_globals.h"

namespace port {

uint32_t user32Library = 0;
uint32_t kernel32Library = 0;
// Stays -1, not bound, until bindWin32Routines has run.
binding::RoutineNumber getAsyncKeyStateRoutine = -1;
binding::RoutineNumber showCursorRoutine = -1;
double quarterPi = 0;
double threeQuarterPi = 0;
binding::RoutineNumber queryPerformanceCounterRoutine = -1;
binding::RoutineNumber queryPerformanceFrequencyRoutine = -1;
int crowdFrozen = 0;
int fpsTextVisible = 0;
int framesSinceFpsUpdate = 0;
double measuredFps = 30;
CrowdMember blankMember;
std::vector<CrowdMember> crowd;
double radToDegFactor = 0;
double degToRadFactor = 0;
std::string windowCaption;
int fullScreen = 0;
uint32_t mainWindow = 0;
uint32_t mainDC = 0;

double timerFrequency = 0;
double timerStart = 0;

double camX = 0;
double camY = 0;
double camZ = 0;
double camPitch = 0;
double camYaw = 0;
double walkSpeed = 0;
double frameRate = 30;
double fontMaterial = 0;
double logoMaterial = 0;
double lightMaterial = 0;
double sceneResource = 0;
double skyboxResource = 0;

void initPortGlobals() {
    quarterPi = 3.1415927 * 0.25;
    threeQuarterPi = 3 * quarterPi;
    crowdFrozen = 0;
    fpsTextVisible = 0;
    framesSinceFpsUpdate = 0;
    measuredFps = 30;
    blankMember = CrowdMember{};
    crowd.clear();
    // This rounds pi differently from quarterPi, so a half turn from fastAtan2 becomes about
    // 180.005 degrees.
    radToDegFactor = 180 / 3.1415;
    degToRadFactor = 3.1415926 / 180;
    windowCaption = "Quillon - Korvane Sample";
    fullScreen = 0;
}

void appReset() {
    camX = 0;
    camY = 2;
    camZ = 0;
    camPitch = 0;
    camYaw = 0;
    // Units per frame at 30 frames per second, which makes 9 per second.
    walkSpeed = 0.3;
    frameRate = 30;
}

}  // namespace port
