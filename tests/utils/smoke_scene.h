// The scene both engine smoke tests draw: a content folder of two overlay
// materials (a two-colour quad texture and a font whose only visible glyph is
// 'A'), the engine started on it, one frame of a quad and a line of text, and
// the pixels that frame must show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KorvaneUtils.h"
#include "material_format.h"

namespace kvu_smoke {

namespace fs = std::filesystem;

// Every probe below is placed for this client area.
constexpr int kWidth = 160, kHeight = 100;
constexpr COLORREF kClear = RGB(51, 51, 51);  // the fixture pipeline clears to 0.2 grey

inline std::string slurp(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool spit(const fs::path &file, const std::string &bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return bool(out);
}

// A BGRA image as a TGA file, through the library's own encoder.
inline bool writeTexture(const fs::path &file, uint32_t w, uint32_t h,
                         const std::vector<unsigned char> &bgra) {
    char *data = nullptr;
    uint32_t size = 0;
    if (!createTGAImage(bgra.data(), w, h, 32, &data, &size))
        return false;
    bool ok = spit(file, std::string(data, size));
    freeMem(data);
    return ok;
}

// 16x16 cells of 8x8 texels; only the cell of 'A' is opaque white, so text
// shows exactly where 'A' lands and nothing where any other byte does.
constexpr int kFontEdge = 128, kCellTexels = kFontEdge / 16;
inline std::vector<unsigned char> fontTexels() {
    std::vector<unsigned char> px(kFontEdge * kFontEdge * 4, 0);
    const int col = 'A' % 16, row = 'A' / 16;
    for (int y = row * kCellTexels; y < (row + 1) * kCellTexels; ++y)
        for (int x = col * kCellTexels; x < (col + 1) * kCellTexels; ++x)
            for (int c = 0; c < 4; ++c)
                px[(y * kFontEdge + x) * 4 + c] = 255;
    return px;
}

// Top half red, bottom half blue, opaque: shows the quad is upright.
inline std::vector<unsigned char> quadTexels() {
    std::vector<unsigned char> px(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char *p = &px[(y * 4 + x) * 4];
            p[0] = y < 2 ? 0 : 255;  // B
            p[1] = 0;
            p[2] = y < 2 ? 255 : 0;  // R
            p[3] = 255;
        }
    return px;
}

// root/pipeline.xml and root/content/{materials,shaders,textures}. The
// engine's own overlay shader and sampler name when the generated content
// exists in bin; the fixture's otherwise.
inline bool writeContent(const fs::path &root, const fs::path &bin, const fs::path &fixtures) {
    const fs::path content = root / "content";
    const fs::path shaders = bin / "content" / "shaders";
    const fs::path shader = shaders / "overlay.shader.xml";
    bool ok = spit(content / "shaders" / "overlay.shader.xml",
                   slurp(fs::exists(shader) ? shader : fixtures / "overlay.shader.xml"));
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(shaders, ec))  // its includes
        if (e.path().extension() == ".glsl")
            ok = spit(content / "shaders" / e.path().filename(), slurp(e.path())) && ok;
    std::string sampler = "albedoMap";
    fs::path realFont = bin / "content" / "materials" / "font.material.xml";
    if (fs::exists(realFont)) {
        std::string xml = slurp(realFont);
        auto desc =
            kv::formats::parseMaterial(reinterpret_cast<const uint8_t *>(xml.data()), xml.size());
        if (desc && !desc->samplers.empty())
            sampler = desc->samplers.front().first;
    }
    // Names of their own, so the demo's font can join the same engine.
    for (const char *name : {"smoke_font", "smoke_quad"}) {
        ok = spit(content / "materials" / (std::string(name) + ".material.xml"),
                  "<Material><Shader source=\"overlay.shader.xml\"/><Sampler name=\"" + sampler +
                      "\" map=\"" + name + ".tga\"/></Material>") &&
             ok;
    }
    ok =
        writeTexture(content / "textures" / "smoke_font.tga", kFontEdge, kFontEdge, fontTexels()) &&
        ok;
    ok = writeTexture(content / "textures" / "smoke_quad.tga", 4, 4, quadTexels()) && ok;
    return spit(root / "pipeline.xml", slurp(fixtures / "pipeline.xml")) && ok;
}

struct Materials {
    KvResource font = 0, quad = 0;
};

// With a current context: the engine started on root/pipeline.xml with a
// kWidth x kHeight viewport and both materials loaded. Empty handles on failure.
inline Materials startEngine(const fs::path &root) {
    Materials m;
    if (!init((root / "pipeline.xml").string().c_str()))
        return m;
    resize(0, 0, kWidth, kHeight);
    setResourcePath(KvResourceType_Material, "materials");
    setResourcePath(KvResourceType_Shader, "shaders");
    setResourcePath(KvResourceType_Texture, "textures");
    KvResource font = addResource(KvResourceType_Material, "smoke_font.material.xml", 0);
    KvResource quad = addResource(KvResourceType_Material, "smoke_quad.material.xml", 0);
    if (font && quad && loadResourcesFromDisk((root / "content").string().c_str()) &&
        queryUnloadedResource() == 0)
        m = {font, quad};
    return m;
}

// Requests one frame's quad and text; the next render draws them.
inline void requestOverlays(const Materials &m) {
    // The quad over x 0.6..0.9, y 0.1..0.3 covers pixels 96..144, 10..30.
    showOverlay(0.6f, 0.1f, 0, 0, 0.9f, 0.1f, 1, 0, 0.9f, 0.3f, 1, 1, 0.6f, 0.3f, 0, 1, 0, m.quad);
    // Glyphs 0.2 high are 20 px, so 10 px wide on any window shape: "B" over
    // x 16..26 and "A" over 26..36, y 50..70.
    showText("BA", 0.1f, 0.5f, 0.2f, 1, m.font);
}

struct Probe {
    const char *what;
    int x, y;
    COLORREF want;
};
// What requestOverlays' frame shows, in client coordinates; a texture filter
// may blur a texel's width at any edge, so probes keep 1.5 px off them.
inline const Probe kFrameProbes[] = {
    {"quad, top half", 120, 15, RGB(255, 0, 0)},
    {"quad, bottom half", 120, 25, RGB(0, 0, 255)},
    {"left of the quad", 85, 20, kClear},
    {"glyph B, a transparent cell", 21, 60, kClear},
    {"glyph A, near its left edge", 28, 60, RGB(255, 255, 255)},
    {"glyph A, near its right edge", 34, 60, RGB(255, 255, 255)},
    {"past glyph A", 38, 60, kClear},
    {"above the text", 30, 47, kClear},
    {"below the text", 30, 73, kClear},
};

}  // namespace kvu_smoke
