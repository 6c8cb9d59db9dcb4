// The port's handlers in this process, on a kit window made as runDemo makes
// it and the recording engine bound as QuillonPort binds it: the frame timer,
// the cursor, the mouse look of a tick, the frame-rate measurement and the
// start-up failure box.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bind_once.h"
#include "demo.h"
#include "engine_binding.h"
#include "engine_calls.h"
#include "frame_rate.h"
#include "guikit/guikit.h"
#include "import_patch.h"
#include "message_box_reader.h"
#include "port_globals.h"
#include "trace_reader.h"
#include "win32_routines.h"

namespace port {
namespace {

HWND hwndOf(guikit::WindowId w) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(guikit::nativeHandle(w)));
}

// The cursor shows while the thread's display counter is 0 or more; reading
// the counter means moving it and back.
bool cursorShown() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count >= 0;
}

POINT cursorAt() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

const std::span<const double> none;

class PortHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        binding::engine::release();
        initPortGlobals();
        mainWindow = guikit::createWindow(windowCaption, guikit::NoWindow, 0, 0, 800, 600, 0);
        ASSERT_NE(mainWindow, guikit::NoWindow);
        guikit::setClientRect(mainWindow, 800, 600);
        mainDC = guikit::getDC(mainWindow);
    }
    void TearDown() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        if (guikit::windowExists(mainWindow))
            DestroyWindow(hwndOf(mainWindow));
        MSG msg;  // no timer or quit message left for the next test
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Back to a display counter of 0, whatever the test left.
        int count = ShowCursor(TRUE);
        while (count > 0)
            count = ShowCursor(FALSE);
        while (count < 0)
            count = ShowCursor(TRUE);
    }
    // open_ as the kit's WinMain raises it; then the window shows, as it does there.
    void open() {
        open_(mainWindow, guikit::EventId::Open, none);
        guikit::showWindow(mainWindow, guikit::ShowNormal);
    }
    void tickOnce() {
        const double parameters[] = {1};
        tick(mainWindow, guikit::EventId::Timer, parameters);
    }
    void traceTo(const char *name) {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "port-handlers-" + std::to_string(GetCurrentProcessId()) + "-" +
                name + ".txt";
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    }
    std::vector<trace::Call> calls() const { return trace::readFile(path_); }

    std::string path_;
};

struct TimerCall {
    HWND window;
    UINT_PTR id;
    UINT period;
    TIMERPROC callback;
};
std::vector<TimerCall> timerCalls;
decltype(&SetTimer) realSetTimer = nullptr;

UINT_PTR WINAPI recordSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
    timerCalls.push_back({window, id, period, callback});
    return realSetTimer(window, id, period, callback);
}

TEST_F(PortHandlers, OpenStartsThe30msFrameTimerAndHidesTheCursorUntilClose) {
    ImportPatch patch("user32.dll", "SetTimer", reinterpret_cast<const void *>(&recordSetTimer));
    realSetTimer = patch.original<decltype(&SetTimer)>();
    timerCalls.clear();
    ASSERT_TRUE(cursorShown());

    open_(mainWindow, guikit::EventId::Open, none);
    ASSERT_EQ(timerCalls.size(), 1u);
    EXPECT_EQ(timerCalls[0].window, hwndOf(mainWindow));
    EXPECT_EQ(timerCalls[0].id, 1u);
    EXPECT_EQ(timerCalls[0].period, 30u);
    EXPECT_EQ(timerCalls[0].callback, nullptr);  // its messages reach the window, hence tick
    EXPECT_FALSE(cursorShown());

    guikit::showWindow(mainWindow, guikit::ShowNormal);
    tickOnce();
    EXPECT_FALSE(cursorShown());  // a frame leaves it hidden

    close_(mainWindow, guikit::EventId::Close, none);
    EXPECT_TRUE(cursorShown());
    EXPECT_EQ(timerCalls.size(), 1u);
}

BOOL WINAPI unreadableCursor(LPPOINT) {
    SetLastError(ERROR_ACCESS_DENIED);  // as on a locked or secure desktop
    return FALSE;
}

TEST_F(PortHandlers, ATickTurnsByTheCursorOffsetAndNotAtAllWhenTheCursorCannotBeRead) {
    open();
    struct Case {
        bool readable;
        double yaw, pitch;
    };
    for (const Case c : {Case{true, -3, 1.5}, Case{false, 0, 0}}) {
        camYaw = 0;
        camPitch = 0;
        SetCursorPos(170, 115);  // 10 right of and 5 above the rest point
        if (c.readable) {
            tickOnce();
        } else {
            ImportPatch patch("user32.dll", "GetCursorPos",
                              reinterpret_cast<const void *>(&unreadableCursor));
            tickOnce();
        }
        EXPECT_DOUBLE_EQ(camYaw, c.yaw) << "readable " << c.readable;
        EXPECT_DOUBLE_EQ(camPitch, c.pitch) << "readable " << c.readable;
        const POINT rest = cursorAt();  // put back at the rest point either way
        EXPECT_EQ(rest.x, 160);
        EXPECT_EQ(rest.y, 120);
    }
}

TEST_F(PortHandlers, EveryThirdTickMeasuresTheRateThatTheNextTickUses) {
    open();
    fpsTextVisible = 1;
    ASSERT_GT(timerFrequency, 0);
    traceTo("first");
    tickOnce();
    EXPECT_EQ(framesSinceFpsUpdate, 1);
    tickOnce();
    EXPECT_EQ(framesSinceFpsUpdate, 2);
    EXPECT_EQ(measuredFps, 30);

    // The window started a second ago: three frames in a little over a second.
    const double before = readPerfTimer();
    timerStart = before - timerFrequency;
    tickOnce();
    EXPECT_EQ(framesSinceFpsUpdate, 0);
    EXPECT_LE(measuredFps, 3.0);
    EXPECT_GT(measuredFps, 2.0);
    EXPECT_GE(timerStart, before);  // the next window starts at a fresh reading
    const std::vector<trace::Call> measuring = trace::named(calls(), "showText");
    ASSERT_EQ(measuring.size(), 3u);
    for (const trace::Call &shown : measuring)
        EXPECT_EQ(shown.arg(0).asString(), "FPS: 30");

    traceTo("next");
    tickOnce();
    const std::vector<trace::Call> next = trace::named(calls(), "showText");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].arg(0).asString(), fpsText(measuredFps));
    EXPECT_EQ(framesSinceFpsUpdate, 1);
}

std::string boxSeen;

LRESULT CALLBACK readAndAnswerBox(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && message_box::isDialog(window) && boxSeen.empty()) {
        boxSeen = message_box::describe(window);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(PortHandlers, StartupFailureBoxIsOwnedByTheActiveWindow) {
    guikit::showWindow(mainWindow, guikit::ShowNormal);
    SetActiveWindow(hwndOf(mainWindow));
    ASSERT_EQ(GetActiveWindow(), hwndOf(mainWindow));
    boxSeen.clear();
    HHOOK hook = SetWindowsHookExA(WH_CBT, readAndAnswerBox, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    showStartupFailure("Failed to initalize OpenGL");
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(boxSeen, "owner=\"Quillon - Korvane Sample\" caption=\"Error\" "
                       "text=\"Failed to initalize OpenGL\" icon=exclamation buttons=OK");
}

}  // namespace
}  // namespace port
