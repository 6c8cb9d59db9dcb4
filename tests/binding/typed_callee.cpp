// TypedCallee.dll: callees for the typed call with every argument count of the
// matrix (0, 1, 5, 10, 18 words), every argument type, integer, float and no
// results, in both calling conventions. Each records what it received.
#include <cstring>

#include "typed_callee.h"

// The extern "C" keeps C++ name mangling off the exports, so the tests can look them up by name.
#define EXPORT extern "C" __declspec(dllexport)
#define C_CONV __cdecl
#define STD_CONV __stdcall

namespace {
// One record serves all callees, and each call overwrites it, so a test has to read it before
// making the next call.
CalleeRecord record;
// Both results keep their value from one calleeSetResult to the next, and are zero before the
// first.
uint32_t resultWord;
float resultReal;

// Sets count back so that keep starts again at words[0]. Words beyond the new count stay from
// earlier calls, which is why a reader checks count first.
void begin() {
    ++record.calls;
    record.count = 0;
}
// The index is not checked, so the record's array needs room for the longest list, 18 words.
void keep(uint32_t word) {
    record.words[record.count++] = word;
}
// Chosen by overload when the parameters are floats. It copies the bits instead of converting the
// value: 1.5 is kept as 0x3FC00000, where a conversion would give 1. It then passes them to the
// integer overload.
void keep(float real) {
    uint32_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    keep(bits);
}
}  // namespace

// Hands out the live record, not a copy: the caller sees later calls through the same pointer and
// can also write to it, for instance to clear count.
EXPORT CalleeRecord *C_CONV calleeRecord() {
    return &record;
}
// Takes both results at once; the wordsN and typed callees return the word, the realN callees the
// float.
EXPORT void C_CONV calleeSetResult(uint32_t word, float real) {
    resultWord = word;
    resultReal = real;
}

// Parameter lists and the statements that record them, by word count.
#define PARAMS_0(T) void
#define PARAMS_1(T) T a0
#define PARAMS_5(T) T a0, T a1, T a2, T a3, T a4
// Each longer list begins with a shorter one, so the parameters are a0 to a9 here and a0 to a17 in
// the next.
#define PARAMS_10(T) PARAMS_5(T), T a5, T a6, T a7, T a8, T a9
#define PARAMS_18(T) PARAMS_10(T), T a10, T a11, T a12, T a13, T a14, T a15, T a16, T a17
#define KEEP_0
#define KEEP_1 keep(a0);
// The statements keep the parameters in declaration order, so words[i] is parameter i. Each list
// ends with its own semicolon, which lets FAMILY put a return straight after it.
#define KEEP_5                                                                                     \
    KEEP_1 keep(a1);                                                                               \
    keep(a2);                                                                                      \
    keep(a3);                                                                                      \
    keep(a4);
#define KEEP_10                                                                                    \
    KEEP_5 keep(a5);                                                                               \
    keep(a6);                                                                                      \
    keep(a7);                                                                                      \
    keep(a8);                                                                                      \
    keep(a9);
#define KEEP_18                                                                                    \
    KEEP_10 keep(a10);                                                                             \
    keep(a11);                                                                                     \
    keep(a12);                                                                                     \
    keep(a13);                                                                                     \
    keep(a14);                                                                                     \
    keep(a15);                                                                                     \
    keep(a16);                                                                                     \
    keep(a17);

// wordsN: integer words in, a 32-bit word out; procN: words in, nothing out;
// realN: floats in, a float out.
#define FAMILY(N, CONV, SUFFIX)                                                                    \
    EXPORT uint32_t CONV words##N##SUFFIX(PARAMS_##N(uint32_t)) {                                  \
        begin();                                                                                   \
        KEEP_##N return resultWord;                                                                \
    }                                                                                              \
    EXPORT void CONV proc##N##SUFFIX(PARAMS_##N(uint32_t)) {                                       \
        begin();                                                                                   \
        KEEP_##N                                                                                   \
    }                                                                                              \
    EXPORT float CONV real##N##SUFFIX(PARAMS_##N(float)) {                                         \
        begin();                                                                                   \
        KEEP_##N return resultReal;                                                                \
    }

// For 5 this makes words5_c, proc5_c and real5_c and the same three with _std. FAMILY pastes the
// number into names, so it must be a plain numeral that has its own PARAMS and KEEP macros.
#define BOTH_CONVENTIONS(N) FAMILY(N, C_CONV, _c) FAMILY(N, STD_CONV, _std)

// These five counts have to cover those in matrixCases of typed_call_test.cpp: a count used there
// without a line here has no export, and its cases stop at the null check on the entry address.
BOTH_CONVENTIONS(0)
BOTH_CONVENTIONS(1)
BOTH_CONVENTIONS(5)
BOTH_CONVENTIONS(10)
BOTH_CONVENTIONS(18)

// Every argument type as the C compiler declares it.
#define TYPED(CONV, SUFFIX)                                                                        \
    EXPORT uint32_t CONV typed##SUFFIX(int8_t a, int16_t b, int32_t c, uint32_t d, float e) {      \
        begin();                                                                                   \
        record.typed[0] = a;                                                                       \
        record.typed[1] = b;                                                                       \
        record.typed[2] = c;                                                                       \
        record.typed[3] = static_cast<int32_t>(d);                                                 \
        record.typedFloat = e;                                                                     \
        return resultWord;                                                                         \
    }

TYPED(C_CONV, _c)
TYPED(STD_CONV, _std)
