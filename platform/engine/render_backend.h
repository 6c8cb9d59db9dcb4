// What the engine hands a renderer each frame, and the renderer interface: the
// OpenGL renderer draws it, the recording one keeps it for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "camera.h"
#include "resources.h"
#include "scene_graph.h"

namespace kv {

struct OverlayQuad {
    float corners[16];  // x, y, u, v of four corners in the order given
    uint32_t layer = 0;
    KvResource material = 0;
};

// One mesh to draw: a batch of a geometry with a material.
struct DrawItem {
    KvResource geometryHandle = 0;
    const Resource *geometry = nullptr;
    KvResource materialHandle = 0;
    const Resource *material = nullptr;
    uint32_t batchStart = 0, batchCount = 0;
    glm::mat4 world{1.0f};
    const std::vector<glm::mat4> *joints = nullptr;  // skinned geometry only
    const std::vector<MeshUniform> *uniforms = nullptr;
    glm::vec3 center{0.0f};  // world bounding sphere
    float radius = 0;
};

struct LightItem {
    KvNode node = 0;
    LightFrame frame;
    float radius = 10, fov = 90, color[3]{1, 1, 1};
    bool castsShadow = false;
    float shadowBias = 0.005f;
    KvResource materialHandle = 0;
    const Resource *material = nullptr;
    std::string lightingContext, shadowContext;
};

struct FrameOptions {
    int shadowMapSize = 1024;
    float maxAnisotropy = 1;
    bool loadTextures = true;
    bool wireframe = false;
    bool debugView = false;
};

struct FrameData {
    const formats::PipelineDesc *pipeline = nullptr;
    const ResourceRegistry *resources = nullptr;
    int viewport[4]{0, 0, 0, 0};
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    std::vector<DrawItem> items;
    std::vector<LightItem> lights;
    std::vector<OverlayQuad> overlays;  // sorted by layer, stable
    FrameOptions options;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void resize(int x, int y, int width, int height) = 0;
    virtual void render(const FrameData &frame) = 0;
    // A resource is gone or changed: drop whatever was made from it.
    virtual void forget(KvResource resource) = 0;
    // Releases every object made; the context may already be gone.
    virtual void shutdown() = 0;
    // The first error since the last call, then None.
    virtual EngineError takeError() { return EngineError::None; }
};

// Keeps a summary of each frame; draws nothing.
class RecordingBackend : public RenderBackend {
public:
    struct Frame {
        int viewport[4];
        size_t itemCount = 0;
        size_t lightCount = 0;
        size_t shadowCasterCount = 0;
        std::vector<OverlayQuad> overlays;
        FrameOptions options;
        glm::mat4 view{1.0f}, projection{1.0f};
        std::vector<std::string> commands;  // pipeline commands in order, by context
    };
    void resize(int x, int y, int width, int height) override {
        viewport_[0] = x, viewport_[1] = y, viewport_[2] = width, viewport_[3] = height;
    }
    void render(const FrameData &frame) override;
    void forget(KvResource resource) override { forgotten.push_back(resource); }
    void shutdown() override { shutDown = true; }

    std::vector<Frame> frames;
    std::vector<KvResource> forgotten;
    bool shutDown = false;

private:
    int viewport_[4]{};
};

}  // namespace kv
