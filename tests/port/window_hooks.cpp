// A CBT hook that with_window_hooks.exe installs for the whole desktop, so that
// it runs inside the program under test:
// - QUILLON_REFUSE_CLASS names a window class whose windows may not be created:
//   CreateWindowExA then fails for them as it does when Win32 refuses a window;
// - QUILLON_BOX_LOG names a file to which each message box shown appends one
//   line saying what it shows (message_box_reader.h).
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "message_box_reader.h"

namespace {

std::string environment(const char *name) {
    char value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? value : "";
}

bool refused(HWND window) {
    const std::string refuse = environment("QUILLON_REFUSE_CLASS");
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return !refuse.empty() && refuse == name;
}

void logBox(HWND box) {
    static std::set<HWND> logged;  // a box may be activated more than once
    const std::string path = environment("QUILLON_BOX_LOG");
    if (path.empty() || !message_box::isDialog(box) || !logged.insert(box).second)
        return;
    if (FILE *f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", message_box::describe(box).c_str());
        std::fclose(f);
    }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    windowHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && refused(reinterpret_cast<HWND>(wParam)))
        return 1;
    if (code == HCBT_ACTIVATE)
        logBox(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
