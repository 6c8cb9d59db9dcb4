// Runs the command line it is given with window_hooks.dll's CBT hook on the
// whole desktop, and ends with the program's exit status.
//   with_window_hooks.exe QuillonPort.exe
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    HMODULE hooks = LoadLibraryA("window_hooks.dll");
    auto hook = hooks ? reinterpret_cast<HOOKPROC>(
                            reinterpret_cast<void *>(GetProcAddress(hooks, "windowHook")))
                      : nullptr;
    if (!hook || !SetWindowsHookExA(WH_CBT, hook, hooks, 0))
        return 101;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 102;
    }
    // The hook lives as long as this thread; keep its queue served meanwhile.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) !=
           WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
