// Reading a whole file, bounded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvu {

enum class ReadStatus { Ok, NotFound, TooLarge, ReadFailed };

// Content files are far below this; anything larger is refused unread.
constexpr size_t kMaxResourceFileBytes = 64u << 20;

// Reads the file in binary mode into out; never more than maxBytes.
ReadStatus readFileBounded(const std::string &path, size_t maxBytes, std::vector<char> &out);

}  // namespace kvu
