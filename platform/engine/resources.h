// The resource registry: every resource the programs or content files add,
// by type and name, with what it was loaded from and what that parsed into.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Korvane.h"
#include "engine_errors.h"
#include "formats.h"
#include "handles.h"

namespace kv {

constexpr int kResourceTypeCount = 8;

enum class LoadState { Unloaded, Loaded, Failed };

// Bounds of a geometry's vertices, for culling.
struct Bounds {
    float center[3]{0, 0, 0};
    float radius = 0;
};

struct Resource {
    int type = 0;
    std::string name;
    uint32_t flags = 0;
    uint64_t sequence = 0;  // order of adding, for queryUnloadedResource
    bool tried = false;     // a load was attempted (successful or not)
    LoadState state = LoadState::Unloaded;
    uint32_t version = 0;  // grows with every load or update, so GPU copies notice

    std::vector<uint8_t> fileBytes;  // not kept for textures
    std::optional<formats::SceneDesc> scene;
    std::optional<formats::GeometryData> geometry;
    Bounds bounds;
    std::optional<formats::AnimationData> animation;
    std::optional<formats::MaterialDesc> material;
    std::optional<formats::ShaderDesc> shader;
    std::string shaderContextList;  // comma-separated context ids
    std::optional<formats::Image> image;
    std::string code;
};

class ResourceRegistry {
public:
    // 0 for an unknown type, a null or unsafe name. An existing type and name
    // gives the existing handle.
    KvResource add(int type, const char *name, uint32_t flags, EngineError *error = nullptr);
    bool remove(KvResource handle);
    void clear();

    Resource *get(KvResource handle) const { return pool_.get(handle); }
    // The handle of a resource by type and name, or 0.
    KvResource find(int type, const std::string &name) const;
    // A loaded resource by type and name, or null.
    const Resource *findLoaded(int type, const std::string &name) const;

    // Parses data into the resource. References to other resources found in
    // it are added so the same loading loop picks them up. A failure marks an
    // unloaded resource failed and leaves a loaded one as it was.
    bool load(KvResource handle, const uint8_t *data, size_t size, EngineError *error = nullptr);

    KvResource firstUntried() const;

    bool updateTexturePixels(KvResource handle, const void *data, uint32_t size);

    const std::string &folder(int type) const;
    void setFolder(int type, std::string path);

    std::vector<KvResource> handles() const { return pool_.handles(); }

private:
    HandlePool<Resource> pool_;
    std::map<std::pair<int, std::string>, KvResource> byName_;
    std::array<std::string, kResourceTypeCount> folders_;
    uint64_t nextSequence_ = 1;
};

}  // namespace kv
