// The sky, base and lighting passes: drawing items with their material and
// lights, and the walkers posed on the CPU drawn in batches.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <glm/gtc/type_ptr.hpp>

#include "gl_renderer_impl.h"

namespace kv::gl {

// Drawing ------------------------------------------------------------------

void GlRenderer::bindMaterial(Program &p, KvResource materialHandle, const Resource &material,
                              int &unit, bool lightMaterial) {
    const formats::MaterialDesc &m = *material.material;
    const ResourceRegistry &registry = *frame_->resources;
    // Locations come in the order the material lists its uniforms and samplers, so index i below
    // means the same entry in both. A location of -1 marks a name this program does not declare.
    const MaterialLocations &locations = materialLocations(p, materialHandle, material);
    for (size_t i = 0; i < m.uniforms.size(); ++i) {
        GLint loc = locations.uniforms[i];
        if (loc >= 0)
            g.glUniform4fv(loc, 1, m.uniforms[i].second.data());
    }
    for (size_t i = 0; i < m.samplers.size(); ++i) {
        GLint loc = locations.samplers[i];
        // The top units belong to the shadow maps: with kShadowUnit 7 and two lights per pass,
        // units 6 and 7 are taken and materials may use 0 to 5. Samplers beyond that are skipped,
        // not bound over a shadow map.
        if (loc < 0 || unit >= kShadowUnit - kMaxPassLights + 1)
            continue;
        const std::string &textureName = m.samplers[i].second;
        KvResource handle = registry.find(KvResourceType_Texture, textureName);
        // A sampler names its texture without saying which kind it is, so a 2D texture wins over a
        // cube map of the same name. texture() then reports the target to bind to.
        if (!handle)
            handle = registry.find(KvResourceType_TextureCube, textureName);
        GLenum target;
        GLuint id = texture(handle, registry.get(handle), target);
        g.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, id);
        g.glUniform1i(loc, unit);
        // The caller's counter advances only for samplers really bound, so the light's material
        // continues where the item's stopped.
        ++unit;
    }
    (void)lightMaterial;
}

// Gathers the pass's lights into arrays and uploads the first n entries of each. A program without
// lightCount must be given a pass of one light (see PassInfo::single), because GL rejects a count
// above 1 for a uniform that is not an array.
void GlRenderer::setLightUniforms(Program &p, const PassInfo &pass) {
    const int n = pass.lightCount;
    glm::vec3 position[kMaxPassLights], direction[kMaxPassLights], color[kMaxPassLights];
    float radius[kMaxPassLights], cutoff[kMaxPassLights];
    glm::vec4 shadowParams[kMaxPassLights];
    for (int i = 0; i < n; ++i) {
        const LightItem &light = *pass.lights[i];
        const LightFrame &f = light.frame;
        position[i] = f.position;
        direction[i] = f.direction;
        color[i] = glm::vec3(light.color[0], light.color[1], light.color[2]);
        radius[i] = light.radius;
        // The field of view is the full cone angle in degrees, and the cutoff is the cosine of
        // half of it: 60 degrees gives cos 30, about 0.866.
        cutoff[i] = std::cos(glm::radians(light.fov * 0.5f));
        // x tells the shader whether this light has a map. The bias is stored as a fraction of the
        // far plane and scaled to distance here: 0.005 with a far plane of 200 becomes 1.
        shadowParams[i] = glm::vec4(pass.shadows[i] ? 1.0f : 0.0f, light.shadowBias * f.farPlane,
                                    f.nearPlane, f.farPlane);
    }
    GLint loc;
    if ((loc = p.uniforms.lightCount) >= 0)
        g.glUniform1i(loc, n);
    if ((loc = p.uniforms.lightPosition) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(position[0]));
    if ((loc = p.uniforms.lightDirection) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(direction[0]));
    if ((loc = p.uniforms.lightColor) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(color[0]));
    if ((loc = p.uniforms.lightRadius) >= 0)
        g.glUniform1fv(loc, n, radius);
    if ((loc = p.uniforms.lightCosCutoff) >= 0)
        g.glUniform1fv(loc, n, cutoff);
    if ((loc = p.uniforms.shadowMatrix) >= 0)
        g.glUniformMatrix4fv(loc, n, GL_FALSE, glm::value_ptr(pass.shadowMatrices[0]));
    if ((loc = p.uniforms.shadowParams) >= 0)
        g.glUniform4fv(loc, n, glm::value_ptr(shadowParams[0]));
    // Every shadow sampler gets a depth texture, used or not.
    GLint units[kMaxPassLights];
    // Runs over all slots, not just n: light 0 takes unit 7, light 1 unit 6. In a shadow pass the
    // shadows are null, so the map being drawn into is replaced on these units by the far-plane
    // texture and is never sampled while it is the render target.
    for (int i = 0; i < kMaxPassLights; ++i) {
        units[i] = kShadowUnit - i;
        g.glActiveTexture(GL_TEXTURE0 + units[i]);
        glBindTexture(GL_TEXTURE_2D,
                      i < n && pass.shadows[i] ? pass.shadows[i]->texture : noShadowTexture_);
    }
    // A program without lightCount declares a single shadow sampler and so receives only unit 7.
    if ((loc = p.uniforms.shadowMap) >= 0)
        g.glUniform1iv(loc, p.uniforms.lightCount >= 0 ? kMaxPassLights : 1, units);
}

