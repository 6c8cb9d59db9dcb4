// What the functions of TypedCallee.dll saw of their last call. The library
// exports one function per (argument count, argument type, result, calling
// convention) of the typed-call matrix, named e.g. "words5_c", "real18_std".
#pragma once

#include <cstdint>

constexpr int CalleeMaxWords = 18;

struct CalleeRecord {
    uint32_t calls;                  // calls of any matrix function so far
    uint32_t count;                  // words seen by the last call
    uint32_t words[CalleeMaxWords];  // as seen: a float argument as its bits
    int32_t typed[5];                // typed_*: each argument as its C type reads it
    float typedFloat;
};

// Exported by TypedCallee.dll (C convention):
//   CalleeRecord* calleeRecord();                      the record above
//   void calleeSetResult(uint32_t word, float real);   what the next calls return
