// Names that may become part of a file path below the content folder.
#pragma once

#include <string_view>

namespace kvu {

// True for a non-empty relative path with no ".." component, no drive letter,
// no leading slash or backslash, no colon and no control character.
bool isSafeRelativeName(std::string_view name);

}  // namespace kvu
