#include "safe_path.h"

#include "format_common.h"

namespace kvu {

bool isSafeRelativeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    for (char c : name) {
        // ':' covers drive letters and alternate data streams alike.
        if (static_cast<unsigned char>(c) < 0x20 || c == ':')
            return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    // The engine's own rule too, so nothing it would refuse reaches the disk.
    if (!kv::formats::isSafeResourceName(name))
        return false;
    return true;
}

}  // namespace kvu
