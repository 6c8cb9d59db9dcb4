#include "type_code.h"

namespace binding {

namespace detail {

// NaN and values past the 64-bit range have no integer and pass 0.
uint32_t wideIntegerWord(double value) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace detail

bool isKnownType(uint32_t code) {
    switch (static_cast<TypeCode>(code)) {
    case TypeCode::Int8:
    case TypeCode::Int16:
    case TypeCode::Int32:
    case TypeCode::UInt32:
    case TypeCode::Float32: return true;
    }
    return false;
}

double resultNumber(TypeCode type, uint32_t eax, float st0) {
    switch (type) {
    case TypeCode::Int8:
        return static_cast<int8_t>(eax &
                                   0xFFu);  // booleans read 0 or 1 whatever the upper bits hold
    case TypeCode::Int16: return static_cast<int16_t>(eax & 0xFFFFu);
    case TypeCode::Int32: return static_cast<int32_t>(eax);
    case TypeCode::UInt32: return eax;
    case TypeCode::Float32: return st0;
    }
    return 0;
}

}  // namespace binding
