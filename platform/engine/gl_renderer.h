// The OpenGL 2.0 renderer: GPU copies of geometry and textures, shader
// programs per context, shadow maps, and the passes the pipeline names.
#pragma once

#include <memory>

#include "render_backend.h"

namespace kv {

// Null (with NoGlContext or GlTooOld) when no usable context is current.
std::unique_ptr<RenderBackend> createGlRenderer(EngineError *error);

}  // namespace kv
