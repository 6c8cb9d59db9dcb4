// The port's globals, in one place: those the top level sets at start-up, the
// application state, and the crowd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Korvane.h"  // the engine's constants; its functions are bound by name
#include "type_code.h"

namespace port {

// One walking person; every field a double, `node` included, as the port keeps numbers.
struct CrowdMember {
    double posX = 0;
    double posZ = 0;
    double targetX = 0;
    double targetZ = 0;
    double forceX = 0;
    double forceZ = 0;
    double headingX = 0;
    double headingZ = 0;
    double node = 0;
    double animTime = 0;
};

constexpr double rootNode = KvRootNode;
constexpr double cameraNode = KvDefaultCameraNode;
constexpr double AspectRatio = KvCameraParam_AspectRatio;
constexpr double FpsTextLayer = 0;
constexpr double LogoLayer = 7;

// Set by runDemo, in this order.
extern uint32_t user32Library;
extern uint32_t kernel32Library;
extern binding::RoutineNumber getAsyncKeyStateRoutine;
extern binding::RoutineNumber showCursorRoutine;
extern double quarterPi;
extern double threeQuarterPi;
extern binding::RoutineNumber queryPerformanceCounterRoutine;
extern binding::RoutineNumber queryPerformanceFrequencyRoutine;
extern int crowdFrozen;
extern int fpsTextVisible;
extern int framesSinceFpsUpdate;
extern double measuredFps;
extern CrowdMember blankMember;
extern std::vector<CrowdMember> crowd;
extern double radToDegFactor;
extern double degToRadFactor;
extern std::string windowCaption;
extern int fullScreen;
extern uint32_t mainWindow;
extern uint32_t mainDC;

// Set by open_.
extern double timerFrequency;
extern double timerStart;

// The application state, given its values by appReset and appInit.
extern double camX;
extern double camY;
extern double camZ;
extern double camPitch;
extern double camYaw;
extern double walkSpeed;
extern double frameRate;
extern double fontMaterial;
extern double logoMaterial;
extern double lightMaterial;
extern double sceneResource;
extern double skyboxResource;

// The start values of the globals that runDemo sets without a library or a window.
void initPortGlobals();

// The camera's and the frame rate's start values; no engine call.
void appReset();

}  // namespace port
