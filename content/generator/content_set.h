// The generated files, by path below the output folder, before they are
// written; every generator adds to one ContentSet.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillon::content {

class ContentSet {
public:
    void add(const std::string &path, std::vector<uint8_t> bytes) {
        files_[path] = std::move(bytes);
    }
    void add(const std::string &path, const std::string &text) {
        files_[path] = std::vector<uint8_t>(text.begin(), text.end());
    }
    const std::vector<uint8_t> *find(const std::string &path) const {
        const auto it = files_.find(path);
        return it == files_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, std::vector<uint8_t>> &files() const { return files_; }

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

// Folders of the content tree, as the demo names them.
inline const std::string kModels = "content/models/";
inline const std::string kMaterials = "content/materials/";
inline const std::string kShaders = "content/shaders/";
inline const std::string kTextures = "content/textures/";

// The parts of the generator.
void addCharacter(ContentSet &out);
void addWorld(ContentSet &out);
void addTextures(ContentSet &out);

// Parses every file with the engine's parsers and resolves every reference
// inside the set; prints each problem and returns how many there were.
int checkContent(const ContentSet &set);

}  // namespace quillon::content
