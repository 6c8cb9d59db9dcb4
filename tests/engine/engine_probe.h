// The engine as its tests see it: an Engine that also starts from pipeline
// text, builds a frame without drawing, and shows its last error, scene,
// resources, renderer and pending overlays. The programs never need these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine.h"

namespace kv {

class EngineProbe : public Engine {
public:
    using Engine::Engine;

    bool initFromMemory(const uint8_t *pipeline, size_t size) {
        return Engine::initFromMemory(pipeline, size);
    }
    FrameData buildFrame() { return Engine::buildFrame(); }
    EngineError lastError() const { return lastError_; }
    SceneGraph &scene() { return scene_; }
    ResourceRegistry &resources() { return resources_; }
    RenderBackend *backend() const { return backend_.get(); }
    const std::vector<OverlayQuad> &pendingOverlays() const { return overlays_; }
};

}  // namespace kv
