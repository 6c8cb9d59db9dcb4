// The GUI kit against real user32 windows (needs a display).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guikit/guikit.h"
#include "import_patch.h"

namespace {

using guikit::EventId;
using guikit::WindowId;

// Drives the kit with real windows and checks the results both through the kit's own calls and by
// asking user32 directly. Handlers append a snapshot to one shared list while the message loop
// runs, and the loop tests read that list afterwards to check the order of events and the window's
// state at each one. The fixture empties the list before a test and destroys a leftover window
// after it. Handlers have to be attached before WinMain is entered, since Open is raised from
// there.
struct Seen {
    WindowId window;
    EventId event;
    std::vector<double> parameters;
    bool visible;  // the window's visibility when the handler ran
    bool exists;
};

std::vector<Seen> seen;

HWND hwndOf(WindowId w) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(guikit::nativeHandle(w)));
}

void record(WindowId w, EventId e, std::span<const double> p) {
    // The span only views the caller's numbers, so they are copied into the entry, which is read
    // long after the handler has returned.
    seen.push_back(
        {w, e, {p.begin(), p.end()}, IsWindowVisible(hwndOf(w)) != 0, guikit::windowExists(w)});
}

class GuiKit : public ::testing::Test {
protected:
    void SetUp() override { seen.clear(); }
    void TearDown() override {
        // A test that closed its own window, or never made one, leaves an id that no longer
        // exists, and nothing is destroyed a second time.
        if (guikit::windowExists(window))
            DestroyWindow(hwndOf(window));
        MSG msg;  // leave no quit message for the next test
        // PeekMessage, unlike GetMessage, returns nonzero for WM_QUIT as well, so this runs until
        // the thread's queue is empty.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    WindowId window = guikit::NoWindow;
};

TEST_F(GuiKit, NewWindowIsHiddenOverlappedAndSizedByItsClientArea) {
    window = guikit::createWindow("kit test", guikit::NoWindow, 0, 0, 800, 600, 0);
    ASSERT_NE(window, guikit::NoWindow);
    HWND hwnd = hwndOf(window);
    char caption[64] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "kit test");
    EXPECT_FALSE(IsWindowVisible(hwnd));
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is several bits, so the masked value is compared with the whole set; a
    // nonzero test would pass with just one of them.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    // The size given to createWindow is the outer one, frame and caption included, whereas
    // setClientRect below sizes the area inside them. Its first case, 800 by 600 again, therefore
    // has to make the window larger.
    EXPECT_EQ(outer.right - outer.left, 800);
    EXPECT_EQ(outer.bottom - outer.top, 600);

    for (auto [w, h] : {std::pair{800, 600}, {1000, 700}, {320, 200}}) {
        guikit::setClientRect(window, w, h);
        const guikit::Rect client = guikit::getClientRect(window);
        EXPECT_EQ(client.width, w);
        EXPECT_EQ(client.height, h);
        RECT moved;
        GetWindowRect(hwnd, &moved);
        EXPECT_EQ(moved.left, outer.left);  // the corner stays
        EXPECT_EQ(moved.top, outer.top);
    }
    EXPECT_NE(guikit::getDC(window), 0u);
    EXPECT_EQ(guikit::getDC(window), guikit::getDC(window));  // its own DC, stable for OpenGL
}

TEST_F(GuiKit, BackgroundBecomesASolidBrush) {
    window = guikit::createWindow("kit test", guikit::NoWindow, 0, 0, 200, 200, 0);
    for (COLORREF colour : {RGB(0, 0, 0), RGB(10, 20, 30)}) {
        guikit::setBackgroundColor(window, GetRValue(colour), GetGValue(colour), GetBValue(colour));
        auto brush = reinterpret_cast<HBRUSH>(
            static_cast<uintptr_t>(GetClassLongA(hwndOf(window), GCL_HBRBACKGROUND)));
        LOGBRUSH lb{};
        // A zeroed LOGBRUSH already reads as solid black, so the first colour would pass even if
        // nothing had been read. Requiring the full byte count rules that out.
        ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(lb.lbColor, colour);
    }
}

TEST_F(GuiKit, UnknownWindowsAreIgnored) {
    for (WindowId bad : {guikit::NoWindow, WindowId{999}}) {
        guikit::setBackgroundColor(bad, 0, 0, 0);
        guikit::setClientRect(bad, 10, 10);
        guikit::enterFullScreen(bad);
        guikit::showWindow(bad, guikit::ShowRestore);
        guikit::closeWindow(bad);
        guikit::attachHandler(bad, EventId::Open, record);
        EXPECT_EQ(guikit::getDC(bad), 0u);
        EXPECT_EQ(guikit::getClientRect(bad).width, 0);
        EXPECT_FALSE(guikit::windowExists(bad));
    }
    // With no such window to wait for, the loop has to return at once instead of blocking.
    EXPECT_EQ(guikit::WinMain(WindowId{999}), 0);
}

// WinMain: open before the window shows, then timer and key-up events, then close
// and the end of the loop once the window is gone.
void closeOnSecondTimer(WindowId w, EventId e, std::span<const double> p) {
    record(w, e, p);
    // Counted from the shared list, which record has just extended, so the first tick gives 1.
    int timers = 0;
    for (const Seen &s : seen)
        timers += s.event == EventId::Timer;
    if (timers == 1) {
        // Posted, not sent, so it is handled only after this handler returns. Posted messages are
        // fetched ahead of WM_TIMER, which puts the key-up between the two ticks.
        PostMessageA(hwndOf(w), WM_KEYUP, VK_F9, 0xC0430001);
    } else if (timers == 2) {
        guikit::stopTimer(w, 7);
        guikit::closeWindow(w);
        // The Close handler has already run inside closeWindow, so this entry lands behind it. The
        // -1 tells it from a real Open, and it is built by hand because record would ask for the
        // handle of a destroyed window.
        seen.push_back({w, EventId::Open, {-1}, false, guikit::windowExists(w)});  // marker
    }
}

