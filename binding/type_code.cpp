#include "type_code.h"

#include <emmintrin.h>

#include <cstring>

namespace binding {

namespace {

// Truncated toward zero to 64 bits, low 32 kept; NaN and values past the
// 64-bit range have no integer and pass 0.
uint32_t integerWord(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// The hardware conversion under the default rounding: nearest, ties to even,
// and an infinity of the same sign past the float range (which a plain cast
// leaves undefined).
uint32_t floatWord(double value) {
    const float f = _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
    uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

}  // namespace

bool isKnownType(uint32_t code) {
    switch (static_cast<TypeCode>(code)) {
    case TypeCode::Int8:
    case TypeCode::Int16:
    case TypeCode::Int32:
    case TypeCode::UInt32:
    case TypeCode::Float32:
        return true;
    }
    return false;
}

bool argumentWord(TypeCode type, double value, uint32_t& word) {
    switch (type) {
    case TypeCode::Int8:
    case TypeCode::Int16:
    case TypeCode::Int32:
    case TypeCode::UInt32:
        word = integerWord(value);  // every integer type takes a whole word
        return true;
    case TypeCode::Float32:
        word = floatWord(value);
        return true;
    }
    return false;
}

double resultNumber(TypeCode type, uint32_t eax, float st0) {
    switch (type) {
    case TypeCode::Int8:
        return static_cast<int8_t>(eax & 0xFFu);  // booleans read 0 or 1 whatever the upper bits hold
    case TypeCode::Int16:
        return static_cast<int16_t>(eax & 0xFFFFu);
    case TypeCode::Int32:
        return static_cast<int32_t>(eax);
    case TypeCode::UInt32:
        return eax;
    case TypeCode::Float32:
        return st0;
    }
    return 0;
}

}  // namespace binding
