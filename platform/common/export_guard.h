// The body of every exported function of Korvane.dll and KorvaneUtils.dll.
// No C++ exception may unwind into the caller, which may be foreign code with
// no frame to unwind (the port's generic call): a failure inside, such as an
// allocation the process can't meet, returns the function's documented
// failure value instead. Use it as the whole body:
//     KV_API bool KV_CALL removeNode(KvNode node) { KV_EXPORT_BODY(false, engine().removeNode(node)) }
// and `void()` as the failure value of a function that returns nothing.
#pragma once

#define KV_EXPORT_BODY(failure, ...)                                                               \
    try {                                                                                          \
        return __VA_ARGS__;                                                                        \
    } catch (...) {                                                                                \
        return failure;                                                                            \
    }
