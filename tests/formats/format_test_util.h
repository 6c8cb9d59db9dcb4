// Helpers shared by the format tests: files from disk and byte building.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "file_reader.h"

namespace formats_test {

// The whole file, or nothing when it can't be read.
inline std::vector<uint8_t> readFile(const std::string &path) {
    std::vector<char> bytes;
    kv::formats::readFileBounded(path, 256u << 20, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> bytesOf(const std::string &text) {
    return {text.begin(), text.end()};
}

inline void putU32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

inline void putF32(std::vector<uint8_t> &b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(b, at, v);
}

}  // namespace formats_test
