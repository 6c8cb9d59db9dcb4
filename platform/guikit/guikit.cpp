// The GUI kit over user32. One window class for every kit window; each window's
// kit id rides in its GWLP_USERDATA so the window procedure finds its record.
#include "guikit/guikit.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace guikit {
namespace {

// Gives callers numbered windows over user32 and routes window messages back to the handlers they
// attached. createWindow adds a record to the list in KitState and passes its id through window
// creation; kitWindowProc stores that id in the window, reads it on later messages and calls
// raise, which looks up the handler. The other functions go through record to turn an id into a
// live HWND. Destroying a window clears only its HWND, so ids stay unique and a dead id is
// ignored. WinMain must learn the main window before that window is destroyed, because only then
// does WM_DESTROY post the quit message.
constexpr char kClassName[] = "GuiKitWindow";
// One more than the highest EventId, which is Close = 4. A new event needs this raised too, or
// attachHandler refuses it and raise would index past the array.
constexpr size_t kEventCount = 5;  // indexed by EventId, 0 unused

struct WindowRecord {
    HWND hwnd = nullptr;
    std::array<Handler, kEventCount> handlers{};
    // While this is true, savedStyle and savedRect hold what ShowRestore puts back; otherwise
    // their contents are not used.
    bool fullScreen = false;
    LONG savedStyle = 0;
    RECT savedRect{};
};

struct KitState {
    // Entries are not erased when a window dies, since that would shift the index, and so the id,
    // of those behind it. Growth may move the records, so a WindowRecord pointer must not be kept
    // across a createWindow call.
    std::vector<WindowRecord> windows;  // id = index + 1
    bool classRegistered = false;
    // Kept here rather than per window because the brush belongs to the window class, which all
    // kit windows share.
    HBRUSH backgroundBrush = nullptr;  // the brush the kit created last, or none
    WindowId mainWindow = NoWindow;
};

KitState &kit() {
    static KitState state;
    return state;
}

// Finds the record of a live window. NoWindow, an id beyond the list and a window already
// destroyed all give null. With two records, ids 1 and 2 map to indexes 0 and 1, and 3 is refused.
WindowRecord *record(WindowId id) {
    auto &windows = kit().windows;
    if (id == NoWindow || id > windows.size())
        return nullptr;
    WindowRecord &r = windows[id - 1];
    return r.hwnd ? &r : nullptr;
}

void raise(WindowId id, EventId event, std::span<const double> parameters) {
    auto &windows = kit().windows;
    if (id == NoWindow || id > windows.size())
        return;
    // The handler pointer is copied out before the call, because the handler may create windows
    // and so move the records.
    Handler handler = windows[id - 1].handlers[static_cast<size_t>(event)];
    if (handler)
        handler(id, event, parameters);
}

LRESULT CALLBACK kitWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE brings the id that createWindow passed as the creation parameter. A message that
    // arrives earlier reads 0 from GWLP_USERDATA, which is NoWindow, so raise ignores it.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTA *>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto id = static_cast<WindowId>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));

