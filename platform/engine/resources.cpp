/*
 * Keeps resources under both a handle and a (type, name) key, and turns their raw bytes into
 * parsed form. Adding only makes an unloaded entry; loading parses bytes into it and adds an entry
 * for what the content refers to, such as a material's shader. A caller can therefore ask for the
 * first untried entry, load it and repeat until 0 comes back, which walks the whole dependency
 * chain. The handle pool and the name map change together, so a name in the map leads to a live
 * handle.
 */
#include "resources.h"

#include <cmath>

namespace kv {

namespace {

// Callers may pass null when they don't need the reason for a failure.
void setError(EngineError *error, EngineError value) {
    if (error)
        *error = value;
}

// Centres the sphere on the vertices' bounding box, then reaches out to the farthest vertex.
// Vertices at x = 0 and x = 4 alone give centre 2 and radius 2.
Bounds boundsOf(const formats::GeometryData &geometry) {
    Bounds b;
    uint32_t n = geometry.vertexCount();
    // Without vertices the infinite starting limits would average to NaN, so the zero sphere is
    // returned instead.
    if (n == 0)
        return b;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            float v = geometry.positions[i * 3 + k];
            lo[k] = std::fmin(lo[k], v);
            hi[k] = std::fmax(hi[k], v);
        }
    for (int k = 0; k < 3; ++k)
        b.center[k] = (lo[k] + hi[k]) * 0.5f;
    float r2 = 0;
    for (uint32_t i = 0; i < n; ++i) {
        float d2 = 0;
        for (int k = 0; k < 3; ++k) {
            float d = geometry.positions[i * 3 + k] - b.center[k];
            d2 += d * d;
        }
        // Squared distances order the same way as distances, so one square root after the loop is
        // enough.
        r2 = std::fmax(r2, d2);
    }
    b.radius = std::sqrt(r2);
    return b;
}

std::string joinContexts(const formats::ShaderDesc &shader) {
    std::string out;
    for (const auto &context : shader.contexts) {
        if (!out.empty())
            out += ',';
        out += context.id;
    }
    return out;
}

}  // namespace

// Adding a type and name twice yields the same handle, and the flags of the second call are
// ignored. The type is checked first, then null, then the name rule, so the error tells the first
// check that failed.
KvResource ResourceRegistry::add(int type, const char *name, uint32_t flags, EngineError *error) {
    if (type < 0 || type >= kResourceTypeCount) {
        setError(error, EngineError::UnknownResourceType);
        return 0;
    }
    if (!name) {
        setError(error, EngineError::NullArgument);
        return 0;
    }
    if (!formats::isSafeResourceName(name)) {
        setError(error, EngineError::UnsafeName);
        return 0;
    }
    auto key = std::make_pair(type, std::string(name));
    if (auto it = byName_.find(key); it != byName_.end())
        return it->second;
    auto resource = std::make_unique<Resource>();
    resource->type = type;
    resource->name = name;
    resource->flags = flags;
    resource->sequence = nextSequence_++;
    KvResource handle = pool_.add(std::move(resource));
    // A full pool gives 0, which must not enter the name map, or later adds of this name would
    // find it there.
    if (handle)
        byName_.emplace(std::move(key), handle);
    return handle;
}

bool ResourceRegistry::remove(KvResource handle) {
    Resource *resource = pool_.get(handle);
    if (!resource)
        return false;
    // The key is read from the resource itself, so the map entry has to go before the pool
    // destroys the object.
    byName_.erase({resource->type, resource->name});
    return pool_.remove(handle);
}

// Folders and the sequence counter survive, and handles given out earlier stay invalid because the
// pool advances or retires their slots.
void ResourceRegistry::clear() {
    pool_.clear();
    byName_.clear();
}

KvResource ResourceRegistry::find(int type, const std::string &name) const {
    auto it = byName_.find({type, name});
    return it == byName_.end() ? 0 : it->second;
}

const Resource *ResourceRegistry::findLoaded(int type, const std::string &name) const {
    // An unknown name becomes handle 0, for which the pool returns null.
    const Resource *resource = get(find(type, name));
    return resource && resource->state == LoadState::Loaded ? resource : nullptr;
}

