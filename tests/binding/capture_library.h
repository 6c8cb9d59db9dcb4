// The capturing stand-ins for Korvane.dll and KorvaneUtils.dll used by the
// binding tests: every export takes its arguments as raw 32-bit words and
// records them, with a byte copy of each argument that is a string.
#pragma once

#include <cstdint>

constexpr int CaptureWords = 18;
constexpr int CaptureStrings = 3;
constexpr int CaptureLogSize = 64;

struct CapturedCall {
    char name[32];
    uint32_t words[CaptureWords];  // beyond the function's own arguments: whatever lay on the stack
    struct {
        uint32_t argument;   // word index, or 0xFFFFFFFF for none
        uint32_t blockSize;  // _msize of the block, 0 for a null address
        char bytes[64];      // up to and including the zero byte
    } strings[CaptureStrings];
};

struct CaptureLog {
    uint32_t count;                      // calls since the last clear
    CapturedCall calls[CaptureLogSize];  // calls[i % CaptureLogSize]
};

// Exported by each capture library (C convention):
//   CaptureLog* captureLog();
//   void captureClear();
//   void captureSetResult(uint32_t word);  what every function returns from now on (default 1)
// With QUILLON_LIBRARY_EVENTS set to a file path, loading and unloading append
// "attach <library>" and "detach <library>" lines there.
