// Writes the engine's content: pipeline.xml and content/{models,materials,
// shaders,textures}. Generated files come from code; text sources (pipeline,
// materials, shaders) are copied. Same bytes on every run; files whose bytes
// are unchanged are not rewritten.
//
//   quillon_contentgen <output folder> <sources folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_set.h"

namespace fs = std::filesystem;
using namespace quillon::content;

namespace {

bool readFile(const fs::path &path, std::vector<uint8_t> &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // assign replaces the old contents, so a caller can pass the same buffer for one file after
    // another.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// pipeline.xml is required, while a missing folder among the four is skipped. Call this after the
// generators: the clash test below looks for paths that are already in the set.
bool copySources(const fs::path &sources, ContentSet &set) {
    std::vector<uint8_t> bytes;
    if (!readFile(sources / "pipeline.xml", bytes)) {
        std::fprintf(stderr, "content: cannot read %s\n",
                     (sources / "pipeline.xml").string().c_str());
        return false;
    }
    set.add("pipeline.xml", bytes);
    for (const char *folder : {"materials", "shaders", "textures", "models"}) {
        const fs::path dir = sources / folder;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // Directory iteration has no specified order, so sorting fixes the order in which files
        // are added and errors reported.
        std::sort(files.begin(), files.end());
        for (const auto &f : files) {
            if (!readFile(f, bytes))
                return false;
            const std::string path = std::string("content/") + folder + "/" + f.filename().string();
            if (set.find(path)) {
                std::fprintf(stderr, "content: %s is both generated and a source\n", path.c_str());
                return false;
            }
            set.add(path, bytes);
        }
    }
    return true;
}

// Returns true both when the file already holds these bytes and when it was written. A file that
// is missing or cannot be opened counts as changed. Leaving an equal file alone keeps its
// modification time.
bool writeIfChanged(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> old;
    if (readFile(path, old) && old == bytes)
        return true;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char **argv) {
    // Exit status 2 means wrong arguments, 1 a failure while reading, checking or writing, and 0
    // success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <sources folder>\n", argv[0]);
        return 2;
    }
    const fs::path outDir = argv[1], sources = argv[2];
    ContentSet set;
    addCharacter(set);
    addWorld(set);
    addTextures(set);
    if (!copySources(sources, set))
        return 1;
    // This runs once the set is complete and before the first write, so a problem in any file
    // leaves the output folder as it was.
    if (const int problems = checkContent(set); problems > 0) {
        std::fprintf(stderr, "content: %d problem(s); nothing written\n", problems);
        return 1;
    }
    for (const auto &[path, bytes] : set.files()) {
        // Empty content counts as an error. The loop stops at the first failure, and files written
        // before it stay on disk.
        if (bytes.empty() || !writeIfChanged(outDir / path, bytes)) {
            std::fprintf(stderr, "content: cannot write %s\n", (outDir / path).string().c_str());
            return 1;
        }
    }
    return 0;
}
