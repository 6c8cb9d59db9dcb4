// Laying out a line of text as overlay quads over a 16 by 16 glyph grid.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace kvu {

// Texture rectangle of one glyph: the middle of the cell in column byte % 16,
// row byte / 16 from the top, less kGlyphMargin of the cell's size on each
// side. The font leaves that border empty, so the smaller mipmap levels,
// down to cells of four texels, take nothing from the neighbouring glyphs.
constexpr float kGlyphMargin = 0.125f;
struct GlyphCell {
    float u0, v0, u1, v1;
};
GlyphCell glyphCell(unsigned char byte);

// x, y, u, v of four corners: top-left, top-right, bottom-right, bottom-left,
// the corner order the overlays of the demo use.
using OverlayQuad = std::array<float, 16>;

// Longer lines are cut; no display is that wide.
constexpr size_t kMaxTextChars = 4096;

// One quad per byte of text, starting with the top-left corner at (x, y).
// size is the glyph height as a fraction of the viewport height; viewportAspect
// is width / height, so a glyph is half as wide as high in pixels. Every byte
// is a glyph, line breaks included. Nothing for a size or aspect that is not a
// positive finite number, or a non-finite position.
std::vector<OverlayQuad> layoutTextLine(std::string_view text, float x, float y, float size,
                                        float viewportAspect);

}  // namespace kvu
