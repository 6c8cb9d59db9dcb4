/*
 * Turns text into textured rectangles: each byte picks a cell of the glyph grid and sits one fixed
 * advance to the right of the byte before it.
 */
#include "text_layout.h"

#include <cmath>

namespace kvu {

GlyphCell glyphCell(unsigned char byte) {
    constexpr float cell = 1.0f / 16.0f;
    // Byte 65 is column 1, row 4: u runs from 1.125/16 to 1.875/16, v from 4.125/16 to 4.875/16.
    float col = static_cast<float>(byte % 16);
    float row = static_cast<float>(byte / 16);
    return {(col + kGlyphMargin) * cell, (row + kGlyphMargin) * cell,
            (col + 1.0f - kGlyphMargin) * cell, (row + 1.0f - kGlyphMargin) * cell};
}

std::vector<OverlayQuad> layoutTextLine(std::string_view text, float x, float y, float size,
                                        float viewportAspect) {
    std::vector<OverlayQuad> quads;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || size <= 0.0f ||
        !std::isfinite(viewportAspect) || viewportAspect <= 0.0f)
        return quads;
    if (text.size() > kMaxTextChars)
        text = text.substr(0, kMaxTextChars);

    // Size 0.1 at aspect 2 gives 0.025, which on 800 by 400 pixels is a glyph 20 wide and 40 high.
    const float width = 0.5f * size / viewportAspect;
    const float bottom = y + size;
    quads.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        GlyphCell c = glyphCell(static_cast<unsigned char>(text[i]));
        float left = x + width * static_cast<float>(i);
        float right = left + width;
        quads.push_back({left, y, c.u0, c.v0, right, y, c.u1, c.v0, right, bottom, c.u1, c.v1, left,
                         bottom, c.u0, c.v1});
    }
    return quads;
}

}  // namespace kvu
