/*
 * Provides the pixel-level tools for painting textures. Colours are held as floats and become
 * bytes only in toImage(), while hash01() and fbm() supply variation that depends on nothing but
 * their arguments. CoverageMask records shapes as on/off samples on a finer grid, and coverage()
 * turns them into edge opacity once the shapes are filled in.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

namespace quillon::content {

kv::formats::Image Canvas::toImage() const {
    kv::formats::Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.rgba.reserve(pixels.size() * 4);
    // Clamping first keeps overbright colours from wrapping round in the byte: 1.1 becomes 255,
    // and 0.5 rounds to 128.
    for (const glm::vec4 &p : pixels)
        for (int c = 0; c < 4; ++c)
            image.rgba.push_back(uint8_t(std::lround(std::clamp(p[c], 0.0f, 1.0f) * 255.0f)));
    return image;
}

float hash01(int x, int y, int seed) {
    // Unsigned arithmetic makes overflow wrap in a defined way, and negative coordinates are valid
    // too.
    uint32_t h =
        uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the largest result stays below 1.
    return float(h & 0xffffff) / float(0x1000000);
}

float fbm(float x, float y, float z, int octaves, int wrap) {
    float sum = 0, amplitude = 0.5f, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        // The wrap count doubles with the frequency, so every octave repeats over the same
        // distance: wrap 8 gives 8, 16, 32 and 64 lattice cells.
        const int w = wrap ? std::min(256, int(float(wrap) * frequency)) : 0;
        sum += amplitude * stb_perlin_noise3(x * frequency, y * frequency, z * frequency, w, w, 0);
        amplitude *= 0.5f;
        frequency *= 2;
    }
    return sum;
}

CoverageMask::CoverageMask(int width, int height, int scale)
    : width_(width), height_(height), scale_(scale),
      samples_(size_t(width * scale) * size_t(height * scale), 0) {}

void CoverageMask::fillRect(float x0, float y0, float x1, float y1) {
    const int W = width_ * scale_, H = height_ * scale_;
    // A sample is set when its centre lies in the half-open range from x0 to x1, so rectangles
    // that share an edge neither overlap nor leave a gap. With scale 4 and x0 = 0.5 the first
    // sample is 2, centred at 0.625.
    const int sx0 = std::max(0, int(std::ceil(x0 * scale_ - 0.5f)));
    const int sx1 = std::min(W, int(std::ceil(x1 * scale_ - 0.5f)));
    const int sy0 = std::max(0, int(std::ceil(y0 * scale_ - 0.5f)));
    const int sy1 = std::min(H, int(std::ceil(y1 * scale_ - 0.5f)));
    for (int y = sy0; y < sy1; ++y)
        for (int x = sx0; x < sx1; ++x)
            samples_[size_t(y) * W + x] = 1;
}

void CoverageMask::fill(const std::function<bool(float, float)> &inside) {
    const int W = width_ * scale_, H = height_ * scale_;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (inside((float(x) + 0.5f) / float(scale_), (float(y) + 0.5f) / float(scale_)))
                samples_[size_t(y) * W + x] = 1;
}

float CoverageMask::coverage(int x, int y) const {
    const int W = width_ * scale_;
    int n = 0;
    for (int j = 0; j < scale_; ++j)
        for (int i = 0; i < scale_; ++i)
            n += samples_[size_t(y * scale_ + j) * W + size_t(x * scale_ + i)];
    // With scale 4 a pixel has 16 samples, so 8 set samples give 0.5.
    return float(n) / float(scale_ * scale_);
}

}  // namespace quillon::content
