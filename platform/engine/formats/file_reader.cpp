#include "file_reader.h"

#include <cstdio>
#include <memory>

namespace kv::formats {

ReadStatus readFileBounded(const std::string &path, size_t maxBytes, std::vector<char> &out) {
    out.clear();
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return ReadStatus::NotFound;

    // The size from ftell is only a hint for the first allocation; the read
    // itself stops at maxBytes + 1, so a file that grows or lies is still bounded.
    size_t hint = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        long end = std::ftell(file.get());
        if (end > 0)
            hint = static_cast<size_t>(end);
        std::fseek(file.get(), 0, SEEK_SET);
    }
    if (hint > maxBytes)
        return ReadStatus::TooLarge;
    out.reserve(hint);

    char chunk[64 * 1024];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got > 0) {
            if (out.size() + got > maxBytes) {
                out.clear();
                return ReadStatus::TooLarge;
            }
            out.insert(out.end(), chunk, chunk + got);
        }
        if (got < sizeof chunk) {
            if (std::ferror(file.get())) {
                out.clear();
                return ReadStatus::ReadFailed;
            }
            return ReadStatus::Ok;
        }
    }
}

}  // namespace kv::formats