    switch (message) {
    case WM_TIMER: {
        const double parameters[] = {static_cast<double>(wParam)};
        raise(id, EventId::Timer, parameters);
        return 0;
    }
    case WM_KEYUP: {
        // The cast through uint32_t keeps the flags in lParam non-negative. Bit 31 is set on a key
        // release, so 0xC0010001 reaches the handler as 3221291009 and not as -1073676287.
        const double parameters[] = {static_cast<double>(wParam),
                                     static_cast<double>(static_cast<uint32_t>(lParam))};
        raise(id, EventId::KeyUp, parameters);
        return 0;
    }
    case WM_CLOSE:
        // The handler runs while the window still exists, so it can still use the id. It has no
        // return value and cannot stop the destruction that follows.
        raise(id, EventId::Close, {});
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (id != NoWindow && id == kit().mainWindow)
            PostQuitMessage(0);
        return 0;
    // The last message a window gets. From here on record returns null for the id, while the entry
    // and its handlers stay in the list.
    case WM_NCDESTROY:
        if (id != NoWindow && id <= kit().windows.size())
            kit().windows[id - 1].hwnd = nullptr;
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Registers the shared class on first use. A failure leaves the flag false, so the next
// createWindow tries again.
bool registerKitClass() {
    KitState &state = kit();
    if (state.classRegistered)
        return true;
    WNDCLASSA wc{};
    // An own DC per window: an OpenGL context stays bound to the DC that getDC hands out.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = kitWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    // Win32 takes a system colour as its index plus one in place of a brush handle, so that index
    // 0 differs from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    state.classRegistered = RegisterClassA(&wc) != 0;
    return state.classRegistered;
}

}  // namespace

WindowId createWindow(std::string_view caption, WindowId parent, int x, int y, int width,
                      int height, uint32_t style) {
    if (!registerKitClass())
        return NoWindow;
    KitState &state = kit();
    // The entry is added first because its position gives the id that CreateWindowExA needs. The
    // parent is looked up only afterwards, since adding an entry may move the records.
    state.windows.emplace_back();
    const auto id = static_cast<WindowId>(state.windows.size());
    const DWORD windowStyle = style == 0 ? WS_OVERLAPPEDWINDOW : style;
    WindowRecord *parentRecord = record(parent);
    const std::string title(caption);
    // WS_VISIBLE is masked out even when the caller asks for it, so the window stays hidden until
    // WinMain or showWindow shows it.
    HWND hwnd = CreateWindowExA(0, kClassName, title.c_str(), windowStyle & ~WS_VISIBLE, x, y,
                                width, height, parentRecord ? parentRecord->hwnd : nullptr, nullptr,
                                GetModuleHandleA(nullptr),
                                reinterpret_cast<LPVOID>(static_cast<uintptr_t>(id)));
    if (!hwnd) {
        // Takes back the entry added above, so a failed creation uses up no id.
        state.windows.pop_back();
        return NoWindow;
    }
    state.windows[id - 1].hwnd = hwnd;
    return id;
}

void setBackgroundColor(WindowId window, uint8_t red, uint8_t green, uint8_t blue) {
    WindowRecord *r = record(window);
    if (!r)
        return;
    KitState &state = kit();
    HBRUSH brush = CreateSolidBrush(RGB(red, green, blue));
    if (!brush)
        return;
    // The class gets the new brush before the old one is deleted, so it does not point to a
    // deleted brush in between. The colour applies to all kit windows, but only this one is
    // repainted at once; others show it when they next erase their background.
    SetClassLongA(r->hwnd, GCL_HBRBACKGROUND,
                  static_cast<LONG>(reinterpret_cast<uintptr_t>(brush)));
    // The previous brush is ours only if the kit made it; the class's first one is a system colour.
    if (state.backgroundBrush)
        DeleteObject(state.backgroundBrush);
    state.backgroundBrush = brush;
    InvalidateRect(r->hwnd, nullptr, TRUE);
}

void setClientRect(WindowId window, int width, int height) {
    WindowRecord *r = record(window);
    if (!r)
        return;
    // The frame is measured rather than computed from the style, so whatever the
    // window manager adds is accounted for.
    RECT outer{}, client{};
    GetWindowRect(r->hwnd, &outer);
    GetClientRect(r->hwnd, &client);
    // With an outer size of 816 by 639 and a client area of 800 by 600, the frame takes 16 by 39;
    // asking for 640 by 480 then sets an outer size of 656 by 519.
    const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
    const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(r->hwnd, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

uint32_t getDC(WindowId window) {
    WindowRecord *r = record(window);
    if (!r)
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetDC(r->hwnd)));
}

void attachHandler(WindowId window, EventId event, Handler handler) {
    const auto index = static_cast<size_t>(event);
    if (index == 0 || index >= kEventCount)
        return;
    // Checks the id's range only, so it also accepts a window that has been destroyed; raise
    // applies the same test.
    auto &windows = kit().windows;
    if (window == NoWindow || window > windows.size())
        return;
    windows[window - 1].handlers[index] = handler;
}

int WinMain(WindowId mainWindow) {
    // Set before the open event, so that a handler which closes the window makes WM_DESTROY post
    // the quit message.
    kit().mainWindow = mainWindow;
    raise(mainWindow, EventId::Open, {});
    // The open handler may have closed the window; the quit message is then waiting.
    if (WindowRecord *r = record(mainWindow)) {
        ShowWindow(r->hwnd, SW_SHOWNORMAL);
        UpdateWindow(r->hwnd);
    } else if (mainWindow == NoWindow || mainWindow > kit().windows.size()) {
        // An id that was not handed out has no window whose end could stop the loop, so it returns
        // without entering it.
        return 0;
    }
    MSG msg{};
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void startTimer(WindowId window, uint32_t timerId, uint32_t periodMs) {
    if (WindowRecord *r = record(window))
        SetTimer(r->hwnd, timerId, periodMs, nullptr);
}

void stopTimer(WindowId window, uint32_t timerId) {
    if (WindowRecord *r = record(window))
        KillTimer(r->hwnd, timerId);
}

std::optional<Point> getCursorPos() {
    POINT p{};
    if (!GetCursorPos(&p))
        return std::nullopt;
    return Point{p.x, p.y};
}

void setCursorPos(int x, int y) {
    SetCursorPos(x, y);
}

void enterFullScreen(WindowId window) {
    WindowRecord *r = record(window);
    if (!r || r->fullScreen)
        return;
    // Style and rectangle are read before anything changes them; the early return above keeps a
    // second call from overwriting them with the full-screen values.
    r->savedStyle = GetWindowLongA(r->hwnd, GWL_STYLE);
    GetWindowRect(r->hwnd, &r->savedRect);
    r->fullScreen = true;
    // Keep the visible bit so the window is not hidden behind Win32's back.
    SetWindowLongA(r->hwnd, GWL_STYLE, WS_POPUP | (r->savedStyle & WS_VISIBLE));
    // Placed on the whole monitor before the maximise: where no window manager
    // carries out the maximise (Wine on a bare X server), the window still covers
    // the screen, and the maximise only records the state.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(r->hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &m = monitor.rcMonitor;
    // SWP_FRAMECHANGED makes Windows recalculate the frame; without it the style set above would
    // not fully take effect.
    SetWindowPos(r->hwnd, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ShowWindow(r->hwnd, SW_MAXIMIZE);
}

bool isFullScreen(WindowId window) {
    WindowRecord *r = record(window);
    return r && r->fullScreen;
}

void showWindow(WindowId window, int showState) {
    WindowRecord *r = record(window);
    if (!r)
        return;
    // Only ShowRestore ends full screen. Other states go straight to ShowWindow and leave the flag
    // and the saved values alone.
    if (showState == ShowRestore && r->fullScreen) {
        r->fullScreen = false;
        const LONG visible = GetWindowLongA(r->hwnd, GWL_STYLE) & WS_VISIBLE;
        // The visible bit comes from the window as it is now, not from the saved style, which may
        // be out of date.
        SetWindowLongA(r->hwnd, GWL_STYLE, (r->savedStyle & ~WS_VISIBLE) | visible);
        ShowWindow(r->hwnd, SW_RESTORE);
        const RECT &s = r->savedRect;
        // Comes after SW_RESTORE because leaving the maximised state moves the window to the
        // rectangle Windows remembers, which would undo an earlier placement.
        SetWindowPos(r->hwnd, nullptr, s.left, s.top, s.right - s.left, s.bottom - s.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    ShowWindow(r->hwnd, showState);
}

Rect getClientRect(WindowId window) {
    WindowRecord *r = record(window);
    if (!r)
        return {};
    RECT client{};
    GetClientRect(r->hwnd, &client);
    return {client.left, client.top, client.right - client.left, client.bottom - client.top};
}

void closeWindow(WindowId window) {
    // SendMessageA waits for the window procedure, unlike PostMessage, so the close handler and
    // DestroyWindow have run when it returns.
    if (WindowRecord *r = record(window))
        SendMessageA(r->hwnd, WM_CLOSE, 0, 0);
}

bool windowExists(WindowId window) {
    return record(window) != nullptr;
}

uint32_t nativeHandle(WindowId window) {
    WindowRecord *r = record(window);
    return r ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r->hwnd)) : 0;
}

}  // namespace guikit
