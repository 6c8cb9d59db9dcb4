// The shadow pass: one depth map per shadowed light, holding only the
// casters whose shadow can fall in view.
#include <algorithm>

#include "gl_renderer_impl.h"

namespace kv::gl {

ShadowMap *GlRenderer::shadowMap(KvNode light, int size) {
    ShadowMap &s = shadows_[light];
    if (s.texture && s.size == size)
        return s.ok ? &s : nullptr;
    if (!s.texture)
        glGenTextures(1, &s.texture);
    if (!s.framebuffer)
        g.glGenFramebuffersEXT(1, &s.framebuffer);
    s.size = size;
    s.fresh = true;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // Linear filtering with the depth comparison gives 2x2 percentage-closer
    // filtering in one lookup (shadow2D in the shaders).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // 16 bits halve what clearing, writing and sampling the map move through
    // memory. With the near plane at a hundredth of the range, one step of
    // depth at the far end is 0.15 % of the range, below the default bias.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.framebuffer);
    g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                s.texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    s.ok = g.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!s.ok)
        note(EngineError::FramebufferIncomplete);
    return s.ok ? &s : nullptr;
}

bool GlRenderer::shadowReachesView(const DrawItem &item, const LightItem &light) const {
    // A caster matters only if its shadow can fall in view: it reaches a few
    // of its own sizes away from the light.
    glm::vec3 d = item.center - light.frame.position;
    float length = glm::length(d);
    glm::vec3 away = length > 1e-6f ? d / length : glm::vec3(0.0f);
    float k = 2.0f * item.radius;
    return cameraFrustum_.intersectsSphere(item.center + away * k, item.radius + k);
}

// The shadow map texels the light's casters of this frame can cover, as
// x0, y0, x1, y1 (x1, y1 past the end); empty when there are none.
void GlRenderer::casterRect(const LightItem &light, int size, int rect[4]) {
    const glm::mat4 viewProjection = light.frame.projection * light.frame.view;
    const Frustum frustum = frustumOf(viewProjection);
    float lo[2] = {1, 1}, hi[2] = {-1, -1};
    for (const DrawItem &item : frame_->items) {
        glm::vec3 d = item.center - light.frame.position;
        float reach = light.radius + item.radius;
        if (glm::dot(d, d) > reach * reach || !frustum.intersectsSphere(item.center, item.radius) ||
            !shadowReachesView(item, light) || !program(*item.material, light.shadowContext))
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 offset((corner & 1) ? item.radius : -item.radius,
                             (corner & 2) ? item.radius : -item.radius,
                             (corner & 4) ? item.radius : -item.radius);
            glm::vec4 clip = viewProjection * glm::vec4(item.center + offset, 1.0f);
            if (clip.w <= 1e-6f) {
                lo[0] = lo[1] = -1;
                hi[0] = hi[1] = 1;
                break;
            }
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], clip[a] / clip.w);
                hi[a] = std::max(hi[a], clip[a] / clip.w);
            }
        }
    }
    for (int a = 0; a < 2; ++a) {
        // One texel of margin for the filtered lookup.
        rect[a] = std::clamp(static_cast<int>((lo[a] * 0.5f + 0.5f) * size) - 1, 0, size);
        rect[a + 2] = std::clamp(static_cast<int>((hi[a] * 0.5f + 0.5f) * size) + 2, 0, size);
        if (rect[a + 2] < rect[a])
            rect[a + 2] = rect[a];
    }
}

// Every shadow map first, so lights that share a lighting context can be
// added in one pass.
void GlRenderer::renderShadowMaps() {
    const auto &lights = frame_->lights;
    std::vector<const ShadowMap *> &shadows = frameShadows_;
    shadows.assign(lights.size(), nullptr);
    for (size_t i = 0; i < lights.size(); ++i) {
        const LightItem &light = lights[i];
        if (!light.castsShadow || !g.hasFramebuffers)
            continue;
        ShadowMap *shadow = shadowMap(light.node, frame_->options.shadowMapSize);
        if (!shadow)
            continue;
        PassInfo pass;
        pass.lightCount = 1;
        pass.lights[0] = &light;
        pass.viewProjection = light.frame.projection * light.frame.view;
        int rect[4];
        casterRect(light, shadow->size, rect);
        int clear[4] = {std::min(rect[0], shadow->used[0]), std::min(rect[1], shadow->used[1]),
                        std::max(rect[2], shadow->used[2]), std::max(rect[3], shadow->used[3])};
        if (shadow->fresh) {
            clear[0] = clear[1] = 0;
            clear[2] = clear[3] = shadow->size;
            shadow->fresh = false;
        }
        std::copy(rect, rect + 4, shadow->used);
        g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadow->framebuffer);
        glViewport(0, 0, shadow->size, shadow->size);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
        // Clearing a whole 2048 square map costs a software rasteriser more
        // than drawing the casters; only the changed texels are cleared.
        if (clear[2] > clear[0] && clear[3] > clear[1]) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(clear[0], clear[1], clear[2] - clear[0], clear[3] - clear[1]);
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        // Depth only: colour writes off keep the pass cheap.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawItems(light.shadowContext, pass, PassKind::Shadow);
        restoreDefaults();
        g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        shadows[i] = shadow;
    }
}

}  // namespace kv::gl
