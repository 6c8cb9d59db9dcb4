/*
 * Carries out the engine's calls: it checks that the engine runs, that handles and values are fit,
 * and then changes the scene graph, the resource registry or the options. Failures are mostly
 * reported through the return value together with lastError_. An init has to succeed before nodes
 * and resources can be used, and release undoes it. Rendering poses the joints, walks the scene
 * into a FrameData of lights, draw items and overlays, and passes that to the backend. The frame
 * points into the scene, the registry and the skins, so these must not change while it is in use.
 */
#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <glm/gtc/type_ptr.hpp>

#include "animation.h"
#include "camera.h"
#include "file_reader.h"

namespace kv {

namespace {

// The pipeline file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxPipelineBytes = 1 << 20;
// Overlays wait for the next render; a caller that never renders must not
// grow them without bound.
constexpr size_t kMaxPendingOverlays = 1 << 16;

bool finite(float v) {
    return std::isfinite(v);
}

// The values a parameter takes; a NaN meets none of them.
bool positive(float v) {
    return finite(v) && v > 0;
}
bool notNegative(float v) {
    return finite(v) && v >= 0;
}
// An infinite value needs no extra test here, because the upper bound refuses it.
bool coneAngle(float v) {
    return v > 0 && v < 180;
}
bool flag(float v) {
    return v == 0 || v == 1;
}
bool belowOne(float v) {
    return v >= 0 && v < 1;
}
// A group's distance band may be open: an infinite edge is a value.
bool distance(float v) {
    return v >= 0;
}
bool anisotropy(float v) {
    return v >= 1 && v <= 16;
}
// A power of two from 128 to 4096. 1024 passes because 1024 & 1023 is 0; 1000 fails because 1000 &
// 999 is 992; 512.5 fails because the cast changes it. The range is tested first, since casting a
// NaN or a huge float to int is undefined.
bool textureEdge(float v) {
    if (!(v >= 128 && v <= 4096))
        return false;
    int size = static_cast<int>(v);
    return static_cast<float>(size) == v && (size & (size - 1)) == 0;
}

// The options of getOption and setOption: the value each reads and writes,
// and the values it takes.
struct OptionParam {
    int id;
    float EngineOptions::*value;
    bool (*accepts)(float);
};

constexpr OptionParam kOptions[] = {
    {KvOption_MaxAnisotropy, &EngineOptions::maxAnisotropy, anisotropy},
    {KvOption_TexCompression, &EngineOptions::texCompression, flag},
    {KvOption_LoadTextures, &EngineOptions::loadTextures, flag},
    {KvOption_FastAnimation, &EngineOptions::fastAnimation, flag},
    {KvOption_WireframeMode, &EngineOptions::wireframe, flag},
    {KvOption_ShadowMapSize, &EngineOptions::shadowMapSize, textureEdge},
    {KvOption_DebugViewMode, &EngineOptions::debugView, flag},
};

// The parameters of the group, mesh, light and camera get and set calls: the
// node type each belongs to, its id, the value it reads and writes, and the
// values it takes.
struct NodeParam {
    KvNodeType type;
    int id;
    // A function and not a member pointer, because some values are plain fields of the node and
    // others are elements of an array.
    float &(*value)(Node &);
    bool (*accepts)(float);
};

// These templates turn a field or an array index into a function of its own at compile time, so
// that the table below can hold its address.
template <auto Field> float &field(Node &n) {
    return n.*Field;
}
template <size_t I> float &light(Node &n) {
    return n.lightParams[I];
}
template <size_t I> float &camera(Node &n) {
    return n.cameraParams[I];
}

constexpr NodeParam kNodeParams[] = {
    {KvNodeType_Group, KvGroupParam_MinDist, field<&Node::minDist>, distance},
    {KvNodeType_Group, KvGroupParam_MaxDist, field<&Node::maxDist>, distance},
    {KvNodeType_Mesh, KvMeshParam_LodLevel, field<&Node::lodLevel>, notNegative},
    {KvNodeType_Light, KvLightParam_Radius, light<KvLightParam_Radius>, positive},
    {KvNodeType_Light, KvLightParam_Fov, light<KvLightParam_Fov>, coneAngle},
    {KvNodeType_Light, KvLightParam_ColorR, light<KvLightParam_ColorR>, notNegative},
    {KvNodeType_Light, KvLightParam_ColorG, light<KvLightParam_ColorG>, notNegative},
    {KvNodeType_Light, KvLightParam_ColorB, light<KvLightParam_ColorB>, notNegative},
    {KvNodeType_Light, KvLightParam_ShadowMapCount, light<KvLightParam_ShadowMapCount>, flag},
    {KvNodeType_Light, KvLightParam_ShadowMapBias, light<KvLightParam_ShadowMapBias>, belowOne},
    {KvNodeType_Camera, KvCameraParam_Fov, camera<KvCameraParam_Fov>, coneAngle},
    {KvNodeType_Camera, KvCameraParam_AspectRatio, camera<KvCameraParam_AspectRatio>, positive},
    {KvNodeType_Camera, KvCameraParam_NearPlane, camera<KvCameraParam_NearPlane>, positive},
    {KvNodeType_Camera, KvCameraParam_FarPlane, camera<KvCameraParam_FarPlane>, positive},
};

const OptionParam *findOption(int id) {
    for (const OptionParam &p : kOptions)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Both type and id have to match, as parameter ids are looked up per node type and may repeat
// between types.
const NodeParam *findNodeParam(KvNodeType type, int id) {
    for (const NodeParam &p : kNodeParams)
        if (p.type == type && p.id == id)
            return &p;
    return nullptr;
}

}  // namespace

// The common entry check of the node calls. It sets lastError_ itself, so callers can return at
// once when they get null.
Node *Engine::node(KvNode handle) const {
    if (!running_) {
        lastError_ = EngineError::NotStarted;
        return nullptr;
    }
    Node *n = scene_.get(handle);
    if (!n)
        lastError_ = EngineError::BadHandle;
    return n;
}

// A bad handle keeps the error set by the plain lookup; only a live node of another type is
// reported as WrongNodeType.
Node *Engine::node(KvNode handle, KvNodeType type) const {
    Node *n = node(handle);
    if (n && n->type != type) {
        lastError_ = EngineError::WrongNodeType;
        return nullptr;
    }
    return n;
}

// Gives 0 for a bad handle, a wrong type or an unknown parameter. The last of these leaves
// lastError_ as it was, and 0 can also be a stored value.
float Engine::nodeParam(KvNode handle, KvNodeType type, int param) const {
    Node *n = node(handle, type);
    const NodeParam *p = n ? findNodeParam(type, param) : nullptr;
    return p ? p->value(*n) : 0;
}

// The value is tested before it is stored, so a refused call leaves the node unchanged. The node
// is returned, not a bool, so that setCameraParam can go on working with it.
Node *Engine::setNodeParam(KvNode handle, KvNodeType type, int param, float value) {
    Node *n = node(handle, type);
    if (!n)
        return nullptr;
    const NodeParam *p = findNodeParam(type, param);
    if (!p || !p->accepts(value))
        return fail(EngineError::BadParameter), nullptr;
    p->value(*n) = value;
    return n;
}

bool Engine::init(const char *pipelineFile) {
    if (!pipelineFile)
        return fail(EngineError::NullArgument);
    // A null name, an unreadable file or an empty one fails before initFromMemory is reached, so
    // an engine that is already running goes on unharmed.
    std::vector<char> bytes;
    if (formats::readFileBounded(pipelineFile, kMaxPipelineBytes, bytes) !=
            formats::ReadStatus::Ok ||
        bytes.empty())
        return fail(EngineError::PipelineUnreadable);
    return initFromMemory(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

bool Engine::initFromMemory(const uint8_t *data, size_t size) {
    // The old state goes first, backend included. If parsing or creating the backend fails after
    // this, the engine is left stopped.
    release();
    std::optional<formats::PipelineDesc> pipeline = formats::parsePipeline(data, size);
    if (!pipeline)
        return fail(EngineError::PipelineMalformed);
    // The preset error is what the caller sees when there is no factory; a factory may overwrite
    // it with its own reason.
    EngineError error = EngineError::NoGlContext;
    std::unique_ptr<RenderBackend> backend = factory_ ? factory_(&error) : nullptr;
    if (!backend)
        return fail(error);
    backend_ = std::move(backend);
    pipeline_ = std::move(*pipeline);
    // Options return to their defaults, so values set before init are lost and have to be set
    // again afterwards.
    options_ = EngineOptions{};
    resources_ = ResourceRegistry{};
    scene_.reset();
    activeCamera_ = KvDefaultCameraNode;
    overlays_.clear();
    skins_.clear();
    // Set last, when the backend, the pipeline and the scene are all in place, because the other
    // calls take this flag as proof of them.
    running_ = true;
    lastError_ = EngineError::None;
    return true;
}

void Engine::release() {
    // May be called on an engine that was never started or is already released; the backend is
    // then null and there is nothing to shut down.
    if (backend_) {
        backend_->shutdown();
        backend_.reset();
    }
    running_ = false;
    resources_.clear();
    scene_ = SceneGraph{};
    overlays_.clear();
    skins_.clear();
}

void Engine::resize(int x, int y, int width, int height) {
    if (!running_ || width < 0 || height < 0)
        return;
    // Kept for buildFrame, which copies it into each frame, besides being passed on to the
    // backend. A width or height of 0 is accepted.
    viewport_[0] = x, viewport_[1] = y, viewport_[2] = width, viewport_[3] = height;
    backend_->resize(x, y, width, height);
}

// Empties the scene and the resources but keeps the backend, the pipeline and the options, so the
// engine goes on running.
void Engine::clear() {
    if (!running_)
        return;
    scene_.clear();
    // The handles have to be passed to the backend before the registry is cleared, as the registry
    // is what lists them.
    for (KvResource res : resources_.handles())
        forgetResource(res);
    resources_.clear();
    overlays_.clear();
    skins_.clear();
    // The chosen camera may have gone with the scene, so its handle must not be kept.
    activeCamera_ = KvDefaultCameraNode;
}

bool Engine::setActiveCamera(KvNode camera) {
    if (!node(camera, KvNodeType_Camera))
        return false;
    activeCamera_ = camera;
    return true;
}

// Options ------------------------------------------------------------------

float Engine::getOption(int id) const {
    // Options can be read and set without a running engine. An unknown id reads as 0.
    const OptionParam *p = findOption(id);
    return p ? options_.*p->value : 0;
}

bool Engine::setOption(int id, float value) {
    const OptionParam *p = findOption(id);
    if (!p || !p->accepts(value))
        return fail(EngineError::BadParameter);
    options_.*p->value = value;
    return true;
}

// Overlays -----------------------------------------------------------------

void Engine::showOverlay(const float corners[16], uint32_t layer, KvResource material) {
    if (!running_ || overlays_.size() >= kMaxPendingOverlays)
        return;
    // One infinite or NaN corner value drops the whole quad, without an error.
    for (int i = 0; i < 16; ++i)
        if (!finite(corners[i]))
            return;
    OverlayQuad quad;
    std::memcpy(quad.corners, corners, sizeof quad.corners);
    quad.layer = layer;
    // The handle is stored unchecked, so it may name a resource that is missing or not yet loaded
    // when the frame is drawn.
    quad.material = material;
    overlays_.push_back(quad);
}

// Resources ----------------------------------------------------------------

int Engine::getResourceType(KvResource res) const {
    const Resource *r = running_ ? resources_.get(res) : nullptr;
    return r ? r->type : -1;
}

// The pointer goes into the resource's own string and must not be used after the resource is
// removed.
const char *Engine::getResourceName(KvResource res) const {
    const Resource *r = running_ ? resources_.get(res) : nullptr;
    return r ? r->name.c_str() : nullptr;
}

KvResource Engine::addResource(int type, const char *name, uint32_t flags) {
    if (!running_)
        return fail(EngineError::NotStarted), 0;
    // Collected in a local so that lastError_ changes only when no handle came back.
    EngineError error = EngineError::None;
    KvResource res = resources_.add(type, name, flags, &error);
    if (!res)
        lastError_ = error;
    return res;
}

// Tells the backend to drop what it keeps for the handle. It is called before a resource is
// removed and after its contents change, so that the backend does not go on drawing old data.
void Engine::forgetResource(KvResource res) {
    if (backend_)
        backend_->forget(res);
}

bool Engine::removeResource(KvResource res) {
    if (!running_ || !resources_.get(res))
        return fail(EngineError::BadHandle);
    // Nodes that still hold the handle are not changed. addMesh looks resources up for every frame
    // and leaves out a mesh whose material or geometry is gone.
    forgetResource(res);
    return resources_.remove(res);
}

bool Engine::loadResource(KvResource res, const char *data, uint32_t size) {
    if (!running_)
        return fail(EngineError::NotStarted);
    EngineError error = EngineError::None;
    if (!resources_.load(res, reinterpret_cast<const uint8_t *>(data), size, &error))
        return fail(error);
    // Only after a successful load, when there is new content to replace what the backend may
    // hold.
    forgetResource(res);
    return true;
}

const void *Engine::getResourceData(KvResource res, int element) const {
    const Resource *r = running_ ? resources_.get(res) : nullptr;
    // The name is what loading needs to find the file, so it is there before loading.
    if (r && element == KvResourceData_Name)
        return r->name.c_str();
    // Everything below exists only once loading has succeeded. The pointers lead into the resource
    // itself and end with it, or with a reload of its data.
    if (!r || r->state != LoadState::Loaded)
        return nullptr;
    switch (element) {
    case KvResourceData_TexturePixels: return r->image ? r->image->rgba.data() : nullptr;
    case KvResourceData_TextureWidth: return r->image ? &r->image->width : nullptr;
    case KvResourceData_TextureHeight: return r->image ? &r->image->height : nullptr;
    case KvResourceData_ShaderContexts: return r->shader ? r->shaderContextList.c_str() : nullptr;
    // An empty vector may return any pointer from data(), so the empty case is turned into null
    // explicitly.
    case KvResourceData_FileBytes: return r->fileBytes.empty() ? nullptr : r->fileBytes.data();
    default: return nullptr;
    }
}

bool Engine::updateResourceData(KvResource res, int element, const void *data, uint32_t size) {
    // Pixels are the one element that can be replaced; the others are read only.
    if (!running_ || element != KvResourceData_TexturePixels)
        return fail(EngineError::BadParameter);
    if (!resources_.updateTexturePixels(res, data, size))
        return fail(EngineError::BadParameter);
    // The pixels changed under the same handle, so the backend has to be told or it would keep the
    // earlier ones.
    forgetResource(res);
    return true;
}

KvResource Engine::queryUnloadedResource() const {
    return running_ ? resources_.firstUntried() : 0;
}

const char *Engine::getResourcePath(int type) const {
    // The type is an index into the folders, so it has to be checked against the count before it
    // is used.
    if (!running_ || type < 0 || type >= kResourceTypeCount)
        return "";
    return resources_.folder(type).c_str();
}

void Engine::setResourcePath(int type, const char *path) {
    if (!running_ || !path || type < 0 || type >= kResourceTypeCount)
        return;
    resources_.setFolder(type, path);
}

// Drops loaded scenes, geometries and animations that no node names. Materials and other types
// stay, and so do resources that are not loaded yet, since the caller may still be about to load
// them.
void Engine::releaseUnusedResources() {
    if (!running_)
        return;
    std::set<KvResource> used;
    scene_.forEach([&](KvNode, const Node &n) {
        // Nodes without a resource add 0 to the set, which does no harm.
        used.insert(n.geometry);
        used.insert(n.material);
        for (const auto &stage : n.stages)
            used.insert(stage.animation);
    });
    for (KvResource res : resources_.handles()) {
        const Resource *r = resources_.get(res);
        // No node keeps a handle to the scene it was made from, so a loaded scene is always
        // collected here. Nodes made by addNodes live on, but adding the scene again needs it
        // loaded again.
        bool collectable = r->type == KvResourceType_SceneGraph ||
                           r->type == KvResourceType_Geometry ||
                           r->type == KvResourceType_Animation;
        if (collectable && r->state == LoadState::Loaded && !used.count(res)) {
            forgetResource(res);
            resources_.remove(res);
        }
    }
}

// Nodes --------------------------------------------------------------------

int Engine::getNodeType(KvNode handle) const {
    const Node *n = node(handle);
    return n ? n->type : KvNodeType_Undefined;
}

const char *Engine::getNodeName(KvNode handle) const {
    const Node *n = node(handle);
    return n ? n->name.c_str() : "";
}

KvNode Engine::getNodeChild(KvNode handle, const char *name, uint32_t index, bool recursive) const {
    if (!node(handle))
        return 0;
    return scene_.child(handle, name, index, recursive);
}

// Builds nodes from a loaded scene description under the parent and returns the handle of the
// first one. A description may hold several roots; each of them is hung directly under the parent.
KvNode Engine::addNodes(KvNode parent, KvResource sceneRes) {
    if (!node(parent))
        return 0;
    const Resource *r = resources_.get(sceneRes);
    if (!r || r->state != LoadState::Loaded || !r->scene || r->scene->nodes.empty())
        return fail(EngineError::ResourceNotLoaded), 0;
    const formats::SceneDesc &desc = *r->scene;
    // Maps the index of a described node to its handle. 0 marks a node that was not made.
    std::vector<KvNode> made(desc.nodes.size(), 0);
    for (size_t i = 0; i < desc.nodes.size(); ++i) {
        const formats::SceneNodeDesc &d = desc.nodes[i];
        KvNode under = parent;
        if (d.parent >= 0) {
            // A parent must come before its children, as its handle is needed here. With nodes 2
            // and 3 naming each other, node 2 is skipped because 3 >= 2, and node 3 then finds 0
            // in made[2] and is skipped too. This also rules out cycles.
            if (static_cast<size_t>(d.parent) >= i) {
                made[i] = 0;
                continue;
            }
            under = made[static_cast<size_t>(d.parent)];
        }
        KvNodeType type = KvNodeType_Group;
        switch (d.kind) {
        case formats::SceneNodeKind::Group: type = KvNodeType_Group; break;
        case formats::SceneNodeKind::Model: type = KvNodeType_Model; break;
        case formats::SceneNodeKind::Mesh: type = KvNodeType_Mesh; break;
        case formats::SceneNodeKind::Joint: type = KvNodeType_Joint; break;
        }
        KvNode h = under ? scene_.add(under, type, d.name.c_str()) : 0;
        made[i] = h;
        Node *n = scene_.get(h);
        if (!n)
            continue;
        scene_.setTransform(*n, d.transform);
        // Joints are posed from bindPose, so it has to be set along with the transform or the next
        // pose update would lose the described placement.
        n->bindPose = d.transform;
        // Geometry and materials are named in the description and looked up in the registry. They
        // need not be loaded at this point, because addMesh tests that for every frame.
        n->geometry =
            type == KvNodeType_Model ? resources_.find(KvResourceType_Geometry, d.geometry) : 0;
        if (type == KvNodeType_Mesh) {
            n->material = resources_.find(KvResourceType_Material, d.material);
            n->batchStart = d.batchStart, n->batchCount = d.batchCount;
            n->vertRStart = d.vertRStart, n->vertREnd = d.vertREnd;
        }
        n->jointIndex = d.jointIndex;
        if (type == KvNodeType_Group)
            n->minDist = d.minDist, n->maxDist = d.maxDist;
    }
    // One update after the loop is enough, and makes the absolute matrices of the new nodes
    // current for the caller.
    scene_.updateWorld();
    return made[0];
}

bool Engine::removeNode(KvNode handle) {
    if (!node(handle))
        return false;
    if (!scene_.remove(handle))
        return fail(EngineError::ProtectedNode);
    // Only the skin of the node itself is dropped here. Those of models further down the removed
    // subtree go at the start of the next buildFrame.
    skins_.erase(handle);
    // The active camera may have been anywhere in the removed subtree, so it is looked up and not
    // compared with the handle.
    if (activeCamera_ != KvDefaultCameraNode && !scene_.get(activeCamera_))
        activeCamera_ = KvDefaultCameraNode;
    return true;
}

bool Engine::setNodeActivation(KvNode handle, bool active) {
    Node *n = node(handle);
    if (!n)
        return false;
    // An inactive node hides its whole subtree from drawing, lights included. Joints are posed
    // regardless of the flag, so a model is up to date when it is shown again.
    n->active = active;
    return true;
}

// Values come in the order translation, rotation, scale, and null entries of out are skipped. They
// are those last set on the node; animation writes only the relative matrix and does not show
// here.
bool Engine::getNodeTransform(KvNode handle, float *out[9]) const {
    const Node *n = node(handle);
    if (!n)
        return false;
    const float values[9] = {n->transform.t[0], n->transform.t[1], n->transform.t[2],
                             n->transform.r[0], n->transform.r[1], n->transform.r[2],
                             n->transform.s[0], n->transform.s[1], n->transform.s[2]};
    for (int i = 0; i < 9; ++i)
        if (out[i])
            *out[i] = values[i];
    return true;
}

bool Engine::setNodeTransform(KvNode handle, const float v[9]) {
    Node *n = node(handle);
    if (!n)
        return false;
    // All nine values are checked before anything is changed, so a refused call leaves the old
    // transform whole.
    for (int i = 0; i < 9; ++i)
        if (!finite(v[i]))
            return fail(EngineError::BadParameter);
    formats::Transform t;
    for (int i = 0; i < 3; ++i) {
        t.t[i] = v[i];
        t.r[i] = v[3 + i];
        t.s[i] = v[6 + i];
    }
    scene_.setTransform(*n, t);
    // A joint set by hand keeps the new pose when no animation plays.
    n->bindPose = t;
    return true;
}

bool Engine::getNodeTransformMatrices(KvNode handle, const float **relMat, const float **absMat) {
    Node *n = node(handle);
    if (!n)
        return false;
    // Brings poses and world matrices up to date first, so the caller sees earlier changes without
    // having to render. The returned pointers lead into the node: what they show changes with
    // later updates, and they end when the node is removed.
    updatePoses();
    if (relMat)
        *relMat = glm::value_ptr(n->relative);
    if (absMat)
        *absMat = glm::value_ptr(n->absolute);
    return true;
}

bool Engine::setNodeTransformMatrix(KvNode handle, const float *m) {
    Node *n = node(handle);
    if (!n)
        return false;
    if (!m)
        return fail(EngineError::NullArgument);
    for (int i = 0; i < 16; ++i)
        if (!finite(m[i]))
            return fail(EngineError::BadParameter);
    // The 16 floats are column by column, as glm stores them, with the translation in elements 12
    // to 14.
    scene_.setMatrix(*n, glm::make_mat4(m));
    // Has to follow setMatrix, which sets the transform read here. A joint's relative matrix is
    // rebuilt from this pose at the next update.
    n->bindPose = n->transform;
    return true;
}

KvNode Engine::addGroupNode(KvNode parent, const char *name) {
    if (!node(parent))
        return 0;
    if (!name)
        return fail(EngineError::NullArgument), 0;
    return scene_.add(parent, KvNodeType_Group, name);
}

float Engine::getGroupParam(KvNode handle, int param) const {
    return nodeParam(handle, KvNodeType_Group, param);
}

bool Engine::setGroupParam(KvNode handle, int param, float value) {
    return setNodeParam(handle, KvNodeType_Group, param, value) != nullptr;
}

KvNode Engine::addModelNode(KvNode parent, const char *name, KvResource geometry) {
    if (!node(parent))
        return 0;
    if (!name)
        return fail(EngineError::NullArgument), 0;
    const Resource *r = resources_.get(geometry);
    // The geometry has to exist but need not be loaded; its meshes are left out of the frame until
    // it is.
    if (!r || r->type != KvResourceType_Geometry)
        return fail(EngineError::BadHandle), 0;
    KvNode h = scene_.add(parent, KvNodeType_Model, name);
    if (Node *n = scene_.get(h))
        n->geometry = geometry;
    return h;
}

bool Engine::setupModelAnimStage(KvNode model, uint32_t stage, KvResource anim,
                                 const char *startNode, bool additive) {
    Node *n = node(model, KvNodeType_Model);
    if (!n)
        return false;
    if (stage >= kAnimStageCount)
        return fail(EngineError::BadParameter);
    // Animation 0 empties the stage: the type check is skipped and the weight below becomes 0.
    if (anim != 0) {
        const Resource *r = resources_.get(anim);
        if (!r || r->type != KvResourceType_Animation)
            return fail(EngineError::BadHandle);
    }
    AnimStage &s = n->stages[stage];
    s.animation = anim;
    // An empty start node applies the stage to all joints of the model.
    s.startNode = startNode ? startNode : "";
    s.additive = additive;
    // A newly set stage starts at time 0 with full weight, whatever setModelAnimParams had set for
    // the one before.
    s.time = 0;
    s.weight = anim ? 1.0f : 0.0f;
    return true;
}

bool Engine::setModelAnimParams(KvNode model, uint32_t stage, float time, float weight) {
    Node *n = node(model, KvNodeType_Model);
    if (!n)
        return false;
    // A NaN would pass through clamp unchanged, so it has to be refused before. Time is stored as
    // given, negative values included.
    if (stage >= kAnimStageCount || !finite(time) || !finite(weight))
        return fail(EngineError::BadParameter);
    n->stages[stage].time = time;
    n->stages[stage].weight = std::clamp(weight, 0.0f, 1.0f);
    return true;
}

bool Engine::setModelMorpher(KvNode model, const char *target, float weight) {
    // The geometry format has no morph targets, so no name can match one.
    if (!node(model, KvNodeType_Model))
        return false;
    (void)target;
    (void)weight;
    return fail(EngineError::BadParameter);
}

KvNode Engine::addMeshNode(KvNode parent, const char *name, KvResource material,
                           uint32_t batchStart, uint32_t batchCount, uint32_t vertRStart,
                           uint32_t vertREnd) {
    if (!node(parent))
        return 0;
    if (!name)
        return fail(EngineError::NullArgument), 0;
    // A mesh has no geometry of its own and draws from that of its model, so it cannot stand
    // outside one.
    if (!scene_.owningModel(parent))
        return fail(EngineError::WrongNodeType), 0;
    const Resource *r = resources_.get(material);
    if (!r || r->type != KvResourceType_Material)
        return fail(EngineError::BadHandle), 0;
    // vertREnd is the last vertex and belongs to the range, so equal values mean one vertex. The
    // ranges cannot be held against the geometry yet, as it may not be loaded; getMeshData and
    // addMesh do that later.
    if (vertREnd < vertRStart)
        return fail(EngineError::BadParameter), 0;
    KvNode h = scene_.add(parent, KvNodeType_Mesh, name);
    if (Node *n = scene_.get(h)) {
        n->material = material;
        n->batchStart = batchStart, n->batchCount = batchCount;
        n->vertRStart = vertRStart, n->vertREnd = vertREnd;
    }
    return h;
}

float Engine::getMeshParam(KvNode handle, int param) const {
    return nodeParam(handle, KvNodeType_Mesh, param);
}

bool Engine::setMeshParam(KvNode handle, int param, float value) {
    return setNodeParam(handle, KvNodeType_Mesh, param, value) != nullptr;
}

// Hands out the mesh's part of the geometry as a small mesh of its own. The copies are kept in the
// node, so the pointers last until the next call for the same mesh or its removal, and do not
// depend on the geometry staying loaded.
bool Engine::getMeshData(KvNode handle, const float **positions, uint32_t *vertexCount,
                         const uint32_t **indices, uint32_t *indexCount) {
    Node *n = node(handle, KvNodeType_Mesh);
    if (!n)
        return false;
    const Node *model = scene_.get(scene_.owningModel(handle));
    const Resource *r = model ? resources_.get(model->geometry) : nullptr;
    if (!r || r->state != LoadState::Loaded || !r->geometry)
        return fail(EngineError::ResourceNotLoaded);
    const formats::GeometryData &g = *r->geometry;
    // Added in 64 bits, because two large 32-bit values could wrap to a small sum and pass the
    // check.
    uint64_t batchEnd = uint64_t(n->batchStart) + n->batchCount;
    if (n->vertREnd >= g.vertexCount() || n->vertRStart > n->vertREnd ||
        batchEnd > g.indices.size())
        return fail(EngineError::BadParameter);
    // Three floats per vertex, last vertex included: vertices 100 to 103 copy floats 300 up to but
    // not including 312.
    n->meshPositions.assign(g.positions.begin() + n->vertRStart * 3,
                            g.positions.begin() + (size_t(n->vertREnd) + 1) * 3);
    n->meshIndices.clear();
    for (uint64_t i = n->batchStart; i < batchEnd; ++i) {
        // Indices are moved to the start of the copied range, so with vertRStart 100 index 102
        // becomes 2. One that points outside the range has no copied vertex and fails the call.
        // The outputs are written only after this loop, so they stay untouched on failure.
        uint32_t index = g.indices[i];
        if (index < n->vertRStart || index > n->vertREnd)
            return fail(EngineError::BadParameter);
        n->meshIndices.push_back(index - n->vertRStart);
    }
    if (positions)
        *positions = n->meshPositions.data();
    if (vertexCount)
        *vertexCount = n->vertREnd - n->vertRStart + 1;
    if (indices)
        *indices = n->meshIndices.data();
    if (indexCount)
        *indexCount = static_cast<uint32_t>(n->meshIndices.size());
    return true;
}

bool Engine::setMeshUniform(KvNode handle, const char *name, const float value[4]) {
    Node *n = node(handle, KvNodeType_Mesh);
    if (!n)
        return false;
    if (!name || !*name)
        return fail(EngineError::NullArgument);
    // A known name is overwritten in place, so names stay unique and the limit below applies to
    // new ones only.
    for (auto &u : n->uniforms)
        if (u.name == name) {
            std::memcpy(u.value, value, sizeof u.value);
            return true;
        }
    // Caps the list at 64 names per mesh, which also bounds this linear search.
    if (n->uniforms.size() >= 64)
        return fail(EngineError::BadParameter);
    MeshUniform u;
    u.name = name;
    std::memcpy(u.value, value, sizeof u.value);
    n->uniforms.push_back(std::move(u));
    return true;
}

KvNode Engine::addJointNode(KvNode parent, const char *name, uint32_t jointIndex) {
    if (!node(parent))
        return 0;
    if (!name)
        return fail(EngineError::NullArgument), 0;
    // Joints are gathered and skinned from their model downwards, so one outside a model would
    // have no effect.
    if (!scene_.owningModel(parent))
        return fail(EngineError::WrongNodeType), 0;
    KvNode h = scene_.add(parent, KvNodeType_Joint, name);
    // Not checked against the geometry, which may load later; skinning passes over an index that
    // does not fit.
    if (Node *n = scene_.get(h))
        n->jointIndex = jointIndex;
    return h;
}

KvNode Engine::addLightNode(KvNode parent, const char *name, KvResource material,
                            const char *lightingContext, const char *shadowContext) {
    if (!node(parent))
        return 0;
    if (!name || !lightingContext || !shadowContext)
        return fail(EngineError::NullArgument), 0;
    // A light may go without a material, so 0 is accepted; any other handle must name one.
    if (material != 0) {
        const Resource *r = resources_.get(material);
        if (!r || r->type != KvResourceType_Material)
            return fail(EngineError::BadHandle), 0;
    }
    KvNode h = scene_.add(parent, KvNodeType_Light, name);
    if (Node *n = scene_.get(h)) {
        n->material = material;
        n->lightingContext = lightingContext;
        n->shadowContext = shadowContext;
    }
    return h;
}

float Engine::getLightParam(KvNode handle, int param) const {
    return nodeParam(handle, KvNodeType_Light, param);
}

bool Engine::setLightParam(KvNode handle, int param, float value) {
    return setNodeParam(handle, KvNodeType_Light, param, value) != nullptr;
}

KvNode Engine::addCameraNode(KvNode parent, const char *name) {
    if (!node(parent))
        return 0;
    if (!name)
        return fail(EngineError::NullArgument), 0;
    return scene_.add(parent, KvNodeType_Camera, name);
}

float Engine::getCameraParam(KvNode handle, int param) const {
    return nodeParam(handle, KvNodeType_Camera, param);
}

bool Engine::setCameraParam(KvNode handle, int param, float value) {
    Node *n = setNodeParam(handle, KvNodeType_Camera, param, value);
    if (!n)
        return false;
    // Setting a parameter goes back to the perspective it describes.
    n->explicitPlanes = false;
    return true;
}

// Replaces the perspective parameters by six explicit planes until a camera parameter is set
// again.
bool Engine::overwriteCameraPlanes(KvNode handle, float left, float right, float bottom, float top,
                                   float nearPlane, float farPlane) {
    Node *n = node(handle, KvNodeType_Camera);
    if (!n)
        return false;
    const float p[6] = {left, right, bottom, top, nearPlane, farPlane};
    for (float v : p)
        if (!finite(v))
            return fail(EngineError::BadParameter);
    // Equal edges would make the projection divide by zero, as would near and far planes that
    // meet. Left may be greater than right, which mirrors the picture.
    if (left == right || bottom == top || !(nearPlane > 0) || !(farPlane > nearPlane))
        return fail(EngineError::BadParameter);
    std::memcpy(n->planes, p, sizeof p);
    n->explicitPlanes = true;
    return true;
}

// Frame --------------------------------------------------------------------

void Engine::updatePoses() {
    // Posing writes the relative matrices of the joints and the world update carries them into the
    // absolute ones. In the other order the absolute matrices would lag one update behind.
    animateModels(scene_, resources_, options_.fastAnimation != 0);
    scene_.updateWorld();
}

namespace {

// Gathers the lights and draw items of one frame. It holds references and is meant to live no
// longer than the buildFrame call that made it.
struct FrameBuilder {
    const SceneGraph &scene;
    const ResourceRegistry &resources;
    std::unordered_map<KvNode, std::vector<glm::mat4>> &skins;
    glm::vec3 cameraPosition;
    FrameData &frame;

    // Depth first, children in order: the draw order of items and lights.
    void visitAll(std::set<KvNode> &skinned) {
        const Node *root = scene.get(KvRootNode);
        if (!root || !root->active)
            return;
        KvNode noModel = 0;
        // The walk starts with no model; visit sets the handle when it enters one.
        scene.walk(*root, noModel, [&](KvNode handle, const Node &n, KvNode &modelHandle) {
            return visit(handle, &n, modelHandle, skinned) ? SceneGraph::Walk::Into
                                                           : SceneGraph::Walk::Over;
        });
    }

    // Takes what the node draws; modelHandle is the model it belongs to, for
    // itself and its subtree. False leaves the subtree out.
    bool visit(KvNode handle, const Node *n, KvNode &modelHandle, std::set<KvNode> &skinned) {
        if (!n->active)
            return false;
        if (n->type == KvNodeType_Group) {
            // Distance from the camera to the group's origin. The band includes its near edge and
            // excludes its far one, so of two groups at the same place with bands 0 to 50 and 50
            // to 100 exactly one is drawn at distance 50.
            float d = glm::length(glm::vec3(n->absolute[3]) - cameraPosition);
            if (d < n->minDist || d >= n->maxDist)
                return false;
        }
        // A model inside a model takes over here, so meshes below it use the inner model's
        // geometry.
        if (n->type == KvNodeType_Model)
            modelHandle = handle;
        if (n->type == KvNodeType_Light) {
            LightItem light;
            light.node = handle;
            light.frame = lightFrame(*n);
            light.radius = n->lightParams[KvLightParam_Radius];
            light.fov = n->lightParams[KvLightParam_Fov];
            // Relies on the ids of the three colour parameters following one another in the order
            // red, green, blue.
            for (int i = 0; i < 3; ++i)
                light.color[i] = n->lightParams[KvLightParam_ColorR + i];
            light.castsShadow = n->lightParams[KvLightParam_ShadowMapCount] >= 1;
            light.shadowBias = n->lightParams[KvLightParam_ShadowMapBias];
            light.materialHandle = n->material;
            const Resource *m = resources.get(n->material);
            // A light whose material is missing or not loaded is still added, with a null material
            // and its handle kept beside it.
            light.material = m && m->state == LoadState::Loaded && m->material ? m : nullptr;
            light.lightingContext = n->lightingContext;
            light.shadowContext = n->shadowContext;
            frame.lights.push_back(std::move(light));
        }
        if (n->type == KvNodeType_Mesh && modelHandle)
            addMesh(*n, modelHandle, skinned);
        return true;
    }

    void addMesh(const Node &mesh, KvNode modelHandle, std::set<KvNode> &skinned) {
        const Node *model = scene.get(modelHandle);
        const Resource *g = resources.get(model->geometry);
        const Resource *m = resources.get(mesh.material);
        if (!g || g->state != LoadState::Loaded || !g->geometry)
            return;
        if (!m || m->state != LoadState::Loaded || !m->material)
            return;
        const formats::GeometryData &geometry = *g->geometry;
        // The sum is formed in 64 bits so that it cannot wrap, and the mesh is left out if it
        // reaches past the indices. The geometry may have been loaded or replaced after the mesh
        // was made, so this has to be tested every frame.
        uint64_t end = uint64_t(mesh.batchStart) + mesh.batchCount;
        if (mesh.batchCount == 0 || end > geometry.indices.size())
            return;
        DrawItem item;
        item.geometryHandle = model->geometry;
        item.geometry = g;
        item.materialHandle = mesh.material;
        item.material = m;
        item.batchStart = mesh.batchStart;
        // Whole triangles only: a count of 10 draws 9 indices.
        item.batchCount = mesh.batchCount - mesh.batchCount % 3;
        item.world = mesh.absolute;
        // A pointer into the node, not a copy, so the node must outlive the frame.
        item.uniforms = &mesh.uniforms;
        if (geometry.skinned()) {
            // A new pose each frame: recompute once per model.
            if (skinned.insert(modelHandle).second) {
                // The vector stays in the map from frame to frame and its memory is reused. Adding
                // other models to an unordered_map does not move its elements, so the pointers in
                // earlier items stay valid.
                auto &matrices = skins[modelHandle];
                skinningMatrices(scene, *model, geometry, matrices);
            }
            item.joints = &skins[modelHandle];
        }
        // The longest column of the world matrix is the largest scale along an axis, so the sphere
        // still encloses a mesh scaled unevenly. Scales of 1, 2 and 1 with a radius of 3 give 6,
        // or 9 with a skin.
        float scale = 0;
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, glm::length(glm::vec3(item.world[c])));
        item.center = glm::vec3(item.world * glm::vec4(g->bounds.center[0], g->bounds.center[1],
                                                       g->bounds.center[2], 1.0f));
        // A posed skin reaches past its bind-pose bounds.
        item.radius = g->bounds.radius * scale * (item.joints ? 1.5f : 1.0f);
        frame.items.push_back(item);
    }
};

}  // namespace

// The options and the viewport are filled in before the running check, so a stopped engine gives a
// frame without lights, items or overlays.
FrameData Engine::buildFrame() {
    FrameData frame;
    frame.pipeline = &pipeline_;
    frame.resources = &resources_;
    std::copy(viewport_, viewport_ + 4, frame.viewport);
    frame.options.shadowMapSize = static_cast<int>(options_.shadowMapSize);
    frame.options.maxAnisotropy = options_.maxAnisotropy;
    frame.options.loadTextures = options_.loadTextures != 0;
    frame.options.wireframe = options_.wireframe != 0;
    frame.options.debugView = options_.debugView != 0;
    if (!running_)
        return frame;
    // Must come before the camera and the nodes are read, since the view, the distance bands and
    // the items all use absolute matrices.
    updatePoses();
    const Node *camera = scene_.get(activeCamera_, KvNodeType_Camera);
    // The default camera stands in when the chosen one cannot be found.
    if (!camera)
        camera = scene_.get(KvDefaultCameraNode);
    frame.view = viewMatrix(*camera);
    frame.projection = cameraProjection(*camera);
    frame.cameraPosition = glm::vec3(camera->absolute[3]);

    // Drop the skins of models that are gone.
    for (auto it = skins_.begin(); it != skins_.end();)
        it = scene_.get(it->first, KvNodeType_Model) ? std::next(it) : skins_.erase(it);
    std::set<KvNode> skinned;
    // Takes a copy of the camera position, which must therefore be set by now; the distance bands
    // of groups depend on it.
    FrameBuilder builder{scene_, resources_, skins_, frame.cameraPosition, frame};
    builder.visitAll(skinned);

    frame.overlays = overlays_;
    // Lower layers come first, and the stable sort keeps the order of the calls within a layer:
    // layers 2, 0, 2 become 0, 2, 2 with the two equal ones in the order they were shown.
    std::stable_sort(frame.overlays.begin(), frame.overlays.end(),
                     [](const OverlayQuad &a, const OverlayQuad &b) { return a.layer < b.layer; });
    return frame;
}

void Engine::render() {
    if (running_) {
        FrameData frame = buildFrame();
        backend_->render(frame);
        EngineError error = backend_->takeError();
        // A frame without an error leaves lastError_ alone, so an earlier failure can still be
        // read after rendering.
        if (error != EngineError::None)
            lastError_ = error;
    }
    // Overlays last for one frame, so a caller has to show them again before each render.
    overlays_.clear();
}

}  // namespace kv
