// What reaches the screen: the swap, then the utilities and the engine
// together (a context, the engine started on it, a textured quad and a line of
// text drawn by one render, presented by the swap and read back from the
// display). One process runs these in turn, so their window has the spot of
// the display to itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "KorvaneUtils.h"
#include "material_format.h"
#include "test_window.h"

namespace fs = std::filesystem;

namespace {

using kvu_test::kScreenTestHeight;
using kvu_test::kScreenTestWidth;
using kvu_test::screenTestWindow;
constexpr COLORREF kClear = RGB(51, 51, 51);  // the fixture pipeline clears to 0.2 grey

std::string slurp(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void spit(const fs::path &file, const std::string &bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A BGRA image as a TGA file, through the library's own encoder.
void writeTexture(const fs::path &file, uint32_t w, uint32_t h, const std::vector<unsigned char> &bgra) {
    char *data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(createTGAImage(bgra.data(), w, h, 32, &data, &size));
    spit(file, std::string(data, size));
    freeMem(data);
}

// 16x16 cells of 4x4 texels; only the cell of 'A' is opaque white, so text
// shows exactly where 'A' lands and nothing where any other byte does.
std::vector<unsigned char> fontTexels() {
    std::vector<unsigned char> px(64 * 64 * 4, 0);
    const int col = 'A' % 16, row = 'A' / 16;
    for (int y = row * 4; y < row * 4 + 4; ++y)
        for (int x = col * 4; x < col * 4 + 4; ++x)
            for (int c = 0; c < 4; ++c)
                px[(y * 64 + x) * 4 + c] = 255;
    return px;
}

// Top half red, bottom half blue, opaque: shows the quad is upright.
std::vector<unsigned char> quadTexels() {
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

TEST(SwapBuffers, PutsTheDrawnFrameOnTheScreen) {
    auto &window = screenTestWindow();
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    glViewport(0, 0, kScreenTestWidth, kScreenTestHeight);
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 255, 0)}) {
        SCOPED_TRACE(colour);
        glClearColor(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        EXPECT_NE(window.shownPixel(80, 50), colour);  // still in the back buffer
        swapBuffers();
        glFinish();
        EXPECT_EQ(window.shownPixel(80, 50), colour);
    }
    releaseOpenGL();
}

class EngineSmokeTest : public testing::Test {
protected:
    void SetUp() override {
        bin = fs::path(KVU_TEST_BIN_DIR);
        fixtures = fs::path(KVU_TEST_FIXTURES);
        root = fs::temp_directory_path() / "kvu-smoke";
        fs::remove_all(root);
        content = root / "content";

        // The engine's own overlay shader and sampler name when the generated
        // content exists; the fixture's otherwise.
        fs::path shader = bin / "content" / "shaders" / "overlay.shader.xml";
        spit(content / "shaders" / "overlay.shader.xml",
             slurp(fs::exists(shader) ? shader : fixtures / "overlay.shader.xml"));
        std::string sampler = "albedoMap";
        fs::path realFont = bin / "content" / "materials" / "font.material.xml";
        if (fs::exists(realFont)) {
            std::string xml = slurp(realFont);
            auto desc = kv::formats::parseMaterial(reinterpret_cast<const uint8_t *>(xml.data()), xml.size());
            if (desc && !desc->samplers.empty())
                sampler = desc->samplers.front().first;
        }
        for (const char *name : {"font", "quad"}) {
            spit(content / "materials" / (std::string(name) + ".material.xml"),
                 "<Material><Shader source=\"overlay.shader.xml\"/><Sampler name=\"" + sampler +
                     "\" map=\"" + name + ".tga\"/></Material>");
        }
        writeTexture(content / "textures" / "font.tga", 64, 64, fontTexels());
        writeTexture(content / "textures" / "quad.tga", 4, 4, quadTexels());
        spit(root / "pipeline.xml", slurp(fixtures / "pipeline.xml"));
    }
    void TearDown() override {
        release();
        releaseOpenGL();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Context, engine and viewport up, both materials loaded from disk.
    void start() {
        auto &window = screenTestWindow();
        ASSERT_TRUE(initOpenGL(window.dcWord()));
        ASSERT_TRUE(init((root / "pipeline.xml").string().c_str()));
        resize(0, 0, kScreenTestWidth, kScreenTestHeight);
        setResourcePath(KvResourceType_Material, "materials");
        setResourcePath(KvResourceType_Shader, "shaders");
        setResourcePath(KvResourceType_Texture, "textures");
        font = addResource(KvResourceType_Material, "font.material.xml", 0);
        quad = addResource(KvResourceType_Material, "quad.material.xml", 0);
        ASSERT_NE(font, 0u);
        ASSERT_NE(quad, 0u);
        ASSERT_TRUE(loadResourcesFromDisk(content.string().c_str()));
        EXPECT_EQ(queryUnloadedResource(), 0u);
    }
    void present() {
        render();
        swapBuffers();
        glFinish();
    }

    fs::path bin, fixtures, root, content;
    KvResource font = 0, quad = 0;
};

TEST_F(EngineSmokeTest, QuadAndTextAppearWhereTheyMustAndOnlyForOneRender) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto &window = screenTestWindow();

    // On 160x100: the quad over x 0.6..0.9, y 0.1..0.3 covers pixels 96..144, 10..30.
    showOverlay(0.6f, 0.1f, 0, 0, 0.9f, 0.1f, 1, 0, 0.9f, 0.3f, 1, 1, 0.6f, 0.3f, 0, 1, 0, quad);
    // Glyphs 0.2 high are 20 px, so 10 px wide on any window shape: "B" over
    // x 16..26 and "A" over 26..36, y 50..70.
    showText("BA", 0.1f, 0.5f, 0.2f, 1, font);
    present();

    struct Probe {
        const char *what;
        int x, y;
        COLORREF want;
    };
    const Probe probes[] = {
        {"quad, top half", 120, 15, RGB(255, 0, 0)},
        {"quad, bottom half", 120, 25, RGB(0, 0, 255)},
        {"left of the quad", 85, 20, kClear},
        {"glyph B, a transparent cell", 21, 60, kClear},
        {"glyph A, left edge", 27, 60, RGB(255, 255, 255)},
        {"glyph A, right edge", 35, 60, RGB(255, 255, 255)},
        {"past glyph A", 38, 60, kClear},
        {"above the text", 30, 47, kClear},
        {"below the text", 30, 73, kClear},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(window.shownPixel(p.x, p.y), p.want);
    }

    // Overlays and text last for one render only.
    present();
    EXPECT_EQ(window.shownPixel(120, 15), kClear);
    EXPECT_EQ(window.shownPixel(30, 60), kClear);
}

TEST_F(EngineSmokeTest, BadTextInputDrawsNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    showText(nullptr, 0.1f, 0.5f, 0.2f, 0, font);
    showText("BA", 0.1f, 0.5f, 0.2f, 0, font + 1000);  // unknown material
    showText("BA", 0.1f, 0.5f, 0.0f, 0, font);         // no size
    present();
    EXPECT_EQ(screenTestWindow().shownPixel(30, 60), kClear);
}

}  // namespace
