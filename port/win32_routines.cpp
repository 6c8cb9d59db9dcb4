/*
 * Binds four Win32 functions by name and wraps each in a plain C++ routine. bindWin32Routines must
 * run first, because the wrappers call through the routine numbers it stores in the port's
 * globals. Arguments and results cross the binding as doubles; the native types are fixed by the
 * type codes given when binding.
 */
#include "win32_routines.h"

#include <cstdint>

#include "frame_rate.h"
#include "port_globals.h"
#include "library_binding.h"
#include "typed_call.h"

namespace port::win32 {
namespace {

double readCounterRoutine(binding::RoutineNumber routine) {
    alignas(8) uint32_t buffer[2] = {0, 0};  // LARGE_INTEGER, low word first
    // A double holds the address exactly; the parameter is bound as UInt32, so the address must
    // fit in 32 bits.
    const double address = static_cast<double>(reinterpret_cast<uintptr_t>(buffer));
    // When the frequency comes back as 0, measureFps keeps its previous rate.
    if (binding::callFunction(routine, {address}) == 0)
        return 0;
    return counterValue(buffer[0], buffer[1]);
}

}  // namespace

void bindWin32Routines() {
    using binding::TypeCode;
    // Both libraries are part of every supported Windows; nothing here is tested.
    user32Library = binding::openLibrary("user32.dll");
    kernel32Library = binding::openLibrary("kernel32.dll");
    // The Int16 result keeps its sign, so a held key, whose top bit is set, comes back negative.
    getAsyncKeyStateRoutine = binding::bindFunction(user32Library, "GetAsyncKeyState",
                                                    {TypeCode::Int32}, TypeCode::Int16);
    showCursorRoutine =
        binding::bindFunction(user32Library, "ShowCursor", {TypeCode::Int8}, TypeCode::Int32);
    queryPerformanceCounterRoutine = binding::bindFunction(
        kernel32Library, "QueryPerformanceCounter", {TypeCode::UInt32}, TypeCode::Int8);
    queryPerformanceFrequencyRoutine = binding::bindFunction(
        kernel32Library, "QueryPerformanceFrequency", {TypeCode::UInt32}, TypeCode::Int8);
}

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

}  // namespace port::win32
