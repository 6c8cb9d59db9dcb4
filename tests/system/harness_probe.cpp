// A small window for testing the system-test harness itself: it shows a
// known caption and colour, logs what input reaches it to events.txt in the
// current folder, and exits with known codes.
//
//   harness_probe.exe <caption> <RRGGBB> <exit code on Esc> <exit code on close>
//   harness_probe.exe --console <text> <exit code>
//
// The console form writes <text> to a console, waits for a key press there
// and exits with the code: the way a windowed program reports on a console.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Probe {
    FILE *log = nullptr;
    COLORREF colour = RGB(0, 0, 0);
    int escCode = 0;
    int closeCode = 0;
};
Probe probe;

void logLine(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(probe.log, format, args);
    va_end(args);
    std::fputc('\n', probe.log);
    std::fflush(probe.log);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Logged, then left to the default handling that turns Alt+F4 into WM_CLOSE.
        logLine("%s 0x%02X", msg == WM_SYSKEYDOWN ? "syskeydown" : "syskeyup",
                static_cast<unsigned>(wp));
        break;
    case WM_KEYDOWN:
        // Bit 30 tells a repeat; the harness starts its display without auto-repeat.
        logLine("keydown 0x%02X%s", static_cast<unsigned>(wp), (lp & (1 << 30)) ? " repeat" : "");
        return 0;
    case WM_KEYUP:
        logLine("keyup 0x%02X", static_cast<unsigned>(wp));
        if (wp == VK_ESCAPE) {
            logLine("exit %d", probe.escCode);
            PostQuitMessage(probe.escCode);
        }
        return 0;
    case WM_MOUSEMOVE: {
        POINT p;
        GetCursorPos(&p);
        logLine("mouse %d %d", p.x, p.y);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(probe.colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE:
        logLine("close");
        logLine("exit %d", probe.closeCode);
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(probe.closeCode); return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int consoleMode(const char *text, int code) {
    AllocConsole();  // fails harmlessly when a terminal already gave us one
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    WriteConsoleA(out, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
    for (;;) {
        INPUT_RECORD record;
        if (!ReadConsoleInputA(in, &record, 1, &n) || n == 0)
            return 100;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
            return code;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--console") == 0)
        return consoleMode(argv[2], std::atoi(argv[3]));
    if (argc != 5) {
        std::fprintf(stderr, "usage: harness_probe <caption> <RRGGBB> <esc code> <close code>\n");
        return 2;
    }
    probe.log = std::fopen("events.txt", "w");
    if (!probe.log)
        return 3;
    unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
    probe.colour = RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    probe.escCode = std::atoi(argv[3]);
    probe.closeCode = std::atoi(argv[4]);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "HarnessProbe";
    RegisterClassA(&wc);
    RECT r = {0, 0, 400, 300};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowA("HarnessProbe", argv[1], WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 4;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    logLine("open");

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::fclose(probe.log);
    return static_cast<int>(msg.wParam);
}
