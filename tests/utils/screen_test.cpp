// What reaches the screen: the swap, then the utilities and the engine
// together (a context, the engine started on it, a textured quad and a line of
// text drawn by one render, presented by the swap and read back from the
// display). One process runs these in turn, so their window has the spot of
// the display to itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <filesystem>

#include "KorvaneUtils.h"
#include "smoke_scene.h"
#include "test_window.h"

namespace fs = std::filesystem;

namespace {

using kvu_test::kScreenTestHeight;
using kvu_test::kScreenTestWidth;
using kvu_test::screenTestWindow;
static_assert(kScreenTestWidth == kvu_smoke::kWidth && kScreenTestHeight == kvu_smoke::kHeight);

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
        root = fs::temp_directory_path() / "kvu-smoke";
        fs::remove_all(root);
        ASSERT_TRUE(kvu_smoke::writeContent(root, KVU_TEST_BIN_DIR, KVU_TEST_FIXTURES));
        ASSERT_TRUE(initOpenGL(screenTestWindow().dcWord()));
        materials = kvu_smoke::startEngine(root);
        ASSERT_NE(materials.font, 0u) << "the engine did not start or load the materials";
    }
    void TearDown() override {
        release();
        releaseOpenGL();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void present() {
        render();
        swapBuffers();
        glFinish();
    }

    fs::path root;
    kvu_smoke::Materials materials;
};

TEST_F(EngineSmokeTest, QuadAndTextAppearWhereTheyMustAndOnlyForOneRender) {
    auto &window = screenTestWindow();
    kvu_smoke::requestOverlays(materials);
    present();
    for (const kvu_smoke::Probe &p : kvu_smoke::kFrameProbes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(window.shownPixel(p.x, p.y), p.want);
    }

    // Overlays and text last for one render only.
    present();
    EXPECT_EQ(window.shownPixel(120, 15), kvu_smoke::kClear);
    EXPECT_EQ(window.shownPixel(30, 60), kvu_smoke::kClear);
}

TEST_F(EngineSmokeTest, BadTextInputDrawsNothing) {
    // Where "BA" at (0.1, 0.5), 0.2 high, puts its glyphs: x 16..36, y 50..70.
    auto inkedPixels = [] {
        int inked = 0;
        for (int y = 46; y < 74; y += 2)
            for (int x = 12; x < 40; x += 2)
                inked += screenTestWindow().shownPixel(x, y) != kvu_smoke::kClear;
        return inked;
    };
    showText("BA", 0.1f, 0.5f, 0.2f, 0, materials.font);
    present();
    ASSERT_GT(inkedPixels(), 0) << "the same text with its font shows";

    showText(nullptr, 0.1f, 0.5f, 0.2f, 0, materials.font);
    showText("BA", 0.1f, 0.5f, 0.2f, 0, 0);                      // no font material
    showText("BA", 0.1f, 0.5f, 0.2f, 0, materials.font + 1000);  // unknown material
    showText("BA", 0.1f, 0.5f, 0.0f, 0, materials.font);         // no size
    present();
    EXPECT_EQ(inkedPixels(), 0);
}

// A reloaded material binds each texture to the sampler its new list names,
// not where the old list had it: one of the two samplers is not in the
// overlay shader, and the two swap places.
TEST_F(EngineSmokeTest, AReloadedMaterialBindsTexturesByItsNewSamplerList) {
    auto shownWith = [&](const char *first, const char *second) {
        const std::string xml = std::string("<Material><Shader source=\"overlay.shader.xml\"/>") +
                                "<Sampler name=\"" + first + "\" map=\"smoke_quad.tga\"/>" +
                                "<Sampler name=\"" + second +
                                "\" map=\"smoke_font.tga\"/></Material>";
        EXPECT_TRUE(loadResource(materials.quad, xml.data(), static_cast<uint32_t>(xml.size())));
        kvu_smoke::requestOverlays(materials);
        present();
        return screenTestWindow().shownPixel(120, 15);  // the quad's top half
    };
    EXPECT_EQ(shownWith("albedoMap", "notInTheShader"), RGB(255, 0, 0)) << "the quad's own texture";
    // The font's texture is clear at that point of the quad.
    EXPECT_EQ(shownWith("notInTheShader", "albedoMap"), kvu_smoke::kClear) << "the font's texture";
}

// The demo's generated font: a glyph where its byte's cell says, nothing for
// a space.
TEST_F(EngineSmokeTest, TheDemosFontShowsAGlyphAndABlankSpace) {
    const fs::path content = fs::path(KVU_TEST_BIN_DIR) / "content";
    ASSERT_TRUE(fs::exists(content / "materials" / "font.material.xml"));
    KvResource font = addResource(KvResourceType_Material, "font.material.xml", 0);
    ASSERT_TRUE(loadResourcesFromDisk(content.string().c_str()));

    // Glyphs 0.5 high on 160x100: 50 px high, 25 px wide, over x 16..41, y 20..70.
    auto brightPixels = [](const char *text, KvResource material) {
        showText(text, 0.1f, 0.2f, 0.5f, 0, material);
        render();
        swapBuffers();
        glFinish();
        int bright = 0;
        for (int y = 20; y < 70; ++y)
            for (int x = 16; x < 41; ++x)
                bright += GetGValue(screenTestWindow().shownPixel(x, y)) > 160;
        return bright;
    };
    EXPECT_GT(brightPixels("#", font), 50);
    EXPECT_EQ(brightPixels(" ", font), 0);
}

}  // namespace
