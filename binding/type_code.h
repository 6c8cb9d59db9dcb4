// Type codes of the run-time binding: what one argument or a result of a bound
// function is on the native side. Bits 24..31 hold the kind (1 signed, 2
// unsigned, 3 floating point), bits 0..7 the width in bytes.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace binding {

enum class TypeCode : uint32_t {
    Int8 = 0x01000001,
    Int16 = 0x01000002,
    Int32 = 0x01000004,
    UInt32 = 0x02000004,
    Float32 = 0x03000004,
};

// In place of a result type: the bound function is a procedure.
constexpr uint32_t NoResult = 0;

// Position in routineTable; -1 when the name was not found.
using RoutineNumber = int32_t;
constexpr RoutineNumber NotBound = -1;

namespace detail {
uint32_t wideIntegerWord(double value);

// The hardware conversion under the default rounding (nearest, ties to even,
// an infinity of the same sign past the float range), which a plain cast
// leaves undefined for out-of-range values.
inline uint32_t floatWord(double value) {
    const float f = _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
    uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

// Truncated toward zero, low 32 bits kept. A value of 32 bits takes a single
// SSE2 conversion; the conversion's out-of-range answer (0x80000000, also
// the answer for NaN) sends the rest to the 64-bit path.
inline uint32_t integerWord(double value) {
    const int32_t word = _mm_cvttsd_si32(_mm_set_sd(value));
    if (word != INT32_MIN) [[likely]]
        return static_cast<uint32_t>(word);
    return wideIntegerWord(value);
}
}  // namespace detail

// The word that one port number becomes as an argument of this type: integers
// truncated toward zero to 64 bits with the low 32 kept (NaN and anything past
// the 64-bit range pass 0), Float32 the nearest float's bits. False for a code
// that is not one of the five. Inline, and tested in the order of how often
// the codes occur, because it runs for every argument of every call.
inline bool argumentWord(TypeCode type, double value, uint32_t &word) {
    if (type == TypeCode::UInt32 || type == TypeCode::Int32) {
        word = detail::integerWord(value);
        return true;
    }
    if (type == TypeCode::Float32) {
        word = detail::floatWord(value);
        return true;
    }
    if (type == TypeCode::Int8 || type == TypeCode::Int16) {
        word = detail::integerWord(value);  // every integer type takes a whole word
        return true;
    }
    return false;
}

// The port number that a result of this type stands for, from the returned
// EAX and the float taken from the x87 stack top.
double resultNumber(TypeCode type, uint32_t eax, float st0);

// True for the five codes above.
bool isKnownType(uint32_t code);

}  // namespace binding
