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

// MulDiv suits this because its three arguments are not interchangeable and its result has edge
// cases: 7 * 5 / 2 is 17.5 and rounds to 18, while a zero divisor and the overflowing INT_MAX * 2
// / 1 both give -1.
TEST(SystemFunctions, MulDivFromKernel32MatchesTheDirectCall) {
    const uint32_t kernel32 = openLibrary("kernel32.dll");
    ASSERT_NE(kernel32, 0u);
    using enum TypeCode;
    // With no leading "+" the name is bound with the standard convention, which MulDiv uses.
    const RoutineNumber mulDiv = bindFunction(kernel32, "MulDiv", {Int32, Int32, Int32}, Int32);
    ASSERT_NE(mulDiv, NotBound);
    const int cases[][3] = {{7, 5, 2},       {-7, 5, 2},  {1000000, 1000000, 3}, {5, 3, 0},
                            {INT_MAX, 2, 1}, {-1, -1, 1}, {2, 3, -4},            {0, 0, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(callFunction(mulDiv, {double(c[0]), double(c[1]), double(c[2])}),
                  MulDiv(c[0], c[1], c[2]))
            << c[0] << " * " << c[1] << " / " << c[2];
    }
}

TEST(SystemFunctions, AbsAndStrlenFromTheCRuntimeMatchTheDirectCall) {
    const uint32_t msvcrt = openLibrary("msvcrt.dll");
    ASSERT_NE(msvcrt, 0u);
    // The "+" selects the C convention and is not part of the exported name, so the lookup is for
    // "abs".
    const RoutineNumber absRoutine = bindFunction(msvcrt, "+abs", {TypeCode::Int32}, TypeCode::Int32);
    const RoutineNumber strlenRoutine = bindFunction(msvcrt, "+strlen", {TypeCode::UInt32}, TypeCode::UInt32);
    ASSERT_NE(absRoutine, NotBound);
    ASSERT_NE(strlenRoutine, NotBound);
    // Stops at -INT_MAX because the absolute value of INT_MIN does not fit in an int and std::abs
    // is undefined for it.
    for (int v : {0, 1, -1, 12345, -12345, INT_MAX, -INT_MAX})
        EXPECT_EQ(callFunction(absRoutine, {double(v)}), std::abs(v)) << v;
    for (const char* text : {"", "x", "Quillon", "a somewhat longer text of forty-one bytes"}) {
        // A pointer travels as a plain number: a double holds every 32-bit address exactly, and
        // the UInt32 argument turns it back into the same word.
        const double address = static_cast<double>(reinterpret_cast<uintptr_t>(text));
        EXPECT_EQ(callFunction(strlenRoutine, {address}), std::strlen(text)) << text;
    }
}

TEST(SystemFunctions, Int16ResultOfGetAsyncKeyStateAndCounterThroughABuffer) {
    // The port's own Win32 bindings, standard convention.
    const uint32_t user32 = openLibrary("user32.dll");
    const uint32_t kernel32 = openLibrary("kernel32.dll");
    const RoutineNumber keyState = bindFunction(user32, "GetAsyncKeyState", {TypeCode::Int32}, TypeCode::Int16);
    const RoutineNumber frequency = bindFunction(kernel32, "QueryPerformanceFrequency", {TypeCode::UInt32}, TypeCode::Int8);
    ASSERT_NE(keyState, NotBound);
    ASSERT_NE(frequency, NotBound);
    // The key state depends on the keyboard at that moment, so only the range of a signed 16-bit
    // result can be checked.
    const double state = callFunction(keyState, {'W'});
    EXPECT_GE(state, -32768);
    EXPECT_LE(state, 32767);
    // bound starts at zero, so the equality at the end shows that the callee wrote through the
    // address it was given. The frequency is fixed while the system runs, so two separate queries
    // agree.
    LARGE_INTEGER direct, bound{};
    QueryPerformanceFrequency(&direct);
    EXPECT_EQ(callFunction(frequency, {static_cast<double>(reinterpret_cast<uintptr_t>(&bound))}), 1);
    EXPECT_EQ(bound.QuadPart, direct.QuadPart);
}

}  // namespace
