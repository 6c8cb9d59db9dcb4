// The engine's one state record and the operations behind every export.
// The exports keep one Engine with the OpenGL renderer; tests make their own
// with a recording renderer and look inside through EngineProbe
// (tests/engine/engine_probe.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Korvane.h"
#include "engine_errors.h"
#include "render_backend.h"
#include "resources.h"
#include "scene_graph.h"

namespace kv {

// Every setting is a float because getOption and setOption move one float per integer id, whatever
// the setting means. Switches start at 0 or 1, while shadowMapSize starts at 1024 in the same
// type.
struct EngineOptions {
    float maxAnisotropy = 1;
    float texCompression = 0;
    float loadTextures = 1;
    float fastAnimation = 0;
    float wireframe = 0;
    float shadowMapSize = 1024;
    float debugView = 0;
};

// Holds the renderer, the resources and the scene graph as one unit. The unique_ptr member rules
// out copying and the declared destructor suppresses the implicit move, so an Engine stays where
// it was made and is shared by reference or pointer.
class Engine {
public:
    // Makes the renderer at init; returns null (and says why) when it cannot.
    using BackendFactory = std::function<std::unique_ptr<RenderBackend>(EngineError *)>;

    // Only stores the factory. backend_ stays null and running_ false, so an Engine can be built
    // before there is an OpenGL context.
    explicit Engine(BackendFactory factory) : factory_(std::move(factory)) {}
    // Calls release whether or not init ever ran, so release has to accept an engine that is not
    // running.
    ~Engine() { release(); }

    bool init(const char *pipelineFile);
    void release();
    bool running() const { return running_; }
    void resize(int x, int y, int width, int height);
    void render();
    void clear();
    bool setActiveCamera(KvNode camera);

    float getOption(int id) const;
    bool setOption(int id, float value);

    // corners holds four corners of x, y, u, v in turn, so corner i starts at index 4 * i. As a
    // parameter the array is a plain pointer and the 16 is not checked by the compiler.
    void showOverlay(const float corners[16], uint32_t layer, KvResource material);

    int getResourceType(KvResource res) const;
    // Has no counterpart among the C functions in exports.cpp, so only C++ callers can reach it.
    const char *getResourceName(KvResource res) const;
    KvResource addResource(int type, const char *name, uint32_t flags);
    bool removeResource(KvResource res);
    bool loadResource(KvResource res, const char *data, uint32_t size);
    const void *getResourceData(KvResource res, int element) const;
    bool updateResourceData(KvResource res, int element, const void *data, uint32_t size);
    KvResource queryUnloadedResource() const;
    const char *getResourcePath(int type) const;
    void setResourcePath(int type, const char *path);
    void releaseUnusedResources();

    int getNodeType(KvNode node) const;
    const char *getNodeName(KvNode node) const;
    KvNode getNodeChild(KvNode node, const char *name, uint32_t index, bool recursive) const;
    KvNode addNodes(KvNode parent, KvResource sceneRes);
    bool removeNode(KvNode node);
    bool setNodeActivation(KvNode node, bool active);
    // out is nine separate destinations, not one block of nine floats, because the C export
    // receives a pointer for each component. The order is that of values in setNodeTransform.
    bool getNodeTransform(KvNode node, float *out[9]) const;
    bool setNodeTransform(KvNode node, const float values[9]);
    bool getNodeTransformMatrices(KvNode node, const float **relMat, const float **absMat);
    bool setNodeTransformMatrix(KvNode node, const float *mat4x4);

    KvNode addGroupNode(KvNode parent, const char *name);
    float getGroupParam(KvNode node, int param) const;
    bool setGroupParam(KvNode node, int param, float value);

    KvNode addModelNode(KvNode parent, const char *name, KvResource geometry);
    bool setupModelAnimStage(KvNode model, uint32_t stage, KvResource anim, const char *startNode,
                             bool additive);
    bool setModelAnimParams(KvNode model, uint32_t stage, float time, float weight);
    bool setModelMorpher(KvNode model, const char *target, float weight);

    KvNode addMeshNode(KvNode parent, const char *name, KvResource material, uint32_t batchStart,
                       uint32_t batchCount, uint32_t vertRStart, uint32_t vertREnd);
    float getMeshParam(KvNode node, int param) const;
    bool setMeshParam(KvNode node, int param, float value);
    bool getMeshData(KvNode node, const float **positions, uint32_t *vertexCount,
                     const uint32_t **indices, uint32_t *indexCount);
    bool setMeshUniform(KvNode node, const char *name, const float value[4]);

    KvNode addJointNode(KvNode parent, const char *name, uint32_t jointIndex);

    KvNode addLightNode(KvNode parent, const char *name, KvResource material,
                        const char *lightingContext, const char *shadowContext);
    float getLightParam(KvNode node, int param) const;
    bool setLightParam(KvNode node, int param, float value);

    KvNode addCameraNode(KvNode parent, const char *name);
    float getCameraParam(KvNode node, int param) const;
    bool setCameraParam(KvNode node, int param, float value);
    bool overwriteCameraPlanes(KvNode node, float left, float right, float bottom, float top,
                               float nearPlane, float farPlane);

private:
    // The friend declaration names EngineProbe inside kv, so a class of that name in another
    // namespace gets no access. Renaming private members, initFromMemory or buildFrame can break
    // the tests.
    friend class EngineProbe;

    // Starts from pipeline text instead of a file.
    bool initFromMemory(const uint8_t *pipeline, size_t size);
    // Builds what render hands the renderer.
    FrameData buildFrame();
    // Lets a bool method record and leave in one step, as in return fail(EngineError::BadHandle).
    // A method that returns a pointer, handle or float has to call it and then return its own
    // failure value. It is const so that getters can report too, which is why lastError_ is
    // mutable.
    bool fail(EngineError error) const {
        lastError_ = error;
        return false;
    }
    // A const method that hands out a mutable Node: the compiler will not stop a const caller from
    // changing the scene through the result.
    Node *node(KvNode handle) const;
    Node *node(KvNode handle, KvNodeType type) const;
    // A group, mesh, light or camera parameter; setNodeParam returns the node
    // it wrote to, or null.
    float nodeParam(KvNode handle, KvNodeType type, int param) const;
    // The returned node lets a caller do follow-up work on it without a second lookup, and a null
    // result doubles as the failure sign.
    Node *setNodeParam(KvNode handle, KvNodeType type, int param, float value);
    void updatePoses();
    void forgetResource(KvResource res);

    BackendFactory factory_;
    // Declared before resources_ and scene_. Members are destroyed in reverse order, so the
    // renderer outlives both when an Engine goes away; keep that in mind when moving fields.
    std::unique_ptr<RenderBackend> backend_;
    bool running_ = false;
    formats::PipelineDesc pipeline_;
    EngineOptions options_;
    ResourceRegistry resources_;
    SceneGraph scene_;
    // Starts at the built-in camera, which the ProtectedNode error says cannot be removed.
    KvNode activeCamera_ = KvDefaultCameraNode;
    // Same order as the arguments of resize: x, y, width, height.
    int viewport_[4]{0, 0, 800, 600};
    std::vector<OverlayQuad> overlays_;
    // Skinning matrices of each model, kept between frames to avoid allocating.
    std::unordered_map<KvNode, std::vector<glm::mat4>> skins_;
    // The last error any call hit; the tests read it.
    mutable EngineError lastError_ = EngineError::None;
};

}  // namespace kv
