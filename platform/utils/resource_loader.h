// Loading every resource the engine has been asked for from the content folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Korvane.h"

namespace kvu {

// Content files are far below this; anything larger is refused unread.
constexpr size_t kMaxResourceFileBytes = 64u << 20;

// The engine calls the loader needs, as plain function pointers so tests can
// drive the loader with a fake registry.
struct EngineResourceApi {
    KvResource(KV_CALL *queryUnloadedResource)(void);
    int(KV_CALL *getResourceType)(KvResource);
    const char *(KV_CALL *getResourcePath)(int);
    const char *(KV_CALL *getResourceName)(KvResource);
    bool(KV_CALL *loadResource)(KvResource, const char *, uint32_t);
};

// contentDir/typeFolder/name with '/' separators; empty parts are left out.
// Nothing when the folder or the name could leave the content folder.
std::optional<std::string> resourceFilePath(std::string_view contentDir,
                                            std::string_view typeFolder, std::string_view name);

struct LoadSummary {
    uint32_t tried = 0;
    uint32_t loaded = 0;
};

// Tries every resource queryUnloadedResource hands out until it gives 0;
// loading one (a material) may add more, which are tried in the same call.
// A resource whose file can't be found or read is marked tried with an empty
// load, so the engine stops offering it.
LoadSummary loadUnloadedResources(const EngineResourceApi &api, std::string_view contentDir);

}  // namespace kvu
