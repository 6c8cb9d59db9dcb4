// Built into every GoogleTest executable: the process does not end while a
// thread it made is still starting.
//
// GoogleTest on Windows starts a thread at a test's first result, to watch
// for the main thread's end. A one-test process can reach its exit before
// Wine has finished starting that thread, and Wine then ends the process with
// SIGSEGV after the tests have passed. A thread has finished starting once it
// runs the thread-attach callbacks, so the exit waits for that.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>

namespace {

constexpr int kMaxThreads = 256;
volatile LONG g_startedCount = 0;
volatile DWORD g_started[kMaxThreads] = {};
HANDLE g_threadStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH)
        return;
    LONG slot = InterlockedIncrement(&g_startedCount) - 1;
    if (slot < kMaxThreads)
        g_started[slot] = GetCurrentThreadId();
    if (g_threadStarted)
        SetEvent(g_threadStarted);
}

bool hasStarted(DWORD threadId) {
    LONG count = g_startedCount;
    if (count >= kMaxThreads)
        return true;  // too many to tell apart: do not hold the exit up
    for (LONG i = 0; i < count; ++i) {
        if (g_started[i] == threadId)
            return true;
    }
    return false;
}

// A thread of this process other than the caller that has not yet started,
// or 0.
DWORD threadStillStarting() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
    DWORD starting = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more && !starting;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self &&
            !hasStarted(entry.th32ThreadID))
            starting = entry.th32ThreadID;
    }
    CloseHandle(snapshot);
    return starting;
}

struct WaitForThreadStartsAtExit {
    ~WaitForThreadStartsAtExit() {
        const DWORD deadline = GetTickCount() + 20000;
        for (;;) {
            DWORD starting = threadStillStarting();
            if (!starting)
                return;
            LONG left = static_cast<LONG>(deadline - GetTickCount());
            if (left <= 0) {
                std::fprintf(stderr, "thread %lu of this process did not finish starting in 20 s\n",
                             static_cast<unsigned long>(starting));
                return;
            }
            WaitForSingleObject(g_threadStarted, static_cast<DWORD>(left));
        }
    }
} g_waitAtExit;

}  // namespace

// The loader calls the callbacks in .CRT$XL* in every new thread before the
// thread's own code.
extern "C" {
__attribute__((section(".CRT$XLQ"), used)) PIMAGE_TLS_CALLBACK quillonThreadStartCallback =
    onThreadEvent;
}
