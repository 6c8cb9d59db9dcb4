// The GUI kit: top-level windows, their events and the message loop, each a
// thin layer over the Win32 call of the same purpose. Windows are known to the
// caller by the kit's own ids, never by their HWND.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace guikit {

using WindowId = uint32_t;  // 0: no window
constexpr WindowId NoWindow = 0;

enum class EventId : uint32_t {
    Timer = 1,  // parameters: timer id
    KeyUp = 2,  // parameters: virtual-key code, then the message's lParam
    Open = 3,   // parameters: none
    Close = 4,  // parameters: none
};

// A handler gets the window, the event and the event's parameter list; the list
// lives only during the call.
using Handler = void (*)(WindowId window, EventId event, std::span<const double> parameters);

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Show states, the values of ShowWindow.
constexpr int ShowNormal = 1;
constexpr int ShowMaximized = 3;
constexpr int ShowRestore = 9;

// A hidden top-level window of the kit's class. Style 0 means WS_OVERLAPPEDWINDOW;
// position and size are the window's outer rectangle. Returns NoWindow when the
// window cannot be created.
WindowId createWindow(std::string_view caption, WindowId parent, int x, int y, int width,
                      int height, uint32_t style);

// Makes the background brush of the window's class a solid colour.
void setBackgroundColor(WindowId window, uint8_t red, uint8_t green, uint8_t blue);

// Resizes the window so that its client area is width by height pixels; the
// top-left corner stays where it is.
void setClientRect(WindowId window, int width, int height);

// The window's device context as a 32-bit handle (GetDC); 0 for an unknown window.
uint32_t getDC(WindowId window);

// One handler per event and window; attaching again replaces the handler.
void attachHandler(WindowId window, EventId event, Handler handler);

// Raises the open event, shows the window, then dispatches messages until the
// main window is destroyed. Returns the quit message's exit code.
int WinMain(WindowId mainWindow);

// A window timer without callback: each of its messages raises the timer event.
void startTimer(WindowId window, uint32_t timerId, uint32_t periodMs);
void stopTimer(WindowId window, uint32_t timerId);

// Cursor position in screen coordinates; none when it cannot be read (on a
// locked or secure desktop GetCursorPos fails).
std::optional<Point> getCursorPos();
void setCursorPos(int x, int y);

// Saves the window's style and rectangle, makes it a popup and maximises it, so
// that its client area covers the screen. Does nothing when already full screen.
void enterFullScreen(WindowId window);
bool isFullScreen(WindowId window);

// ShowWindow; ShowRestore while full screen first puts back the saved style and
// rectangle.
void showWindow(WindowId window, int showState);

// The client area: x and y are 0, width and height in pixels.
Rect getClientRect(WindowId window);

// Sends WM_CLOSE; returns once the close event has run and the window has been
// destroyed.
void closeWindow(WindowId window);

// Whether the window still exists.
bool windowExists(WindowId window);

// The HWND behind an id, as a 32-bit value; 0 for an unknown window. For tests
// and for callers that must hand the window to Win32 themselves.
uint32_t nativeHandle(WindowId window);

}  // namespace guikit
