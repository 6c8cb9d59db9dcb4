// Shared helpers of the binding tests: the test libraries beside the test program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "library_binding.h"
#include "typed_callee.h"

namespace binding_test {

inline uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline HMODULE moduleOf(uint32_t library) {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(library));
}

template <class Function> Function exported(uint32_t library, const char *name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void *>(GetProcAddress(moduleOf(library), name)));
}

// The folder of the test program, with a trailing backslash.
inline std::string programFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// TypedCallee.dll, opened through the binding, and its record.
struct Callee {
    uint32_t library = binding::openLibrary("TypedCallee.dll");
    CalleeRecord *record = exported<CalleeRecord *(*)()>(library, "calleeRecord")();
    void (*setResult)(uint32_t, float) = exported<void (*)(uint32_t, float)>(library,
                                                                             "calleeSetResult");
};

}  // namespace binding_test
