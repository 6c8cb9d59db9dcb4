#include "demo_window.h"

#include "KorvaneUtils.h"
#include "program_state.h"

#include <cstring>

namespace {

constexpr DWORD windowExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

}  // namespace

void showErrorMessage(const char *text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONWARNING);
}

bool createDemoWindow() {
    hInstance = GetModuleHandleA(nullptr);

    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = demoWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = demoWindowClass;
    if (!RegisterClassA(&wc))
        return false;

    // The outer size comes from the frame of the plain overlapped style; the
    // clip bits do not change the frame.
    RECT rect = {0, 0, demoClientWidth, demoClientHeight};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, windowExStyle);

    hWnd = CreateWindowExA(windowExStyle, demoWindowClass, demoWindowCaption, windowStyle, 0, 0,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                           hInstance, nullptr);
    if (!hWnd) {
        destroyDemoWindow();
        return false;
    }

    hDC = GetDC(hWnd);
    if (!hDC) {
        destroyDemoWindow();
        return false;
    }

    ShowWindow(hWnd, SW_SHOW);
    SetForegroundWindow(hWnd);
    SetFocus(hWnd);

    // The utility library takes the device context as a 32-bit word.
    if (!initOpenGL(static_cast<int>(reinterpret_cast<intptr_t>(hDC)))) {
        destroyDemoWindow();
        showErrorMessage("Failed to initalize OpenGL");
        return false;
    }
    return true;
}

void destroyDemoWindow() {
    if (fullScreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        ShowCursor(TRUE);
    }
    // The utility library makes this harmless when no context exists.
    releaseOpenGL();
    if (hWnd) {
        DestroyWindow(hWnd);
        hWnd = nullptr;
    }
    UnregisterClassA(demoWindowClass, hInstance);
    hInstance = nullptr;
}

void toggleFullScreen(HWND window) {
    if (!fullScreen) {
        fullScreen = true;
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof mode);
        mode.dmSize = sizeof mode;
        // When the display mode cannot be read, the window covers the primary
        // screen as the system metrics report it instead of taking a 0 by 0 size.
        if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
            mode.dmPelsWidth = GetSystemMetrics(SM_CXSCREEN);
            mode.dmPelsHeight = GetSystemMetrics(SM_CYSCREEN);
        }
        SetWindowLongA(window, GWL_STYLE, WS_POPUP);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, mode.dmPelsWidth, mode.dmPelsHeight,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    } else {
        fullScreen = false;
        SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 800, 600, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    }
}
