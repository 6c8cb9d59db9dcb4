/*
 * Owns the life of the OpenGL backend, from creation through each frame to release.
 * createGlRenderer checks for a context, loads the entry points and starts a GlRenderer; render
 * then walks the pipeline's commands and hands each to its pass. GPU copies stay in maps keyed by
 * resource handle, programs by shader and context, until forget or shutdown drops them. render,
 * resize, forget and shutdown test contextCurrent before touching GL, since object names mean
 * nothing in another context.
 */
#include "gl_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "gl_renderer_impl.h"

namespace kv {

namespace gl {

bool GlRenderer::start() {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // The default minifying filter expects mipmaps; these one-texel textures have none and would
    // be incomplete with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenTextures(1, &noShadowTexture_);
    glBindTexture(GL_TEXTURE_2D, noShadowTexture_);
    // Stands in where there is no shadow map. The comparison passes when the fragment's depth is
    // at most the stored one, and with 1.0, the far end of the range, every clamped depth passes,
    // so everything counts as lit.
    const float farDepth[1] = {1.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 farDepth);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint vp[4] = {0, 0, 0, 0};
    // Until resize is called, frames use the viewport the context already had.
    glGetIntegerv(GL_VIEWPORT, vp);
    std::copy(vp, vp + 4, viewport_);
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::shutdown() {
    // The context may be gone already (the port releases it first); the
    // objects went with it then.
    if (contextCurrent()) {
        for (auto &[h, geo] : geometries_)
            g.glDeleteBuffers(6, geo.buffers);
        for (auto &[h, tex] : textures_)
            glDeleteTextures(1, &tex.id);
        for (auto &[key, p] : programs_)
            if (p.id)
                g.glDeleteProgram(p.id);
        for (auto &[h, s] : shadows_) {
            glDeleteTextures(1, &s.texture);
            if (s.framebuffer && g.glDeleteFramebuffersEXT)
                g.glDeleteFramebuffersEXT(1, &s.framebuffer);
        }
        if (whiteTexture_)
            glDeleteTextures(1, &whiteTexture_);
        if (noShadowTexture_)
            glDeleteTextures(1, &noShadowTexture_);
        if (batchBuffer_)
            g.glDeleteBuffers(1, &batchBuffer_);
    }
    // Reset with or without a context, so a second shutdown finds nothing left to delete.
    batchBuffer_ = 0;
    geometries_.clear();
    textures_.clear();
    programs_.clear();
    shadows_.clear();
    whiteTexture_ = 0;
    noShadowTexture_ = 0;
}

// The rectangle is stored even without a context; render applies it again at the start of each
// frame.
void GlRenderer::resize(int x, int y, int width, int height) {
    viewport_[0] = x, viewport_[1] = y, viewport_[2] = width, viewport_[3] = height;
    if (contextCurrent())
        glViewport(x, y, width, height);
}

// Drops what was built from a resource, so the next use builds it anew. Without a current context
// the entries are erased but no GL call is made.
void GlRenderer::forget(KvResource resource) {
    if (!contextCurrent()) {
        geometries_.erase(resource);
        textures_.erase(resource);
        return;
    }
    if (auto it = geometries_.find(resource); it != geometries_.end()) {
        g.glDeleteBuffers(6, it->second.buffers);
        geometries_.erase(it);
    }
    if (auto it = textures_.find(resource); it != textures_.end()) {
        glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    // A shader, its code or a material changed: programs are cheap to rebuild.
    for (auto it = programs_.begin(); it != programs_.end();) {
        // Failed programs go whatever the resource was, because the cause may lie in an included
        // piece of code that the key does not name. Programs that stay lose only their cached
        // locations for this material.
        if (it->first.first == resource || it->second.failed) {
            if (it->second.id)
                g.glDeleteProgram(it->second.id);
            it = programs_.erase(it);
        } else {
            std::vector<MaterialLocations> &m = it->second.materials;
            m.erase(
                std::remove_if(m.begin(), m.end(),
                               [&](const MaterialLocations &l) { return l.material == resource; }),
                m.end());
            ++it;
        }
    }
}

void GlRenderer::render(const FrameData &frame) {
    if (!contextCurrent() || !frame.pipeline)
        return;
    // Passes and texture read the frame through this pointer. It is valid only during this call
    // and is cleared at the end, as the caller owns the data.
    frame_ = &frame;
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    cameraFrustum_ = frustumOf(frame.projection * frame.view);
    glm::mat4 skyView = frame.view;
    // Column 3 of a glm matrix holds the translation. A camera at (5, 0, 0) without rotation has
    // (-5, 0, 0, 1) there; overwriting it keeps the rotation alone.
    skyView[3] = glm::vec4(0, 0, 0, 1);
    restoreDefaults();
    batchVertices_.clear();
    batchIndices_.clear();
    posedStart_.assign(frame.items.size(), kNotPosed);
    uploadedVertices_ = SIZE_MAX;
    for (const auto &stage : frame.pipeline->stages) {
        for (const auto &command : stage.commands) {
            using Kind = formats::PipelineCommand::Kind;
            switch (command.kind) {
            case Kind::ClearTarget: clearTarget(command); break;
            case Kind::DrawSky: {
                // Centred on the camera: the sky never comes nearer.
                PassInfo pass;
                pass.viewProjection = frame.projection * skyView;
                drawItems(command.context, pass, PassKind::Sky);
                restoreDefaults();
                break;
            }
            case Kind::DrawGeometry: {
                PassInfo pass;
                pass.viewProjection = frame.projection * frame.view;
                // Holds for this command only: restoreDefaults below returns to GL_FILL, so
                // overlays drawn later stay solid.
                if (frame.options.wireframe)
                    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                drawItems(command.context, pass, PassKind::Camera);
                restoreDefaults();
                break;
            }
            case Kind::DoLights:
                if (!frame.options.debugView) {
                    renderShadowMaps();
                    doLights();
                }
                break;
            case Kind::DrawOverlays: drawOverlays(command.context); break;
            }
        }
    }
    frame_ = nullptr;
    // Frames are counted only while stats_ is on. The sums of 100 frames are divided by 100, so
    // 25000 camera draws print as 250, and are then zeroed for the next hundred.
    if (stats_ && ++frameCount_ % 100 == 0) {
        std::fprintf(stderr,
                     "Korvane, per frame: sky %llu draws %llu triangles, camera %llu/%llu, "
                     "shadow %llu/%llu, lit %llu/%llu\n",
                     draws_[0] / 100, triangles_[0] / 100, draws_[1] / 100, triangles_[1] / 100,
                     draws_[2] / 100, triangles_[2] / 100, draws_[3] / 100, triangles_[3] / 100);
        for (int i = 0; i < 4; ++i)
            draws_[i] = triangles_[i] = 0;
    }
}

}  // namespace gl

// Needs a context current on the calling thread and returns null without one, or when a required
// entry point is missing. error may be null and is written only on failure.
std::unique_ptr<RenderBackend> createGlRenderer(EngineError *error) {
    if (!wglGetCurrentContext()) {
        if (error)
            *error = EngineError::NoGlContext;
        return nullptr;
    }
    gl::Functions functions;
    const char *missing = nullptr;
    if (!gl::load(functions, &missing)) {
        OutputDebugStringA("Korvane: missing OpenGL entry point: ");
        OutputDebugStringA(missing ? missing : "?");
        if (error)
            *error = EngineError::GlTooOld;
        return nullptr;
    }
    auto renderer = std::make_unique<gl::GlRenderer>(functions);
    renderer->start();
    return renderer;
}

}  // namespace kv