// The program and everything one draw reads: the pass's matrices and lights,
// the world matrix and joint palette given (the identity for none), and the
// item's material, the first light's and the item's mesh uniforms.
void GlRenderer::setUpDraw(Program &p, const PassInfo &pass, const DrawItem &item,
                           const glm::mat4 &world, const std::vector<glm::mat4> *joints) {
    // glUniform calls act on the current program, so this comes before all of them. The cached id
    // saves redundant switches and holds only while every other glUseProgram updates it too.
    if (p.id != boundProgram_) {
        g.glUseProgram(p.id);
        boundProgram_ = p.id;
    }
    GLint loc;
    if ((loc = p.uniforms.viewProjMatrix) >= 0)
        g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
    if ((loc = p.uniforms.worldMatrix) >= 0)
        g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(world));
    if ((loc = p.uniforms.cameraPosition) >= 0)
        g.glUniform3f(loc, frame_->cameraPosition.x, frame_->cameraPosition.y,
                      frame_->cameraPosition.z);
    if ((loc = p.uniforms.jointMatrices) >= 0) {
        if (joints && !joints->empty()) {
            // Joints past kMaxSkinJoints are dropped to fit the shader's array; posedIndices
            // applies the same limit on the CPU.
            GLsizei count = std::min<GLsizei>(static_cast<GLsizei>(joints->size()), kMaxSkinJoints);
            g.glUniformMatrix4fv(loc, count, GL_FALSE, glm::value_ptr((*joints)[0]));
        } else {
            // One matrix is enough here: without a palette the vertices are fed joint 0 with
            // weight 1, so the shader reads no other entry.
            glm::mat4 identity(1.0f);
            g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(identity));
        }
    }
    if (pass.lightCount > 0)
        setLightUniforms(p, pass);
    int unit = 0;
    // The order decides who wins when names collide: the light's material overwrites the item's
    // values, and the mesh uniforms overwrite both.
    bindMaterial(p, item.materialHandle, *item.material, unit, false);
    if (pass.lightCount > 0 && pass.lights[0]->material)
        bindMaterial(p, pass.lights[0]->materialHandle, *pass.lights[0]->material, unit, true);
    if (item.uniforms)
        for (const MeshUniform &u : *item.uniforms)
            if ((loc = meshLocation(p, u.name)) >= 0)
                g.glUniform4fv(loc, 1, u.value);
}

