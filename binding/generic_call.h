// The generic x86-32 call behind the typed call (generic_call.S).
#pragma once

#include <cstdint>

namespace binding {

struct GenericCallResult {
    uint32_t eax;
    uint32_t edx;
    float st0;  // the x87 stack top, taken only for a float result
    int32_t
        stackDelta;  // ESP after the call (and the caller's clean-up) minus ESP before the pushes
};

enum GenericCallFlags : uint32_t {
    CallerRemovesArguments = 1,  // the C convention; otherwise the callee removes them (stdcall)
    FloatResult = 2,             // pop the result from the x87 stack
};

}  // namespace binding

// Pushes words[count-1] .. words[0], calls entry and fills *result. ESP is put
// back from a saved register whatever the callee did, so a convention mismatch
// shows up in stackDelta instead of corrupting the caller's frame.
extern "C" void quillonGenericCall(const void *entry, const uint32_t *words, uint32_t count,
                                   uint32_t flags, binding::GenericCallResult *result);
