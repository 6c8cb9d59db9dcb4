// The font (16 by 16 cells, one per byte, printable ASCII drawn) and the logo,
// both drawn from a small stroke font of axis-aligned bars.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content_set.h"
#include "raster.h"
#include "text_layout.h"

// Its functions are static; only this file uses them.
#include <stb/stb_easy_font.h>

namespace quillon::content {

namespace kf = kv::formats;

namespace {

struct Bar {
    float x0, y0, x1, y1;
};

// The bars of one character in the stroke font's units (about 6 wide, 12 high).
std::vector<Bar> glyphBars(unsigned char ch) {
    std::vector<Bar> bars;
    if (ch < 32 || ch > 126)
        return bars;
    char text[2] = {char(ch), 0};
    static float buffer[4 * 4 * 200];  // 4 vertices of 4 words per quad
    const int quads = stb_easy_font_print(0, 0, text, nullptr, buffer, sizeof buffer);
    for (int q = 0; q < quads; ++q) {
        const float *v = &buffer[q * 16];
        float x0 = v[0], y0 = v[1], x1 = v[0], y1 = v[1];
        for (int k = 1; k < 4; ++k) {
            x0 = std::min(x0, v[k * 4]);
            x1 = std::max(x1, v[k * 4]);
            y0 = std::min(y0, v[k * 4 + 1]);
            y1 = std::max(y1, v[k * 4 + 1]);
        }
        bars.push_back({x0, y0, x1, y1});
    }
    return bars;
}

// Each glyph fills the rectangle text is drawn from (kvu::glyphCell), the
// middle of its cell, which the rest of the cell surrounds with transparent
// texels. The rectangle is square in the texture but drawn half as wide as
// high, so it spans 6 by 12 font units.
constexpr int kCell = 32, kGrid = 16;
constexpr float kUnitsWide = 6.0f, kUnitsHigh = 12.0f, kTop = 1.5f;
constexpr float kBold = 0.12f, kOutline = 0.55f;

Canvas fontTexture() {
    const int size = kCell * kGrid;
    CoverageMask ink(size, size), halo(size, size);
    for (int ch = 32; ch <= 126; ++ch) {
        const std::vector<Bar> bars = glyphBars(static_cast<unsigned char>(ch));
        if (bars.empty())
            continue;
        float inkLeft = 1e9f, inkRight = -1e9f;
        for (const Bar &b : bars) {
            inkLeft = std::min(inkLeft, b.x0);
            inkRight = std::max(inkRight, b.x1);
        }
        const float shift = (kUnitsWide - (inkRight - inkLeft)) / 2 - inkLeft;
        const kvu::GlyphCell box = kvu::glyphCell(static_cast<unsigned char>(ch));
        const float cx = box.u0 * size, cy = box.v0 * size;
        const float sx = (box.u1 - box.u0) * size / kUnitsWide,
                    sy = (box.v1 - box.v0) * size / kUnitsHigh;
        // Nothing past the cell (the widest glyph's rim would reach over): a
        // neighbour's ink in the border would show in the smaller mipmaps.
        const float left = float((ch % kGrid) * kCell), top = float((ch / kGrid) * kCell);
        auto clampX = [&](float x) { return std::clamp(x, left, left + kCell); };
        auto clampY = [&](float y) { return std::clamp(y, top, top + kCell); };
        for (const Bar &b : bars) {
            auto rect = [&](CoverageMask &m, float grow) {
                m.fillRect(clampX(cx + (b.x0 + shift - grow) * sx),
                           clampY(cy + (b.y0 + kTop - grow) * sy),
                           clampX(cx + (b.x1 + shift + grow) * sx),
                           clampY(cy + (b.y1 + kTop + grow) * sy));
            };
            rect(ink, kBold);
            rect(halo, kOutline);
        }
    }
    // White glyphs in a dark rim, so text reads over sky and ground alike.
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a = ink.coverage(x, y), h = halo.coverage(x, y);
            const float alpha = std::max(a, h * 0.75f);
            const float white = alpha > 0 ? a / alpha : 0;
            c.at(x, y) = glm::vec4(glm::vec3(std::min(1.0f, white)), alpha);
        }
    return c;
}

// The logo: a quill on a dark rounded panel beside the system's name.
Canvas logoTexture() {
    const int w = 320, h = 192;  // the 5:3 of the quad the demo draws it in
    const glm::vec3 panel(0.08f, 0.11f, 0.20f), gold(0.86f, 0.69f, 0.24f),
        white(0.97f, 0.96f, 0.92f);
    auto roundedRect = [](float x, float y, float x0, float y0, float x1, float y1, float r) {
        const float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
        const float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
    };
    CoverageMask body(w, h), rim(w, h), quill(w, h), spine(w, h), word(w, h), rule(w, h);
    body.fill([&](float x, float y) { return roundedRect(x, y, 4, 4, w - 4, h - 4, 26); });
    rim.fill([&](float x, float y) {
        return roundedRect(x, y, 4, 4, w - 4, h - 4, 26) &&
               !roundedRect(x, y, 9, 9, w - 9, h - 9, 21);
    });
    // The quill: a slanted feather vane, its shaft and nib, lower left to upper right.
    const glm::vec2 base(44, 160), tip(112, 30);
    const glm::vec2 axis = glm::normalize(tip - base), normal(-axis.y, axis.x);
    const float length = glm::length(tip - base);
    quill.fill([&](float x, float y) {
        const glm::vec2 p = glm::vec2(x, y) - base;
        const float along = glm::dot(p, axis) / length, across = glm::dot(p, normal);
        if (along < 0.18f || along > 1.0f)
            return false;
        const float t = (along - 0.18f) / 0.82f;
        const float widthHere = 26.0f * std::sin(3.14159f * std::pow(t, 0.7f));
        // A notch in the vane gives it a feather's look.
        if (t > 0.45f && t < 0.5f && across > 0)
            return false;
        return std::abs(across - 4.0f * t) < widthHere * 0.5f;
    });
    spine.fill([&](float x, float y) {
        const glm::vec2 p = glm::vec2(x, y) - base;
        const float along = glm::dot(p, axis) / length, across = glm::dot(p, normal);
        return along > -0.02f && along < 0.95f &&
               std::abs(across) < 1.6f + (along < 0.1f ? 1.2f : 0.0f);
    });
    // The name in the stroke font, scaled up.
    const std::string name = "Quillon";
    const float scale = 4.2f;
    float penX = 132, penY = 70;
    for (char ch : name) {
        for (const Bar &b : glyphBars(static_cast<unsigned char>(ch)))
            word.fillRect(penX + (b.x0 - 0.1f) * scale, penY + (b.y0 - 0.1f) * scale,
                          penX + (b.x1 + 0.1f) * scale, penY + (b.y1 + 0.1f) * scale);
        char text[2] = {ch, 0};
        penX += float(stb_easy_font_width(text)) * scale;
    }
    rule.fillRect(134, 122, penX - 4, 126);

    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = body.coverage(x, y);
            if (a <= 0)
                continue;
            glm::vec3 colour = panel * (1.0f + 0.25f * (1.0f - float(y) / h));
            colour = glm::mix(colour, gold, rim.coverage(x, y));
            colour = glm::mix(colour, white * 0.92f, quill.coverage(x, y));
            colour = glm::mix(colour, gold, spine.coverage(x, y));
            colour = glm::mix(colour, white, word.coverage(x, y));
            colour = glm::mix(colour, gold, rule.coverage(x, y));
            c.at(x, y) = glm::vec4(colour, a * 0.92f + 0.08f * a * rim.coverage(x, y));
        }
    return c;
}

}  // namespace

void addGlyphTextures(ContentSet &out) {
    out.add(kTextures + "font.tga", kf::writeTga(fontTexture().toImage()));
    out.add(kTextures + "logo.tga", kf::writeTga(logoTexture().toImage()));
}

}  // namespace quillon::content