// Draws one item from its own GPU buffers, with its joints blended in the vertex shader. Posed
// items go through drawBatches instead.
void GlRenderer::drawItem(const DrawItem &item, Program &p, const PassInfo &pass) {
    const GpuGeometry *gpu = geometry(item.geometryHandle, *item.geometry);
    setUpDraw(p, pass, item, item.world, item.joints);

    auto attribute = [&](GLuint index, int slot, GLint size, GLenum type, bool present) {
        if (present) {
            // glVertexAttribPointer records the buffer bound at the time of the call, so each
            // attribute binds its own first.
            g.glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[slot]);
            g.glVertexAttribPointer(index, size, type, GL_FALSE, 0, nullptr);
            g.glEnableVertexAttribArray(index);
        } else {
            // A disabled array makes the shader read the attribute's constant value. Arrays left
            // enabled by the previous draw would otherwise feed this one from a foreign buffer.
            g.glDisableVertexAttribArray(index);
        }
    };
    const formats::GeometryData &data = *item.geometry->geometry;
    attribute(kPosition, 0, 3, GL_FLOAT, true);
    attribute(kNormal, 1, 3, GL_FLOAT, !data.normals.empty());
    attribute(kTexCoord, 2, 2, GL_FLOAT, !data.texCoords.empty());
    bool skinned = gpu->skinned && item.joints;
    attribute(kJoints, 3, 4, GL_UNSIGNED_BYTE, skinned);
    attribute(kWeights, 4, 4, GL_FLOAT, skinned);
    if (!skinned) {
        // Unskinned vertices follow joint 0, which is the identity then.
        g.glVertexAttrib4f(kJoints, 0, 0, 0, 0);
        g.glVertexAttrib4f(kWeights, 1, 0, 0, 0);
    }
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->buffers[5]);
    // With an index buffer bound, the last argument is a byte offset, while batchStart counts
    // indices: a start of 300 becomes 1200.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.batchCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void *>(uintptr_t(item.batchStart) * sizeof(uint32_t)));
}

// Runs one pass over the frame's items: each is culled by the pass's kind, then either drawn at
// once or, if posed on the CPU, collected into a batch. Batches are drawn after the loop, so posed
// items always follow the others, whatever their place in the frame.
void GlRenderer::drawItems(const std::string &contextId, const PassInfo &pass, PassKind kind) {
    Frustum lightFrusta[kMaxPassLights];
    for (int i = 0; i < pass.lightCount; ++i)
        lightFrusta[i] = frustumOf(pass.lights[i]->frame.projection * pass.lights[i]->frame.view);
    // Sphere against sphere first, in squared distances to avoid a root, then against the light's
    // frustum. A light of radius 10 reaches an item of radius 1 at distance 10.5, since 110.25 is
    // at most 121.
    auto reaches = [&](int i, const DrawItem &item) {
        glm::vec3 d = item.center - pass.lights[i]->frame.position;
        float reach = pass.lights[i]->radius + item.radius;
        return glm::dot(d, d) <= reach * reach &&
               lightFrusta[i].intersectsSphere(item.center, item.radius);
    };
    // Contexts are compared by address, and their state is applied only when it differs from that
    // of the last item drawn directly.
    const ShaderContextDesc *applied = nullptr;
    batchCount_ = 0;
    const bool batching = kind != PassKind::Sky;
    for (size_t index = 0; index < frame_->items.size(); ++index) {
        const DrawItem &item = frame_->items[index];
        switch (kind) {
        case PassKind::Sky: break;
        case PassKind::Camera:
            if (!cameraFrustum_.intersectsSphere(item.center, item.radius))
                continue;
            break;
        case PassKind::Lit:
            if (!cameraFrustum_.intersectsSphere(item.center, item.radius))
                continue;
            break;
        case PassKind::Shadow:
            // No test of the caster against the camera frustum itself, since something out of view
            // can still throw a shadow into it. casterRect uses the same three tests to find the
            // texels to clear, so change both together or casters may draw over stale depth.
            if (!reaches(0, item) || !shadowReachesView(item, *pass.lights[0]))
                continue;
            break;
        }
        // The order matters: posedIndices expects joints and skinned geometry, which batchable
        // confirms. Items it refuses fall through to drawItem with their joint palette.
        const bool posed = batching && batchable(item) && posedIndices(index) != kNotBatched;
        const bool rigid = posed || !item.joints || item.joints->empty();
        Program *p = program(*item.material, contextId, rigid);
        if (!p)
            continue;
        if (posed) {
            // A program that takes one light at a time needs a separate batch for each light that
            // reaches the item, tagged with that light's index.
            if (kind == PassKind::Lit && p->uniforms.lightCount < 0) {
                for (int i = 0; i < pass.lightCount; ++i)
                    if (reaches(i, item))
                        addToBatch(index, p, i);
            } else if (kind != PassKind::Lit || [&] {
                           for (int i = 0; i < pass.lightCount; ++i)
                               if (reaches(i, item))
                                   return true;
                           return false;
                       }()) {
                // The batch is drawn once with the whole pass: all its lights in a lit pass, or
                // the one shadow light or none in the others.
                addToBatch(index, p, -1);
            }
            continue;
        }
        if (p->context != applied) {
            applyContext(*p->context);
            applied = p->context;
        }
        if (kind == PassKind::Lit) {
            bool multi = p->uniforms.lightCount >= 0;
            if (multi) {
                bool any = false;
                for (int i = 0; i < pass.lightCount; ++i)
                    any = any || reaches(i, item);
                if (!any)
                    continue;
                // One light in reach is enough to draw with all of the pass's lights.
                drawItem(item, *p, pass);
            } else {
                for (int i = 0; i < pass.lightCount; ++i)
                    if (reaches(i, item))
                        drawItem(item, *p, pass.single(i));
            }
        } else {
            drawItem(item, *p, pass);
        }
        ++draws_[static_cast<int>(kind)];
        triangles_[static_cast<int>(kind)] += item.batchCount / 3;
    }
    // Must happen before returning: the batches refer to this pass's programs and lights, and the
    // next call starts by discarding them.
    drawBatches(pass, kind);
}

