// A real window with its own device context for tests that need WGL.
// Destroying a shown window costs Wine about 2 s without a window manager, so
// tests share one window per process (ctest runs every test in its own) and
// leave it to the process exit.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kvu_test {

class TestWindow {
public:
    // A framed window at the origin; or, for tests that read the screen back,
    // a borderless topmost one at (x, y), out of the way of the 800x600
    // windows other tests open at the origin of the same display.
    TestWindow(int width, int height, int x = -1, int y = -1) {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KorvaneUtilsTest";
        RegisterClassA(&wc);  // fails harmlessly when already registered
        const bool placed = x >= 0 && y >= 0;
        const DWORD style = placed ? WS_POPUP : WS_OVERLAPPEDWINDOW;
        RECT r{0, 0, width, height};
        AdjustWindowRect(&r, style, FALSE);
        hwnd_ = CreateWindowExA(placed ? WS_EX_TOPMOST : 0, "KorvaneUtilsTest", "KorvaneUtils test",
                                style, placed ? x : 0, placed ? y : 0, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
        if (hwnd_) {
            ShowWindow(hwnd_, SW_SHOW);
            UpdateWindow(hwnd_);
            pump();
            dc_ = GetDC(hwnd_);
        }
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    HWND hwnd() const { return hwnd_; }
    HDC dc() const { return dc_; }
    // The DC as the programs pass it: one 32-bit word.
    int dcWord() const { return static_cast<int>(reinterpret_cast<uintptr_t>(dc_)); }

    void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // The window's pixel at client (x, y) as the screen shows it: 0xBBGGRR.
    COLORREF shownPixel(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
};

inline TestWindow &sharedWindow() {
    static TestWindow *window = new TestWindow(64, 48);
    return *window;
}

// The window of the tests that read pixels back from the screen: 160x100 in
// the lower right of a 1024x768 display.
constexpr int kScreenTestWidth = 160, kScreenTestHeight = 100;
inline TestWindow &screenTestWindow() {
    static TestWindow *window = new TestWindow(kScreenTestWidth, kScreenTestHeight, 846, 600);
    return *window;
}

}  // namespace kvu_test
