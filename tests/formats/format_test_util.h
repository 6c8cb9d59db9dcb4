// Helpers shared by the format tests: files from disk and byte building.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace formats_test {

// A file that cannot be opened gives an empty vector and no error, so callers notice it only
// through what the parser returns.
inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Low byte first on every host: 0x01020304 puts 04 at b[at] and 01 at b[at + 3]. The vector must
// already hold at + 4 bytes.
inline void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline void putF32(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(b, at, v);
}

}  // namespace formats_test
