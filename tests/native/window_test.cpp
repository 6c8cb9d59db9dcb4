// The demo window and its procedure, driven with real messages to a real
// window (under Wine on a virtual display in the test runs).
#include "demo_app.h"
#include "demo_window.h"
#include "program_state.h"

#include "import_patch.h"
#include "recording_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes and dispatches every waiting message; returns the wParam of a quit
// message found among them, or -1.
long long pumpMessages() {
    long long quit = -1;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = static_cast<long long>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return quit;
}

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

RECT clientRect(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

// Carries the search into the EnumWindows callback and its result back. A null caption accepts any
// caption.
struct WindowSearch {
    const char *className, *caption;
    HWND found;
};

BOOL CALLBACK matchOwnWindow(HWND w, LPARAM p) {
    auto *s = reinterpret_cast<WindowSearch *>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[64] = {}, text[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    if (pid == GetCurrentProcessId() && std::string(cls) == s->className &&
        (!s->caption || std::string(text) == s->caption)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A top-level window of this process with the class (and caption, if given):
// other programs on the same desktop may have windows of the same names.
HWND ownWindow(const char *className, const char *caption) {
    WindowSearch search{className, caption, nullptr};
    EnumWindows(matchOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The cursor's display count: shown while it is 0 or more.
int cursorCount() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// While it lives, every ChangeDisplaySettingsA of the demo's code is noted
// (and passed on): the display here has a single mode, so a reset is seen only
// as the call.
struct DisplaySettingsCalls {
    using Function = LONG(WINAPI *)(DEVMODEA *, DWORD);
    static inline std::vector<std::string> calls;
    static inline Function real = nullptr;
    static LONG WINAPI noted(DEVMODEA *mode, DWORD flags) {
        calls.push_back(
            (mode ? std::to_string(mode->dmPelsWidth) + "x" + std::to_string(mode->dmPelsHeight)
                  : std::string("registry mode")) +
            ", flags " + std::to_string(flags));
        return real(mode, flags);
    }
    DisplaySettingsCalls() {
        calls.clear();
        real = patch.original<Function>();
    }
    ImportPatch patch{"user32.dll", "ChangeDisplaySettingsA",
                      reinterpret_cast<const void *>(&noted)};
};

bool classRegistered() {
    WNDCLASSA wc;
    return GetClassInfoA(GetModuleHandleA(nullptr), demoWindowClass, &wc) != 0;
}

class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        ASSERT_TRUE(createDemoWindow());
        pumpMessages();
    }
    void TearDown() override {
        delete theApp;
        theApp = nullptr;
        destroyDemoWindow();
        pumpMessages();
        resetProgramState();
    }

    // An application for the size messages to reach.
    void makeApp() {
        theApp = new DemoApp;
        trace.clear();
    }

    void release(WPARAM key) {
        PostMessageA(hWnd, WM_KEYUP, key, 0xC0000001);
        pumpMessages();
    }

    RecordingTrace trace;
};

}  // namespace

TEST_F(DemoWindowTest, ClassAndWindowAsCreated) {
    ASSERT_NE(hWnd, nullptr);
    ASSERT_NE(hDC, nullptr);
    EXPECT_EQ(hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(GetClassLongA(hWnd, GCL_STYLE),
              static_cast<DWORD>(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongA(hWnd, GCL_HBRBACKGROUND), 0u);
    EXPECT_NE(GetClassLongA(hWnd, GCL_HICON), 0u);
    EXPECT_NE(GetClassLongA(hWnd, GCL_HCURSOR), 0u);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(hWnd, GWL_WNDPROC)), demoWindowProc);

    const DWORD style = GetWindowLongA(hWnd, GWL_STYLE);
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE),
              static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_TRUE(style & WS_VISIBLE);
    const DWORD exStyle = GetWindowLongA(hWnd, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_APPWINDOW | WS_EX_WINDOWEDGE),
              static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE));
    EXPECT_FALSE(exStyle & WS_EX_TOPMOST);

    char caption[64] = {};
    GetWindowTextA(hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Quillon - Korvane Sample");
    const RECT client = clientRect(hWnd);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    const RECT outer = windowRect(hWnd);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);

    // The context is made on the window's own device context; the size
    // messages of creation found no application and made no call.
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line,
              "initOpenGL(" + std::to_string(reinterpret_cast<intptr_t>(hDC)) + ") = 1");
}

TEST_F(DemoWindowTest, SizeMessagesReachTheAppOnlyOnceItExists) {
    trace.clear();
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    EXPECT_TRUE(trace.calls().empty()) << trace.calls()[0];

    makeApp();
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(65535, 2));
    std::map<std::string, std::string> none;
    EXPECT_EQ(matchLines(trace.calls(), 0,
                         {"resize(0, 0, 640, 480)", "setCameraParam(2, 1, 1.33333337) = 1",
                          "resize(0, 0, 65535, 2)", "setCameraParam(2, 1, 32767.5) = 1"},
                         none),
              "");
}

