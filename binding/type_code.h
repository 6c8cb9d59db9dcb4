// Type codes of the run-time binding: what one argument or a result of a bound
// function is on the native side. Bits 24..31 hold the kind (1 signed, 2
// unsigned, 3 floating point), bits 0..7 the width in bytes.
#pragma once

#include <cstdint>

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

// The word that one port number becomes as an argument of this type: integers
// truncated toward zero to 64 bits with the low 32 kept (NaN and anything past
// the 64-bit range pass 0), Float32 the nearest float's bits. False for a code
// that is not one of the five.
bool argumentWord(TypeCode type, double value, uint32_t& word);

// The port number that a result of this type stands for, from the returned
// EAX and the float taken from the x87 stack top.
double resultNumber(TypeCode type, uint32_t eax, float st0);

// True for the five codes above.
bool isKnownType(uint32_t code);

}  // namespace binding
