// The window procedure: it only turns messages into program state; the loop
// does the work.
#include "demo_app.h"
#include "demo_window.h"
#include "program_state.h"

LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Sizes from window creation arrive before theApp exists; the loop
        // sets the first viewport itself.
        if (theApp)
            theApp->resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ACTIVATE:
        appActive = HIWORD(wParam) == 0;  // not minimised
        return 0;
    case WM_SETFOCUS: appActive = true; return 0;
    case WM_KILLFOCUS: appActive = false; return 0;
    case WM_CLOSE:
        // The shut-down destroys the window, in its order.
        PostQuitMessage(0);
        return 0;
    case WM_KEYUP:
        switch (wParam) {
        case VK_ESCAPE: quitRequested = true; break;
        case VK_SPACE: crowdFrozen = !crowdFrozen; break;
        case VK_F9: fpsTextVisible = !fpsTextVisible; break;
        case VK_F1: toggleFullScreen(window); break;
        default: break;
        }
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)
            return 0;
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
