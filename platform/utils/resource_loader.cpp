/*
 * Drains the engine's list of unloaded resources: each handle's type and name become a path below
 * the content folder, the file is read into memory, and the bytes go back to the engine. The
 * engine is reached only through the function table, and a failed resource counts as tried without
 * ending the loop.
 */
#include "resource_loader.h"

#include <unordered_set>
#include <vector>

#include "file_reader.h"
#include "format_common.h"

namespace kvu {

std::optional<std::string> resourceFilePath(std::string_view contentDir,
                                            std::string_view typeFolder, std::string_view name) {
    if (!kv::formats::isSafeResourceName(name))
        return std::nullopt;
    if (!typeFolder.empty() && !kv::formats::isSafeResourceName(typeFolder))
        return std::nullopt;
    std::string path(contentDir);
    // "data", an empty folder and "a.tga" give data/a.tga; a trailing slash isn't doubled, and an
    // empty contentDir gets no leading one.
    auto append = [&path](std::string_view part) {
        if (part.empty())
            return;
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path += part;
    };
    append(typeFolder);
    append(name);
    return path;
}

LoadSummary loadUnloadedResources(const EngineResourceApi &api, std::string_view contentDir) {
    LoadSummary summary;
    if (!api.queryUnloadedResource || !api.getResourceType || !api.getResourcePath ||
        !api.getResourceName || !api.loadResource)
        return summary;

    // An engine that offers a handle again after it was tried would loop us
    // forever; stop at the first repeat instead.
    std::unordered_set<KvResource> seen;
    std::vector<char> bytes;
    for (KvResource res = api.queryUnloadedResource(); res != 0;
         res = api.queryUnloadedResource()) {
        // Leaves before the count, so tried holds distinct handles only.
        if (!seen.insert(res).second)
            break;
        ++summary.tried;

        std::optional<std::string> path;
        int type = api.getResourceType(res);
        const char *name = api.getResourceName(res);
        // A negative type or null name leaves path unset, which takes the same route below as an
        // unreadable file.
        if (type >= 0 && name) {
            const char *folder = api.getResourcePath(type);
            path = resourceFilePath(contentDir, folder ? folder : "", name);
        }
        if (!path || kv::formats::readFileBounded(*path, kMaxResourceFileBytes, bytes) !=
                         kv::formats::ReadStatus::Ok) {
            api.loadResource(res, nullptr, 0);
            continue;
        }
        if (api.loadResource(res, bytes.data(), static_cast<uint32_t>(bytes.size())))
            ++summary.loaded;
    }
    return summary;
}

}  // namespace kvu
