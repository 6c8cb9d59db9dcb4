// Reading a whole file, bounded: the one reader both engine libraries load
// their files with (the engine its pipeline, the utilities the content).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv::formats {

enum class ReadStatus { Ok, NotFound, TooLarge, ReadFailed };

// Reads the file in binary mode into out; never more than maxBytes. On any
// status but Ok, out is empty.
ReadStatus readFileBounded(const std::string &path, size_t maxBytes, std::vector<char> &out);

}  // namespace kv::formats