TEST_F(DemoWindowTest, KeyReleasesActOncePressesNever) {
    struct Case {
        WPARAM key;
        bool *flag;
        bool toggles;  // Esc only sets
    };
    const Case cases[] = {
        {VK_SPACE, &crowdFrozen, true},
        {VK_F9, &fpsTextVisible, true},
        {VK_ESCAPE, &quitRequested, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        quitRequested = crowdFrozen = fpsTextVisible = false;
        for (int i = 0; i < 3; ++i) {  // held: the press repeats
            PostMessageA(hWnd, WM_KEYDOWN, c.key, i == 0 ? 1 : 0x40000001);
            pumpMessages();
        }
        PostMessageA(hWnd, WM_SYSKEYUP, c.key, 0xE0000001);  // with Alt
        pumpMessages();
        EXPECT_FALSE(*c.flag) << "presses and system releases do nothing";
        release(c.key);
        EXPECT_TRUE(*c.flag);
        release(c.key);
        EXPECT_EQ(*c.flag, !c.toggles);
    }
    EXPECT_FALSE(crowdFrozen);
    EXPECT_FALSE(fpsTextVisible);
}

TEST_F(DemoWindowTest, OtherKeyReleasesChangeNothing) {
    for (WPARAM key :
         {WPARAM('W'), WPARAM('A'), WPARAM(VK_F2), WPARAM(VK_RETURN), WPARAM(VK_F10)}) {
        release(key);
        EXPECT_FALSE(crowdFrozen || fpsTextVisible || quitRequested || fullScreen) << "key " << key;
    }
}

TEST_F(DemoWindowTest, ActivationAndFocusSetAppActive) {
    struct Case {
        UINT message;
        WPARAM wParam;
        bool before, after;
    };
    const Case cases[] = {
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), true, false},  // minimised
        {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), false, true},
        {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), false, true},
        {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), false, true},  // deactivated but visible
        {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), true, false},
        {WM_KILLFOCUS, 0, true, false},
        {WM_SETFOCUS, 0, false, true},
    };
    for (const Case &c : cases) {
        appActive = c.before;
        EXPECT_EQ(SendMessageA(hWnd, c.message, c.wParam, 0), 0);
        EXPECT_EQ(appActive, c.after) << "message " << c.message << " wParam " << c.wParam;
    }
}

// Whether minimising also deactivates depends on which program of the desktop
// is active; the activation rule itself is in ActivationAndFocusSetAppActive.
TEST_F(DemoWindowTest, MinimisePassesTheZeroSizeAndRestoreTheRealOne) {
    makeApp();
    ShowWindow(hWnd, SW_MINIMIZE);
    pumpMessages();
    auto resizes = trace::named(trace.calls(), "resize");
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().line, "resize(0, 0, 0, 0)");
    EXPECT_TRUE(trace::named(trace.calls(), "setCameraParam").empty())
        << "no aspect for a zero height";

    ShowWindow(hWnd, SW_RESTORE);
    pumpMessages();
    resizes = trace::named(trace.calls(), "resize");
    EXPECT_EQ(resizes.back().line, "resize(0, 0, 800, 600)");
    EXPECT_EQ(trace::named(trace.calls(), "setCameraParam").back().line,
              "setCameraParam(2, 1, 1.33333337) = 1");
}

