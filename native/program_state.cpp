/*
 * Defines the shared globals with their start values, which resetProgramState repeats and must
 * match.
 */
#include "program_state.h"

DemoApp *theApp = nullptr;
bool quitRequested = false;
bool appActive = true;
bool crowdFrozen = false;
bool fpsTextVisible = false;
// At 30 the crowd's factor 30 / fps is 1 until the first measurement.
float measuredFps = 30.0f;
int64_t timerFrequency = 0;
int64_t timerStart = 0;
int64_t framesSinceFpsUpdate = 0;

HINSTANCE hInstance = nullptr;
HWND hWnd = nullptr;
HDC hDC = nullptr;
bool fullScreen = false;

// Only overwrites the variables: it frees no application, window or context.
void resetProgramState() {
    theApp = nullptr;
    quitRequested = false;
    appActive = true;
    crowdFrozen = false;
    fpsTextVisible = false;
    measuredFps = 30.0f;
    timerFrequency = 0;
    timerStart = 0;
    framesSinceFpsUpdate = 0;
    hInstance = nullptr;
    hWnd = nullptr;
    hDC = nullptr;
    fullScreen = false;
}
