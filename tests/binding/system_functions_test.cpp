// Functions that no one here wrote, bound by name and called through the
// binding, against the direct call: a stdcall kernel32 function and C-runtime
// functions of the C convention.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "library_binding.h"

using namespace binding;

namespace {

// Presses or releases a key through the system's input, as a keyboard would;
// F24 is on no keyboard here, so no window of the shared display acts on it.
void heldKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
    // The system takes the input in its own time: wait until it shows.
    const DWORD deadline = GetTickCount() + 10000;
    while (((GetAsyncKeyState(key) & 0x8000) != 0) != down) {
        ASSERT_LT(GetTickCount(), deadline)
            << "key " << key << (down ? " never went down" : " never came up");
        Sleep(10);
    }
}

TEST(SystemFunctions, MulDivFromKernel32MatchesTheDirectCall) {
    const uint32_t kernel32 = openLibrary("kernel32.dll");
    ASSERT_NE(kernel32, 0u);
    using enum TypeCode;
    const RoutineNumber mulDiv = bindFunction(kernel32, "MulDiv", {Int32, Int32, Int32}, Int32);
    ASSERT_NE(mulDiv, NotBound);
    const int cases[][3] = {{7, 5, 2},  {-7, 5, 2},      {1000000, 1000000, 3},
                            {5, 3, 0},  {INT_MAX, 2, 1}, {-1, -1, 1},
                            {2, 3, -4}, {0, 0, 7}};
    for (const auto &c : cases) {
        EXPECT_EQ(callFunction(mulDiv, {double(c[0]), double(c[1]), double(c[2])}),
                  MulDiv(c[0], c[1], c[2]))
            << c[0] << " * " << c[1] << " / " << c[2];
    }
}

TEST(SystemFunctions, AbsAndStrlenFromTheCRuntimeMatchTheDirectCall) {
    const uint32_t msvcrt = openLibrary("msvcrt.dll");
    ASSERT_NE(msvcrt, 0u);
    const RoutineNumber absRoutine =
        bindFunction(msvcrt, "+abs", {TypeCode::Int32}, TypeCode::Int32);
    const RoutineNumber strlenRoutine =
        bindFunction(msvcrt, "+strlen", {TypeCode::UInt32}, TypeCode::UInt32);
    ASSERT_NE(absRoutine, NotBound);
    ASSERT_NE(strlenRoutine, NotBound);
    for (int v : {0, 1, -1, 12345, -12345, INT_MAX, -INT_MAX})
        EXPECT_EQ(callFunction(absRoutine, {double(v)}), std::abs(v)) << v;
    for (const char *text : {"", "x", "Quillon", "a somewhat longer text of forty-one bytes"}) {
        const double address = static_cast<double>(reinterpret_cast<uintptr_t>(text));
        EXPECT_EQ(callFunction(strlenRoutine, {address}), std::strlen(text)) << text;
    }
}

TEST(SystemFunctions, Int16ResultOfGetAsyncKeyStateAndCounterThroughABuffer) {
    // The port's own Win32 bindings, standard convention.
    const uint32_t user32 = openLibrary("user32.dll");
    const uint32_t kernel32 = openLibrary("kernel32.dll");
    const RoutineNumber keyState =
        bindFunction(user32, "GetAsyncKeyState", {TypeCode::Int32}, TypeCode::Int16);
    const RoutineNumber frequency =
        bindFunction(kernel32, "QueryPerformanceFrequency", {TypeCode::UInt32}, TypeCode::Int8);
    ASSERT_NE(keyState, NotBound);
    ASSERT_NE(frequency, NotBound);
    // A key held down sets the high bit: the Int16 result is negative, which
    // a result read as an unsigned or a wider word would not be.
    heldKey(VK_F24, true);
    const double held = callFunction(keyState, {VK_F24});
    heldKey(VK_F24, false);
    const double released = callFunction(keyState, {VK_F24});
    EXPECT_LT(held, 0) << "F24 held down";
    EXPECT_EQ(held, static_cast<double>(static_cast<SHORT>(held))) << "a 16-bit value";
    EXPECT_GE(released, 0) << "F24 released";
    LARGE_INTEGER direct, bound{};
    QueryPerformanceFrequency(&direct);
    EXPECT_EQ(callFunction(frequency, {static_cast<double>(reinterpret_cast<uintptr_t>(&bound))}),
              1);
    EXPECT_EQ(bound.QuadPart, direct.QuadPart);
}

}  // namespace