bool GlRenderer::batchable(const DrawItem &item) const {
    return item.joints && !item.joints->empty() && item.geometry->geometry->skinned();
}

// The item's indices into the frame's posed vertices, posing it on first use
// this frame; kNotBatched when its indices point outside its vertices.
int32_t GlRenderer::posedIndices(size_t itemIndex) {
    // A reference, so the result is remembered for later passes of the frame: kNotPosed until the
    // first call, then kNotBatched or a start in batchIndices_.
    int32_t &start = posedStart_[itemIndex];
    if (start != kNotPosed)
        return start;
    const DrawItem &item = frame_->items[itemIndex];
    const formats::GeometryData &data = *item.geometry->geometry;
    const uint32_t vertexCount = data.vertexCount();
    const uint32_t *indices = data.indices.data() + item.batchStart;
    // Only the span of vertices this item uses is posed, as several items may share one large
    // geometry.
    uint32_t lo = UINT32_MAX, hi = 0;
    for (uint32_t i = 0; i < item.batchCount; ++i) {
        lo = std::min(lo, indices[i]);
        hi = std::max(hi, indices[i]);
    }
    // Checked before any vertex is read. An empty item leaves lo at its starting maximum, so it
    // must be refused here as well.
    if (item.batchCount == 0 || hi >= vertexCount ||
        data.jointIndices.size() < size_t(vertexCount) * 4 ||
        data.jointWeights.size() < size_t(vertexCount) * 4) {
        start = kNotBatched;
        return start;
    }
    // What the vertex shader does with a joint palette, once per vertex here:
    // world * (sum of weight * joint) applied to the position and the normal.
    const std::vector<glm::mat4> &joints = *item.joints;
    const size_t jointCount = std::min<size_t>(joints.size(), kMaxSkinJoints);
    glm::mat4 palette[kMaxSkinJoints];
    // Folding the world matrix into the palette costs one product per joint and spares one per
    // vertex.
    for (size_t j = 0; j < jointCount; ++j)
        palette[j] = item.world * joints[j];
    const bool hasNormals = data.normals.size() >= size_t(vertexCount) * 3;
    const bool hasTexCoords = data.texCoords.size() >= size_t(vertexCount) * 2;
    const uint32_t base = static_cast<uint32_t>(batchVertices_.size());
    // Example: indices from 100 to 149 with 200 vertices already posed give base 200 and a new
    // size of 250; index 120 is later rewritten as 120 - 100 + 200 = 220.
    batchVertices_.resize(base + (hi - lo + 1));
    for (uint32_t v = lo; v <= hi; ++v) {
        glm::mat4 m(0.0f);
        for (int k = 0; k < 4; ++k) {
            const float w = data.jointWeights[size_t(v) * 4 + k];
            const size_t j = data.jointIndices[size_t(v) * 4 + k];
            // Influences of joints beyond the palette are ignored, and the remaining weights are
            // not rescaled.
            if (w != 0.0f && j < jointCount)
                m += palette[j] * w;
        }
        BatchVertex &out = batchVertices_[base + (v - lo)];
        const float *p = &data.positions[size_t(v) * 3];
        const glm::vec4 position = m * glm::vec4(p[0], p[1], p[2], 1.0f);
        std::copy(&position[0], &position[0] + 3, out.position);
        if (hasNormals) {
            const float *n = &data.normals[size_t(v) * 3];
            // The zero fourth component keeps translation out of the normal. The result is not
            // normalised, so any scale in the matrices stays in its length.
            const glm::vec4 normal = m * glm::vec4(n[0], n[1], n[2], 0.0f);
            std::copy(&normal[0], &normal[0] + 3, out.normal);
        } else {
            std::fill(out.normal, out.normal + 3, 0.0f);
        }
        if (hasTexCoords) {
            out.texCoord[0] = data.texCoords[size_t(v) * 2];
            out.texCoord[1] = data.texCoords[size_t(v) * 2 + 1];
        } else {
            out.texCoord[0] = out.texCoord[1] = 0.0f;
        }
    }
    start = static_cast<int32_t>(batchIndices_.size());
    for (uint32_t i = 0; i < item.batchCount; ++i)
        batchIndices_.push_back(indices[i] - lo + base);
    return start;
}

