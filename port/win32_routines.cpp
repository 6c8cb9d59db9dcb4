#include "win32_routines.h"

#include <cstdint>

#include "frame_rate.h"
#include "port_globals.h"
#include "typed_call.h"

namespace port::win32 {
namespace {

double readCounterRoutine(binding::RoutineNumber routine) {
    alignas(8) uint32_t buffer[2] = {0, 0}; // LARGE_INTEGER, low word first
    const double address = static_cast<double>(reinterpret_cast<uintptr_t>(buffer));
    if (binding::callFunction(routine, {address}) == 0) return 0;
    return counterValue(buffer[0], buffer[1]);
}

} // namespace

int GetAsyncKeyState(int virtualKey) {
    return static_cast<int>(binding::callFunction(getAsyncKeyStateRoutine, {double(virtualKey)}));
}

int ShowCursor(int show) {
    return static_cast<int>(binding::callFunction(showCursorRoutine, {double(show)}));
}

double QueryPerformanceCounter() {
    return readCounterRoutine(queryPerformanceCounterRoutine);
}

double QueryPerformanceFrequency() {
    return readCounterRoutine(queryPerformanceFrequencyRoutine);
}

} // namespace port::win32
