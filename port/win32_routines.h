// The port's routines over the Win32 functions it binds by name at start-up.
// Named after the functions they call, hence their own namespace.
#pragma once

namespace port::win32 {

// Opens user32.dll and kernel32.dll by name and binds the four functions with
// the platform's standard convention (no "+").
void bindWin32Routines();

// The 16-bit key state, sign-extended.
int GetAsyncKeyState(int virtualKey);
// The display counter; callers ignore it.
int ShowCursor(int show);
// The counter value, or the frequency in counts per second; 0 when the call fails.
double QueryPerformanceCounter();
double QueryPerformanceFrequency();

}  // namespace port::win32
