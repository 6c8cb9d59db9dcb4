// Reading the generated content from disk, for the engine's content test and
// its benchmark: whole files, and the folder of each resource type.
#pragma once

#include <string>
#include <vector>

#include "file_reader.h"

namespace kvtest {

inline const char *const kContentFolders[8] = {"models",  "models",  "models",   "materials",
                                               "shaders", "shaders", "textures", "textures"};

// Any generated file is far below this bound.
inline bool readFile(const std::string &path, std::vector<char> &out) {
    return kv::formats::readFileBounded(path, size_t(256) << 20, out) ==
           kv::formats::ReadStatus::Ok;
}

}  // namespace kvtest
