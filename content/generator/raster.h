// Small image helpers for the generated textures: an RGBA canvas, a
// deterministic value hash, tileable noise and a supersampled coverage mask.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "image_format.h"

namespace quillon::content {

struct Canvas {
    int width, height;
    std::vector<glm::vec4> pixels;  // linear 0..1, top row first

    Canvas(int w, int h, glm::vec4 fill = glm::vec4(0))
        : width(w), height(h), pixels(size_t(w) * h, fill) {}
    glm::vec4 &at(int x, int y) { return pixels[size_t(y) * width + x]; }
    kv::formats::Image toImage() const;
};

// A hash of integer coordinates to [0, 1); the same everywhere and every run.
float hash01(int x, int y, int seed = 0);

// Perlin fractal noise in about [-1, 1], wrapping every `wrap` units (a power
// of two up to 256) in x and y so tiles join without seams.
float fbm(float x, float y, float z, int octaves, int wrap = 0);

// A mask at `scale` samples per pixel edge; coverage() averages a pixel's samples.
class CoverageMask {
public:
    CoverageMask(int width, int height, int scale = 4);
    // Sets the samples inside the rectangle given in pixel units.
    void fillRect(float x0, float y0, float x1, float y1);
    // Sets the samples where inside(x, y) holds, x and y in pixel units.
    void fill(const std::function<bool(float, float)> &inside);
    float coverage(int x, int y) const;

private:
    int width_, height_, scale_;
    std::vector<uint8_t> samples_;
};

}  // namespace quillon::content