bool ResourceRegistry::load(KvResource handle, const uint8_t *data, size_t size,
                            EngineError *error) {
    Resource *resource = pool_.get(handle);
    if (!resource) {
        setError(error, EngineError::BadHandle);
        return false;
    }
    // Set before anything can fail, so a resource that can't be loaded isn't offered by
    // firstUntried again and a loading loop comes to an end.
    resource->tried = true;
    if (!data || size == 0) {
        if (resource->state != LoadState::Loaded)
            resource->state = LoadState::Failed;
        setError(error, EngineError::NullArgument);
        return false;
    }

    // Parse into a fresh record first, so a bad reload keeps the old data.
    Resource parsed;
    bool ok = false;
    // Collected while parsing but added only after success, so malformed data leaves no new
    // entries behind.
    std::vector<std::pair<int, std::string>> references;
    switch (resource->type) {
    case KvResourceType_SceneGraph:
        if ((parsed.scene = formats::parseScene(data, size))) {
            ok = true;
            for (const auto &node : parsed.scene->nodes) {
                if (node.kind == formats::SceneNodeKind::Model)
                    references.emplace_back(KvResourceType_Geometry, node.geometry);
                else if (node.kind == formats::SceneNodeKind::Mesh)
                    references.emplace_back(KvResourceType_Material, node.material);
            }
        }
        break;
    case KvResourceType_Geometry:
        if ((parsed.geometry = formats::parseGeometry(data, size))) {
            parsed.bounds = boundsOf(*parsed.geometry);
            ok = true;
        }
        break;
    case KvResourceType_Animation:
        ok = (parsed.animation = formats::parseAnimation(data, size)).has_value();
        break;
    case KvResourceType_Material:
        if ((parsed.material = formats::parseMaterial(data, size))) {
            ok = true;
            references.emplace_back(KvResourceType_Shader, parsed.material->shader);
            for (const auto &sampler : parsed.material->samplers) {
                // A sampler whose name says cube reads a cube map.
                bool cube = sampler.first.find("Cube") != std::string::npos ||
                            sampler.first.find("cube") != std::string::npos;
                references.emplace_back(cube ? KvResourceType_TextureCube : KvResourceType_Texture,
                                        sampler.second);
            }
        }
        break;
    case KvResourceType_Code:
        // Text only: no NUL inside.
        ok = true;
        for (size_t i = 0; i < size; ++i)
            if (data[i] == 0) {
                ok = false;
                break;
            }
        if (ok)
            parsed.code.assign(reinterpret_cast<const char *>(data), size);
        break;
    case KvResourceType_Shader:
        if ((parsed.shader = formats::parseShader(data, size))) {
            ok = true;
            parsed.shaderContextList = joinContexts(*parsed.shader);
            for (const auto &include : parsed.shader->includes)
                references.emplace_back(KvResourceType_Code, include);
        }
        break;
    case KvResourceType_Texture:
        ok = (parsed.image = formats::parseTga(data, size)).has_value();
        break;
    case KvResourceType_TextureCube:
        // The six faces are stacked in one column of squares: an image 64 wide must be 384 high.
        if ((parsed.image = formats::parseTga(data, size)))
            ok = parsed.image->height == parsed.image->width * 6;
        break;
    default: break;
    }

    if (!ok) {
        if (resource->state != LoadState::Loaded)
            resource->state = LoadState::Failed;
        setError(error, EngineError::ResourceMalformed);
        return false;
    }

    // Type, name, flags and sequence belong to the entry and stay. Parsed fields that don't apply
    // to this type are empty in the fresh record, so moving them all over is harmless.
    resource->scene = std::move(parsed.scene);
    resource->geometry = std::move(parsed.geometry);
    resource->bounds = parsed.bounds;
    resource->animation = std::move(parsed.animation);
    resource->material = std::move(parsed.material);
    resource->shader = std::move(parsed.shader);
    resource->shaderContextList = std::move(parsed.shaderContextList);
    resource->image = std::move(parsed.image);
    resource->code = std::move(parsed.code);
    if (resource->type == KvResourceType_Texture || resource->type == KvResourceType_TextureCube)
        resource->fileBytes.clear();
    else
        resource->fileBytes.assign(data, data + size);
    resource->state = LoadState::Loaded;
    ++resource->version;

    // The parsers checked every reference with the same name rule, so adding
    // them cannot fail on the name; `resource` may move no more after this.
    for (const auto &[type, name] : references)
        add(type, name.c_str(), 0);
    return true;
}

// Returns the oldest entry by sequence, not by slot, since freed slots are reused. If slot 3 was
// refilled with sequence 9 while slot 4 holds sequence 4, slot 4 wins. Entries flagged NoQuery are
// skipped, and 0 means nothing is left.
KvResource ResourceRegistry::firstUntried() const {
    KvResource best = 0;
    uint64_t bestSequence = UINT64_MAX;
    pool_.forEach([&](uint32_t handle, const Resource &resource) {
        if (!resource.tried && !(resource.flags & KvResourceFlag_NoQuery) &&
            resource.sequence < bestSequence) {
            best = handle;
            bestSequence = resource.sequence;
        }
    });
    return best;
}

bool ResourceRegistry::updateTexturePixels(KvResource handle, const void *data, uint32_t size) {
    Resource *resource = pool_.get(handle);
    if (!resource || !data || !resource->image || resource->state != LoadState::Loaded)
        return false;
    // The replacement must match the current pixel buffer exactly, because the image's width and
    // height are left as they are.
    if (size != resource->image->rgba.size())
        return false;
    const auto *bytes = static_cast<const uint8_t *>(data);
    resource->image->rgba.assign(bytes, bytes + size);
    ++resource->version;
    return true;
}

const std::string &ResourceRegistry::folder(int type) const {
    // The result is a reference, so an out-of-range type needs an empty string that outlives the
    // call.
    static const std::string none;
    if (type < 0 || type >= kResourceTypeCount)
        return none;
    return folders_[type];
}

// An out-of-range type is ignored without notice.
void ResourceRegistry::setFolder(int type, std::string path) {
    if (type >= 0 && type < kResourceTypeCount)
        folders_[type] = std::move(path);
}

}  // namespace kv
