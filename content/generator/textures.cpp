// The colour textures: ground slabs, crate boards and pillar stone, the
// person's colour atlas, and the sky box faces.
#include <algorithm>
#include <cmath>

#include "content_set.h"
#include "raster.h"
#include "sky.h"

namespace quillon::content {

namespace kf = kv::formats;

void addGlyphTextures(ContentSet &out);

namespace {

// Takes byte values; toImage() turns an unmodified colour back into the same bytes.
glm::vec4 rgb(int r, int g, int b) {
    return glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Sandstone slabs, two by two per texture repeat, with dark joints.
Canvas groundTexture() {
    const int size = 256, slab = 128, joint = 3;
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int sx = x / slab, sy = y / slab;
            const int lx = x % slab, ly = y % slab;
            // Hashing the slab's index instead of the texel gives each slab one shade, between 0.9
            // and 1.1.
            const float shade = 0.9f + 0.2f * hash01(sx, sy, 7);
            // The 256 texels span 256 / 32 = 8 noise units, equal to the wrap argument, so the
            // grain joins at the texture's edges. Size, divisor and wrap have to change together.
            const float grain = fbm(x / 32.0f, y / 32.0f, 0.5f, 4, 8);
            glm::vec4 colour = rgb(158, 146, 124) * shade * (1.0f + 0.18f * grain);
            // Distance to the nearest slab edge, 0 on the border texel. Values 0 to 2 are joint,
            // so the line between two slabs is 6 texels wide, and values 3 and 4 form the bevel.
            const int edge = std::min({lx, ly, slab - 1 - lx, slab - 1 - ly});
            if (edge < joint)
                colour = rgb(78, 72, 64) * (0.9f + 0.2f * hash01(x, y, 3));
            else if (edge < joint + 2)
                colour *= 0.85f;  // bevelled slab edge
            // Scaling the colour scaled its alpha as well, so it is set back to opaque.
            colour.a = 1;
            c.at(x, y) = colour;
        }
    return c;
}

// Top half: crate boards in a darker frame; bottom half: stone blocks.
Canvas propTexture() {
    const int size = 256, half = 128;
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            glm::vec4 colour;
            if (y < half) {
                // Six boards of 21 rows fill 126 rows; the two left over lie under the dark outer
                // rim.
                const int board = y / 21;
                // Dividing y by far less than x stretches the noise into streaks along the board.
                // The offset per board keeps the grain from running on across a gap.
                const float grain = fbm(x / 64.0f, y / 5.0f + float(board) * 3.0f, 1.5f, 3);
                colour = rgb(146, 100, 58) * (0.9f + 0.15f * hash01(board, 0, 11)) *
                         (1.0f + 0.25f * grain);
                if (y % 21 < 2)
                    colour = rgb(70, 45, 25);
                // The order matters, as later tests overwrite earlier ones: the frame covers the
                // gaps between boards, and the 2-texel rim covers the outside of the frame.
                const int edge = std::min({x, y, size - 1 - x, half - 1 - y});
                if (edge < 14)
                    colour = rgb(110, 72, 40) * (1.0f + 0.2f * grain);
                if (edge < 2)
                    colour = rgb(60, 38, 20);
            } else {
                const int ly = y - half;
                const int row = ly / 32;
                // Odd rows move by half of a 64-texel block, so vertical joints do not line up
                // from row to row.
                const int shift = (row % 2) * 32;
                const int bx = (x + shift) / 64;
                const int lx = (x + shift) % 64, lyy = ly % 32;
                const float n = fbm(x / 24.0f, y / 24.0f, 2.5f, 4);
                colour =
                    rgb(182, 176, 164) * (0.88f + 0.18f * hash01(bx, row, 5)) * (1.0f + 0.15f * n);
                // Mortar is drawn on the left and top of each block only; the next block supplies
                // the other sides.
                if (lx < 2 || lyy < 2)
                    colour = rgb(100, 96, 90);
            }
            colour.a = 1;
            c.at(x, y) = colour;
        }
    return c;
}

// 4 by 4 cells of 16 texels: shirt, trousers, skin, shoes; hair, face, belt.
Canvas manTexture() {
    Canvas c(64, 64);
    const glm::vec4 cells[16] = {
        rgb(176, 48, 40),   rgb(44, 54, 96),    rgb(222, 172, 132), rgb(42, 32, 26),
        rgb(64, 42, 26),    rgb(222, 172, 132), rgb(72, 48, 30),    rgb(128, 128, 128),
        rgb(128, 128, 128), rgb(128, 128, 128), rgb(128, 128, 128), rgb(128, 128, 128),
        rgb(128, 128, 128), rgb(128, 128, 128), rgb(128, 128, 128), rgb(128, 128, 128)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Cells count along rows from the top left: texel (20, 18) is in cell 1 * 4 + 1 = 5.
            const int cell = (y / 16) * 4 + x / 16;
            glm::vec4 colour = cells[cell] * (0.94f + 0.12f * hash01(x, y, 21));
            // The head's sides: hair over the upper third, face below.
            if (cell == 5 && (y % 16) < 6)
                colour = cells[4];
            colour.a = 1;
            c.at(x, y) = colour;
        }
    return c;
}

// The colour depends only on the direction, so neighbouring sky box faces agree along their shared
// edges. The input is normalized because points on the box are up to about 1.73 from its centre.
glm::vec3 skyColour(glm::vec3 dir) {
    dir = glm::normalize(dir);
    const float e = dir.y;
    const glm::vec3 zenith(0.20f, 0.40f, 0.82f), horizon(0.70f, 0.82f, 0.94f),
        below(0.55f, 0.60f, 0.66f);
    // Both branches give the horizon colour at e = 0, so no line shows there. Below it, the lower
    // colour is reached in full at e = -1/6.
    glm::vec3 c = e >= 0 ? glm::mix(horizon, zenith, std::pow(e, 0.6f))
                         : glm::mix(horizon, below, std::min(1.0f, -e * 6));
    if (e > 0.02f) {
        // Soft clouds, thinning towards the horizon.
        const glm::vec3 p = dir / (e + 0.25f) * 1.6f;
        const float n = fbm(p.x, p.z, 3.7f, 5);
        // Noise up to 0.05 is clear sky and 0.45 or more is full cloud. The second factor fades
        // clouds in and reaches 1 at e = 0.25.
        const float cover = std::clamp((n - 0.05f) * 2.5f, 0.0f, 1.0f) * std::min(1.0f, e * 4);
        c = glm::mix(c, glm::vec3(0.96f, 0.97f, 1.0f), cover * 0.85f);
    }
    return c;
}

Canvas skyTexture() {
    Canvas c(3 * kSkyFaceSize, 2 * kSkyFaceSize);
    for (int f = 0; f < kSkyFaces; ++f) {
        const int x0 = (f % 3) * kSkyFaceSize, y0 = (f / 3) * kSkyFaceSize;
        for (int y = 0; y < kSkyFaceSize; ++y)
            for (int x = 0; x < kSkyFaceSize; ++x) {
                // Sampled at texel centres: the first texel of a face has s = 0.5 / 256.
                const float s = (float(x) + 0.5f) / kSkyFaceSize,
                            t = (float(y) + 0.5f) / kSkyFaceSize;
                c.at(x0 + x, y0 + y) = glm::vec4(skyColour(skyDirection(f, s, t)), 1.0f);
            }
    }
    return c;
}

}  // namespace

void addTextures(ContentSet &out) {
    out.add(kTextures + "ground.tga", kf::writeTga(groundTexture().toImage()));
    out.add(kTextures + "prop.tga", kf::writeTga(propTexture().toImage()));
    out.add(kTextures + "man.tga", kf::writeTga(manTexture().toImage()));
    out.add(kTextures + "sky.tga", kf::writeTga(skyTexture().toImage()));
    // The glyph textures go into the same set, after the four colour textures.
    addGlyphTextures(out);
}

}  // namespace quillon::content
