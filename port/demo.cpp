/*
 * Runs the program from start-up to its end. runDemo prepares the bindings, the globals and the
 * window and then stays in the message loop, which calls the handlers: open_ starts the engine and
 * the timer, tick draws a frame and then reads keys and mouse for the next, key_up switches the
 * modes and close_ releases the engine. The handlers share the port's globals, so camera and crowd
 * carry over from tick to tick.
 */
#include "demo.h"

#include <windows.h>

#include "app.h"
#include "camera.h"
#include "engine_calls.h"
#include "frame_rate.h"
#include "library_binding.h"  // endProgram
#include "port_globals.h"
#include "win32_routines.h"

namespace port {
namespace engine = binding::engine;

namespace {

constexpr uint32_t frameTimer = 1;
// Asks for about 33 ticks per second, close to the 30 at which frameFactor is 1.
constexpr uint32_t framePeriodMs = 30;
// tick puts the cursor back on this point, so its distance from here is the mouse movement since
// the previous tick.
constexpr int restX = 160;
constexpr int restY = 120;

// Once the window exists: the box, the close (close_ runs), status 1.
[[noreturn]] void failStartup(const char *text) {
    showStartupFailure(text);
    guikit::closeWindow(mainWindow);
    binding::endProgram(1);
}

}  // namespace

void showStartupFailure(const char *text) {
    MessageBoxA(GetActiveWindow(), text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

void initPerfTimer() {
    timerFrequency = win32::QueryPerformanceFrequency();
}

double readPerfTimer() {
    return win32::QueryPerformanceCounter();
}

void runDemo() {
    // Must come before the loop: open_ reads the counter and hides the cursor through the routine
    // numbers bound here.
    win32::bindWin32Routines();
    // Plain start values; that the two pi constants come after all four bindings
    // rather than between them changes nothing.
    initPortGlobals();

    mainWindow = guikit::createWindow(windowCaption, guikit::NoWindow, 0, 0, 800, 600, 0);
    if (mainWindow == guikit::NoWindow) {
        // No window to close and no handler to run: the box and the status only.
        showStartupFailure("Failed to create window");
        binding::endProgram(1);
    }
    guikit::setBackgroundColor(mainWindow, 0, 0, 0);
    guikit::setClientRect(mainWindow, 800, 600);
    // open_ passes this device context to initOpenGL, so it is fetched before the loop starts.
    mainDC = guikit::getDC(mainWindow);
    guikit::attachHandler(mainWindow, guikit::EventId::Timer, tick);
    guikit::attachHandler(mainWindow, guikit::EventId::KeyUp, key_up);
    guikit::attachHandler(mainWindow, guikit::EventId::Open, open_);
    guikit::attachHandler(mainWindow, guikit::EventId::Close, close_);
    guikit::WinMain(mainWindow);
    binding::endProgram(0);
}

void open_(guikit::WindowId, guikit::EventId, std::span<const double>) {
    initPerfTimer();
    appReset();
    if (engine::initOpenGL(mainDC) == 0)
        failStartup("Failed to initalize OpenGL");
    if (!appInit()) {
        failStartup("Failed to init application\n"
                    "Make sure you have an OpenGL 2.0 compatible graphics card with the latest "
                    "drivers installed!");
    }
    appResize(800, 600);
    win32::ShowCursor(0);
    guikit::setCursorPos(restX, restY);
    // Read after the loading, so that the first measured rate doesn't include it.
    timerStart = readPerfTimer();
    guikit::startTimer(mainWindow, frameTimer, framePeriodMs);
}

void tick(guikit::WindowId, guikit::EventId, std::span<const double>) {
    appRunFrame(measuredFps, crowdFrozen, fpsTextVisible);
    engine::swapBuffers();
    appApplyMovementKeys();
    // A cursor that cannot be read has not moved: no turn this tick.
    const guikit::Point p = guikit::getCursorPos().value_or(guikit::Point{restX, restY});
    // Must follow the reading above, or the offset would be lost.
    guikit::setCursorPos(restX, restY);
    // A cursor at 170, 110 gives 10 and 10: 3 degrees to the right and 3 up. Screen y grows
    // downwards, hence the reversed subtraction.
    appApplyMouseLook(p.x - restX, restY - p.y);
    framesSinceFpsUpdate = framesSinceFpsUpdate + 1;
    // The rate is averaged over three frames; until the first window is full, measuredFps keeps
    // its start value of 30.
    if (framesSinceFpsUpdate >= 3) {
        const double now = readPerfTimer();
        measuredFps =
            measureFps(measuredFps, framesSinceFpsUpdate, now, timerStart, timerFrequency);
        framesSinceFpsUpdate = 0;
        timerStart = readPerfTimer();  // a fresh reading: the next window starts here
    }
}

void key_up(guikit::WindowId, guikit::EventId, std::span<const double> parameters) {
    if (parameters.empty())
        return;
    const double k = parameters[0];
    if (k == VK_ESCAPE) {
        binding::endProgram(1);
    } else if (k == VK_SPACE) {
        crowdFrozen = crowdFrozen == 0 ? 1 : 0;
    } else if (k == VK_F9) {
        fpsTextVisible = fpsTextVisible == 0 ? 1 : 0;
    } else if (k == VK_F1) {
        if (fullScreen != 0) {
            fullScreen = 0;
            guikit::showWindow(mainWindow, guikit::ShowRestore);
            guikit::setClientRect(mainWindow, 800, 600);
            appResize(800, 600);
        } else {
            fullScreen = 1;
            guikit::enterFullScreen(mainWindow);
            // The full-screen size depends on the display, so it is asked for rather than fixed at
            // 800 by 600.
            const guikit::Rect client = guikit::getClientRect(mainWindow);
            appResize(client.width, client.height);
        }
    }
}

void close_(guikit::WindowId, guikit::EventId, std::span<const double>) {
    engine::releaseOpenGL();
    // Balances the ShowCursor(0) of open_, since Win32 counts these calls.
    win32::ShowCursor(1);
    appRelease();
}

}  // namespace port
