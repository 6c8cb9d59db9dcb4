// Reading the generated content from disk, for the engine's content test and
// its benchmark: whole files, and the folder of each resource type.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kvtest {

inline const char *const kContentFolders[8] = {"models",  "models",  "models",   "materials",
                                               "shaders", "shaders", "textures", "textures"};

inline bool readFile(const std::string &path, std::vector<char> &out) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

}  // namespace kvtest