void openAndStartTimer(WindowId w, EventId e, std::span<const double> p) {
    record(w, e, p);
    // The timer starts only once Open has been recorded, so no tick can come before it. The id 7
    // comes back as the tick's single parameter.
    guikit::startTimer(w, 7, 10);
}

TEST_F(GuiKit, MessageLoopRaisesEventsUntilTheWindowIsDestroyed) {
    window = guikit::createWindow("kit loop", guikit::NoWindow, 0, 0, 300, 200, 0);
    guikit::attachHandler(window, EventId::Timer, closeOnSecondTimer);
    guikit::attachHandler(window, EventId::KeyUp, record);
    guikit::attachHandler(window, EventId::Open, openAndStartTimer);
    guikit::attachHandler(window, EventId::Close, record);
    EXPECT_EQ(guikit::WinMain(window), 0);

    // Open, Timer, KeyUp, Timer, Close and the marker. A shorter list must stop the test here,
    // because the lines below index into it.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].event, EventId::Open);
    EXPECT_FALSE(seen[0].visible);  // raised before the window is first shown
    EXPECT_EQ(seen[1].event, EventId::Timer);
    EXPECT_TRUE(seen[1].visible);
    EXPECT_EQ(seen[1].parameters, std::vector<double>{7});
    EXPECT_EQ(seen[2].event, EventId::KeyUp);
    ASSERT_FALSE(seen[2].parameters.empty());
    EXPECT_EQ(seen[2].parameters[0], VK_F9);
    EXPECT_EQ(seen[3].event, EventId::Timer);
    EXPECT_EQ(seen[4].event, EventId::Close);
    EXPECT_TRUE(seen[4].exists);   // close runs before the window goes
    EXPECT_FALSE(seen[5].exists);  // closeWindow returned after the destruction
    EXPECT_FALSE(guikit::windowExists(window));
}

void closeDuringOpen(WindowId w, EventId e, std::span<const double> p) {
    record(w, e, p);
    // The window is gone before its Open handler returns, so WinMain must neither show it nor wait
    // for it.
    guikit::closeWindow(w);
}

TEST_F(GuiKit, WindowClosedDuringOpenIsNeverShown) {
    window = guikit::createWindow("kit open", guikit::NoWindow, 0, 0, 300, 200, 0);
    guikit::attachHandler(window, EventId::Open, closeDuringOpen);
    guikit::attachHandler(window, EventId::Close, record);
    EXPECT_EQ(guikit::WinMain(window), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, EventId::Open);
    EXPECT_EQ(seen[1].event, EventId::Close);
    EXPECT_FALSE(seen[1].visible);
}

TEST_F(GuiKit, FullScreenCoversTheScreenAndRestoreBringsBackTheWindow) {
    window = guikit::createWindow("kit full", guikit::NoWindow, 0, 0, 800, 600, 0);
    guikit::setClientRect(window, 800, 600);
    HWND hwnd = hwndOf(window);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    RECT before;
    GetWindowRect(hwnd, &before);
    const LONG styleBefore = GetWindowLongA(hwnd, GWL_STYLE);

    // The second round shows that a restore leaves the window fit to go full screen and come back
    // again.
    for (int round = 0; round < 2; ++round) {
        guikit::enterFullScreen(window);
        EXPECT_TRUE(guikit::isFullScreen(window));
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_FALSE(style & WS_CAPTION);
        EXPECT_TRUE(IsZoomed(hwnd));
        const guikit::Rect client = guikit::getClientRect(window);
        // With caption and frame gone, the client area is the whole window and so matches the
        // primary screen.
        EXPECT_EQ(client.width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(client.height, GetSystemMetrics(SM_CYSCREEN));

        guikit::showWindow(window, guikit::ShowRestore);
        EXPECT_FALSE(guikit::isFullScreen(window));
        // The maximised bit is masked out on both sides; IsZoomed checks that state separately.
        EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & ~WS_MAXIMIZE, styleBefore & ~WS_MAXIMIZE);
        EXPECT_FALSE(IsZoomed(hwnd));
        RECT after;
        GetWindowRect(hwnd, &after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
        EXPECT_EQ(guikit::getClientRect(window).width, 800);
    }
}

TEST_F(GuiKit, CursorPositionRoundTrips) {
    // As in the port, a window of the process is on screen when the cursor moves.
    window = guikit::createWindow("kit cursor", guikit::NoWindow, 0, 0, 400, 300, 0);
    guikit::showWindow(window, guikit::ShowNormal);
    guikit::setCursorPos(160, 120);
    const std::optional<guikit::Point> p = guikit::getCursorPos();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 160);
    EXPECT_EQ(p->y, 120);
}

// Signature and WINAPI convention must match GetCursorPos, because the kit calls this through the
// patched import.
BOOL WINAPI unreadableCursor(LPPOINT) {
    SetLastError(ERROR_ACCESS_DENIED);  // as on a locked or secure desktop
    return FALSE;
}

TEST_F(GuiKit, UnreadableCursorGivesNoPosition) {
    // Held in a named local so that it is still alive when getCursorPos is called below.
    ImportPatch patch("user32.dll", "GetCursorPos",
                      reinterpret_cast<const void *>(&unreadableCursor));
    EXPECT_FALSE(guikit::getCursorPos().has_value());
}

}  // namespace