// Appends the item's posed indices to a batch it can share, or opens a new one. Items share only
// when program, light and material agree, because setUpDraw sets those once per batch, from its
// first item.
void GlRenderer::addToBatch(size_t itemIndex, Program *p, int light) {
    const DrawItem &item = frame_->items[itemIndex];
    const int32_t start = posedIndices(itemIndex);
    if (start == kNotBatched)
        return;
    // Mesh uniforms are per draw: an item with its own keeps to its own batch.
    const bool ownUniforms = item.uniforms && !item.uniforms->empty();
    Batch *batch = nullptr;
    for (size_t b = 0; b < batchCount_ && !batch; ++b) {
        Batch &candidate = batches_[b];
        if (candidate.program == p && candidate.light == light &&
            candidate.first->materialHandle == item.materialHandle && !ownUniforms &&
            !(candidate.first->uniforms && !candidate.first->uniforms->empty()))
            batch = &candidate;
    }
    if (!batch) {
        // Entries past batchCount_ are left from earlier passes and reused, so their index vectors
        // keep their storage. The pointer is taken only after the vector has grown, since growing
        // moves the entries.
        if (batchCount_ == batches_.size())
            batches_.emplace_back();
        batch = &batches_[batchCount_++];
        batch->program = p;
        batch->first = &item;
        batch->light = light;
        batch->indices.clear();
    }
    batch->indices.insert(batch->indices.end(), batchIndices_.begin() + start,
                          batchIndices_.begin() + start + item.batchCount);
}

