// QuillonDemo: start-up, the loop, the frame and the shut-down.
#include "KorvaneUtils.h"
#include "demo_app.h"
#include "demo_window.h"
#include "frame_rate.h"
#include "program_state.h"

namespace {

constexpr int cursorHomeX = 160;
constexpr int cursorHomeY = 120;

// A start-up failure is a failure for whatever started the program.
constexpr int startupFailedExitCode = 1;

int64_t readCounter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

void runOneFrame(DemoApp &app) {
    app.runFrame();
    swapBuffers();

    // Any bit counts: the key went down since the last poll or is down now.
    for (int k = 0; k < 256; ++k)
        app.keyDown[k] = GetAsyncKeyState(k) != 0 ? 1 : 0;

    app.applyMovementKeys();

    POINT p;
    const bool havePos = GetCursorPos(&p) != 0;
    SetCursorPos(cursorHomeX, cursorHomeY);
    // Without a position there is no offset to turn by.
    if (!havePos) {
        p.x = cursorHomeX;
        p.y = cursorHomeY;
    }
    app.applyMouseLook(static_cast<float>(p.x - cursorHomeX),
                       static_cast<float>(cursorHomeY - p.y));

    if (++framesSinceFpsUpdate >= 3) {
        const int64_t t1 = readCounter();
        measuredFps =
            measureFrameRate(t1 - timerStart, timerFrequency, framesSinceFpsUpdate, measuredFps);
        framesSinceFpsUpdate = 0;
        timerStart = readCounter();
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency))
        timerFrequency = frequency.QuadPart;

    if (!createDemoWindow()) {
        showErrorMessage("Failed to create window");
        return startupFailedExitCode;
    }

    theApp = new DemoApp;
    if (!theApp->init()) {
        showErrorMessage("Failed to init application\nMake sure you have an OpenGL 2.0 compatible "
                         "graphics card with the latest drivers installed!");
        // The process end takes the window, the context and the application with it.
        return startupFailedExitCode;
    }
    theApp->resize(demoClientWidth, demoClientHeight);

    ShowCursor(FALSE);
    SetCursorPos(cursorHomeX, cursorHomeY);
    timerStart = readCounter();

    // Esc is the normal way out: it ends the program as a success, like a close.
    int exitCode = 0;
    MSG msg;
    while (!quitRequested) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitRequested = true;
                exitCode = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (appActive && !quitRequested) {
            runOneFrame(*theApp);
        }
    }

    ShowCursor(TRUE);
    theApp->release();
    delete theApp;
    theApp = nullptr;
    destroyDemoWindow();
    return exitCode;
}
