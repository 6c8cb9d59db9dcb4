// The cost of one typed call against the direct call of the same function, in
// the same run: an 18-word call (C and standard convention, integer and float
// words) and a one-string call (showText, string copy included).
// Run: wine binding_benchmark.exe in tests-bin/binding (beside TypedCallee.dll
// and the capturing Korvane.dll / KorvaneUtils.dll).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine_binding.h"
#include "engine_calls.h"
#include "library_binding.h"
#include "seconds_clock.h"

using namespace binding;

namespace {

// Serves as both loop length and divisor, so the two clock reads are spread over a million calls.
constexpr int Calls = 1000000;
constexpr int Trials = 7;

// Nanoseconds per call, the best of several trials.
template <class Body> double measure(Body body) {
    // Larger than any real measurement, so the first trial replaces it.
    double best = 1e30;
    for (int trial = 0; trial < Trials; ++trial) {
        const double start = secondsNow();
        for (int i = 0; i < Calls; ++i)
            body(i);
        // Seconds become nanoseconds per call: 0.05 s for a million calls gives 50. The loop's own
        // cost is included on both sides, and the minimum drops trials slowed by other work.
        best = std::min(best, (secondsNow() - start) * 1e9 / Calls);
    }
    return best;
}

void report(const char *what, double direct, double typed) {
    std::printf("%-44s direct %7.1f ns   typed %7.1f ns   ratio %5.2f\n", what, direct, typed,
                typed / direct);
}

// Takes the bare export name, without the plus that bindFunction expects for the C convention. The
// 32-bit library number is widened to pointer size before it becomes a module handle.
template <class Function> Function exported(uint32_t library, const char *name) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(
        GetProcAddress(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(library)), name)));
}

// Serves for parameter lists of types and, further down, for braced lists of type codes.
#define W18(T) T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T, T
using Words18C = uint32_t(__cdecl *)(W18(uint32_t));
using Words18Std = uint32_t(__stdcall *)(W18(uint32_t));
using Real18C = float(__cdecl *)(W18(float));
using ShowText = void(__cdecl *)(const char *, float, float, float, uint32_t, uint32_t);

}  // namespace

int main() {
    const uint32_t callee = openLibrary("TypedCallee.dll");
    if (callee == 0) {
        std::fprintf(stderr, "TypedCallee.dll not found\n");
        return 1;
    }
    using enum TypeCode;
    const auto wordsC = exported<Words18C>(callee, "words18_c");
    const auto wordsStd = exported<Words18Std>(callee, "words18_std");
    const auto realC = exported<Real18C>(callee, "real18_c");
    const RoutineNumber rWordsC = bindFunction(callee, "+words18_c", {W18(UInt32)}, UInt32);
    const RoutineNumber rWordsStd = bindFunction(callee, "words18_std", {W18(UInt32)}, UInt32);
    const RoutineNumber rRealC = bindFunction(callee, "+real18_c", {W18(Float32)}, Float32);

    // Holds 1 to 18, the values the direct calls pass as constants; the loops overwrite only the
    // first.
    double args[18];
    for (int i = 0; i < 18; ++i)
        args[i] = i + 1;
    // A view, not a copy: a new args[0] reaches the next callFunction without the list being built
    // again.
    const std::span<const double> list(args);
    // Volatile makes each store count, so the compiler cannot drop results that nobody reads.
    volatile uint32_t sink = 0;
    volatile float fsink = 0;

    // C++ does not fix the order in which the two measure arguments run, so neither may depend on
    // the other having gone first.
    report("18 words, C convention, UInt32", measure([&](int i) {
               sink = wordsC(i, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18);
           }),
           measure([&](int i) {
               args[0] = i;
               sink = static_cast<uint32_t>(callFunction(rWordsC, list));
           }));
    report("18 words, standard convention, UInt32", measure([&](int i) {
               sink = wordsStd(i, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18);
           }),
           measure([&](int i) {
               args[0] = i;
               sink = static_cast<uint32_t>(callFunction(rWordsStd, list));
           }));
    report("18 words, C convention, Float32 in and out", measure([&](int i) {
               fsink = realC(static_cast<float>(i * 0.5), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                             14, 15, 16, 17, 18);
           }),
           measure([&](int i) {
               // The direct call narrows this value to float itself; here the binding has to do
               // it, which is part of the cost measured.
               args[0] = i * 0.5;
               fsink = static_cast<float>(callFunction(rRealC, list));
           }));

    // Has to run before utilsLibrary and engine::showText are used below.
    loadEngineBinding();
    const auto showText = exported<ShowText>(utilsLibrary, "showText");
    report("showText, one string (copy included)",
           measure([&](int) { showText("FPS: 29.9700003", 0.0f, 0.95f, 0.03f, 0, 1); }),
           measure([&](int) { engine::showText("FPS: 29.9700003", 0, 0.95, 0.03, 0, 1); }));
    (void)sink;
    (void)fsink;
    endProgram(0);
}
