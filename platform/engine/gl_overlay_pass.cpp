// Overlays and text: screen-space quads in runs of one material and layer.
#include "gl_renderer_impl.h"

namespace kv::gl {

// Draws the overlays in list order and merges only neighbours: materials A, A, B, A on one layer
// make three draws, which keeps later quads on top.
void GlRenderer::drawOverlays(const std::string &contextId) {
    const auto &overlays = frame_->overlays;
    const ResourceRegistry &registry = *frame_->resources;
    size_t i = 0;
    while (i < overlays.size()) {
        // One draw per run of quads with the same material and layer.
        size_t j = i;
        while (j < overlays.size() && overlays[j].material == overlays[i].material &&
               overlays[j].layer == overlays[i].layer)
            ++j;
        const Resource *material = registry.get(overlays[i].material);
        Program *p = material && material->state == LoadState::Loaded && material->material
                         ? program(*material, contextId)
                         : nullptr;
        if (p) {
            overlayVertices_.clear();
            // Splits a quad into the triangles 0-1-2 and 0-2-3. A corner is four floats, position
            // then texture coordinate, so corner 2 is floats 8 to 11.
            static const int order[6] = {0, 1, 2, 0, 2, 3};
            for (size_t q = i; q < j; ++q)
                for (int k : order)
                    overlayVertices_.insert(overlayVertices_.end(), overlays[q].corners + k * 4,
                                            overlays[q].corners + k * 4 + 4);
            applyContext(*p->context);
            if (p->id != boundProgram_) {
                g.glUseProgram(p->id);
                boundProgram_ = p->id;
            }
            int unit = 0;
            bindMaterial(*p, overlays[i].material, *material, unit, false);
            // With no buffer bound, the pointers below address client memory, so overlayVertices_
            // must stay unchanged until the draw.
            g.glBindBuffer(GL_ARRAY_BUFFER, 0);
            g.glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                    overlayVertices_.data());
            g.glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                    overlayVertices_.data() + 2);
            g.glEnableVertexAttribArray(kPosition);
            g.glEnableVertexAttribArray(kTexCoord);
            g.glDisableVertexAttribArray(kNormal);
            // Three quads give 72 floats, hence 18 vertices.
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlayVertices_.size() / 4));
        }
        // A run without a usable program is skipped as a whole.
        i = j;
    }
    restoreDefaults();
}

}  // namespace kv::gl