// Draws the collected batches from the shared vertex buffer. The attribute setup serves all of
// them, because their indices count from the start of that buffer.
void GlRenderer::drawBatches(const PassInfo &pass, PassKind kind) {
    if (batchCount_ == 0)
        return;
    if (!batchBuffer_)
        g.glGenBuffers(1, &batchBuffer_);
    g.glBindBuffer(GL_ARRAY_BUFFER, batchBuffer_);
    // Posing only appends during a frame, so an equal size means nothing new since the last
    // upload. Size cannot tell two frames apart, so uploadedVertices_ has to be reset along with
    // the posed vertices.
    if (uploadedVertices_ != batchVertices_.size()) {
        g.glBufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(batchVertices_.size() * sizeof(BatchVertex)),
                       batchVertices_.data(), GL_STREAM_DRAW);
        uploadedVertices_ = batchVertices_.size();
    }
    // The vertex is eight floats: stride 32 bytes, with the normal at offset 12 and the texture
    // coordinates at 24.
    const GLsizei stride = sizeof(BatchVertex);
    g.glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, position)));
    g.glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, normal)));
    g.glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, texCoord)));
    g.glEnableVertexAttribArray(kPosition);
    g.glEnableVertexAttribArray(kNormal);
    g.glEnableVertexAttribArray(kTexCoord);
    // Posed vertices are in world space already: joint 0, the identity, with weight 1.
    g.glDisableVertexAttribArray(kJoints);
    g.glDisableVertexAttribArray(kWeights);
    g.glVertexAttrib4f(kJoints, 0, 0, 0, 0);
    g.glVertexAttrib4f(kWeights, 1, 0, 0, 0);
    // With no index buffer bound, glDrawElements reads the indices from client memory; otherwise
    // the pointer passed below would be taken as an offset.
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const glm::mat4 identity(1.0f);
    for (size_t b = 0; b < batchCount_; ++b) {
        Batch &batch = batches_[b];
        Program &p = *batch.program;
        const PassInfo one = batch.light >= 0 ? pass.single(batch.light) : pass;
        applyContext(*p.context);
        // Posed vertices are in world space: no world matrix, no joints.
        setUpDraw(p, one, *batch.first, identity, nullptr);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                       batch.indices.data());
        ++draws_[static_cast<int>(kind)];
        triangles_[static_cast<int>(kind)] += batch.indices.size() / 3;
    }
    batchCount_ = 0;
}

// Adds the lights in passes of up to kMaxPassLights. It reads frameShadows_ by light index, so
// renderShadowMaps must have filled it for this frame.
void GlRenderer::doLights() {
    const glm::mat4 viewProjection = frame_->projection * frame_->view;
    // Maps depth from clip space [-1, 1] to texture space [0, 1].
    const glm::mat4 toTexture(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    const auto &lights = frame_->lights;
    const std::vector<const ShadowMap *> &shadows = frameShadows_;
    for (size_t i = 0; i < lights.size();) {
        PassInfo lit;
        lit.viewProjection = viewProjection;
        // Takes neighbouring lights with the same context and material, as setUpDraw binds only
        // the first light's material. Lights A, A, A, B make the passes AA, A and B, while A, B, A
        // makes three. The first light is always accepted, so i advances and the outer loop ends.
        while (
            i < lights.size() && lit.lightCount < kMaxPassLights &&
            (lit.lightCount == 0 || (lights[i].lightingContext == lit.lights[0]->lightingContext &&
                                     lights[i].materialHandle == lit.lights[0]->materialHandle))) {
            const LightItem &light = lights[i];
            lit.lights[lit.lightCount] = &light;
            lit.shadows[lit.lightCount] = shadows[i];
            // Applied right to left: world to light view, to clip space, to texture space. The
            // shader still has to divide by w.
            lit.shadowMatrices[lit.lightCount] =
                toTexture * light.frame.projection * light.frame.view;
            ++lit.lightCount;
            ++i;
        }
        if (frame_->options.wireframe)
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawItems(lit.lights[0]->lightingContext, lit, PassKind::Lit);
        restoreDefaults();
    }
}

}  // namespace kv::gl