TEST_F(DemoWindowTest, CloseOnlyPostsTheQuitMessage) {
    EXPECT_EQ(SendMessageA(hWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(pumpMessages(), 0);
    EXPECT_TRUE(IsWindow(hWnd)) << "the shut-down destroys the window";
    EXPECT_FALSE(quitRequested) << "the loop sets it when it takes the quit message";
}

TEST_F(DemoWindowTest, ScreenSaverAndMonitorPowerAreSwallowed) {
    EXPECT_EQ(SendMessageA(hWnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessageA(hWnd, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
    EXPECT_FALSE(IsIconic(hWnd));
    // Every other command goes on to the system.
    SendMessageA(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    pumpMessages();
    EXPECT_TRUE(IsIconic(hWnd));
}

TEST_F(DemoWindowTest, F1SwitchesToFullScreenAndBack) {
    makeApp();
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    const int screenW = mode.dmPelsWidth, screenH = mode.dmPelsHeight;

    release(VK_F1);
    EXPECT_TRUE(fullScreen);
    // The system keeps WS_CLIPSIBLINGS on every top-level window.
    EXPECT_EQ(GetWindowLongA(hWnd, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS),
              static_cast<LONG>(WS_POPUP));
    EXPECT_TRUE(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r = windowRect(hWnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, screenW);
    EXPECT_EQ(r.bottom, screenH);
    auto resizes = trace::named(trace.calls(), "resize");
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().line,
              "resize(0, 0, " + std::to_string(screenW) + ", " + std::to_string(screenH) + ")");

    trace.clear();
    release(VK_F1);
    EXPECT_FALSE(fullScreen);
    const LONG style = GetWindowLongA(hWnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_OVERLAPPEDWINDOW),
              static_cast<LONG>(WS_POPUP | WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(style & WS_CLIPCHILDREN) << "the clip bits are not restored";
    EXPECT_FALSE(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    r = windowRect(hWnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800) << "800 by 600 is now the outer size";
    EXPECT_EQ(r.bottom, 600);
    const RECT client = clientRect(hWnd);
    EXPECT_LT(client.right, 800);
    EXPECT_LT(client.bottom, 600);
    resizes = trace::named(trace.calls(), "resize");
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().line, "resize(0, 0, " + std::to_string(client.right) + ", " +
                                       std::to_string(client.bottom) + ")");
}

// One window per test process: Wine under Xvfb without a window manager can
// end a process with an X error when a shown window is destroyed and another
// made at once (BadWindow on UnmapWindow, seen once in ten runs).
TEST_F(DemoWindowTest, DestroyUndoesEverythingAlsoFromFullScreen) {
    // The way out of full screen puts the display settings back and shows
    // the cursor the loop hid.
    release(VK_F1);
    ASSERT_TRUE(fullScreen);
    const HWND window = hWnd;
    DisplaySettingsCalls settings;
    const int cursorBefore = cursorCount();
    trace.clear();
    destroyDemoWindow();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(hWnd, nullptr);
    EXPECT_EQ(hInstance, nullptr);
    EXPECT_FALSE(classRegistered());
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line, "releaseOpenGL()");
    EXPECT_EQ(cursorCount(), cursorBefore + 1) << "the cursor shown once more";
    EXPECT_EQ(DisplaySettingsCalls::calls, std::vector<std::string>{"registry mode, flags 0"});
    ShowCursor(FALSE);
    fullScreen = false;  // TearDown's destroy must not undo full screen again
}

TEST_F(DemoWindowTest, DestroyFromAWindowLeavesTheDisplayAndTheCursor) {
    DisplaySettingsCalls settings;
    const int cursorBefore = cursorCount();
    destroyDemoWindow();
    EXPECT_EQ(hWnd, nullptr);
    EXPECT_EQ(cursorCount(), cursorBefore);
    EXPECT_EQ(DisplaySettingsCalls::calls, std::vector<std::string>{});
}

TEST(DemoWindowFailureTest, TakenClassNameFailsWithNothingMade) {
    resetProgramState();
    RecordingTrace trace;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = demoWindowClass;
    ASSERT_TRUE(RegisterClassA(&wc));
    EXPECT_FALSE(createDemoWindow());
    EXPECT_EQ(hWnd, nullptr);
    EXPECT_TRUE(trace.calls().empty()) << "nothing to undo, no OpenGL call";
    UnregisterClassA(demoWindowClass, GetModuleHandleA(nullptr));
}

TEST(DemoWindowFailureTest, DestroyWithoutAWindowIsHarmless) {
    resetProgramState();
    RecordingTrace trace;
    destroyDemoWindow();
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line, "releaseOpenGL()");
}

TEST(DemoWindowFailureTest, OpenGLFailureUndoesTheWindowThenWarns) {
    resetProgramState();
    RecordingTrace trace;
    RecordingSwitch failGL("KORVANE_FAIL_OPENGL");

    // The box blocks this thread; a second one reads it and presses OK. It
    // looks for as long as createDemoWindow runs, so a box that is slow to
    // show is still answered and can't hold the test.
    std::atomic<bool> done{false};
    std::string boxText;
    bool windowGoneAtBox = false;
    std::thread answer([&] {
        while (!done) {
            HWND box = ownWindow("#32770", "Error");
            if (box) {
                char text[256] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                boxText = text;
                windowGoneAtBox = ownWindow(demoWindowClass, nullptr) == nullptr;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(25);
        }
    });
    const bool created = createDemoWindow();
    done = true;
    answer.join();

    EXPECT_FALSE(created);
    EXPECT_EQ(boxText, "Failed to initalize OpenGL");
    EXPECT_TRUE(windowGoneAtBox) << "the window is destroyed before the box shows";
    EXPECT_EQ(hWnd, nullptr);
    EXPECT_FALSE(classRegistered());
    const auto calls = trace.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "initOpenGL");
    EXPECT_EQ(calls[0].result->text, "0");
    EXPECT_EQ(calls[1].line, "releaseOpenGL()");
}
