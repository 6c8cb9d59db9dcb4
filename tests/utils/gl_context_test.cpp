#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KorvaneUtils.h"
#include "gl_version.h"
#include "test_window.h"

namespace {

using kvu_test::sharedWindow;

TEST(InitOpenGL, MakesACurrentDoubleBufferedContextOfAtLeast2_0) {
    auto &window = sharedWindow();
    ASSERT_NE(window.dc(), nullptr);
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), window.dc());

    int major = 0, minor = 0;
    ASSERT_TRUE(
        kvu::parseGlVersion(reinterpret_cast<const char *>(glGetString(GL_VERSION)), major, minor));
    EXPECT_GE(major, 2);
    GLint depthBits = 0, stencilBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
    EXPECT_EQ(doubleBuffered, GL_TRUE);

    releaseOpenGL();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST(InitOpenGL, RefusesWhatIsNotAWindowDcAndLeavesNoContext) {
    HDC memoryDc = CreateCompatibleDC(nullptr);
    HWND gone =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC goneDc = GetDC(gone);
    ReleaseDC(gone, goneDc);
    DestroyWindow(gone);

    struct Case {
        const char *what;
        int dc;
    };
    const Case cases[] = {
        {"null", 0},
        {"garbage", 0x12345678},
        {"all bits", -1},
        {"memory DC", static_cast<int>(reinterpret_cast<uintptr_t>(memoryDc))},
        {"DC of a destroyed window", static_cast<int>(reinterpret_cast<uintptr_t>(goneDc))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(initOpenGL(c.dc));
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        swapBuffers();  // nothing to present, nothing to break
    }
    DeleteDC(memoryDc);
}

// Run by its own ctest entry (InitOpenGL.RefusesAContextBelow2_0.WithGl1_4),
// with the driver held below 2.0.
TEST(InitOpenGL, RefusesAContextBelow2_0) {
    const char *held = std::getenv("MESA_GL_VERSION_OVERRIDE");
    int major = 0, minor = 0;
    ASSERT_TRUE(held && kvu::parseGlVersion(held, major, minor) && major < 2)
        << "run with MESA_GL_VERSION_OVERRIDE below 2.0 (it is " << (held ? held : "unset") << ")";
    auto &window = sharedWindow();
    EXPECT_FALSE(initOpenGL(window.dcWord()));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    releaseOpenGL();
}

// A failed call must not leave the earlier context current, or a caller that ignores the result
// would go on drawing to the old window.
TEST(InitOpenGL, FailureReleasesTheContextItHadBefore) {
    auto &window = sharedWindow();
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    EXPECT_FALSE(initOpenGL(0));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    releaseOpenGL();
}

// Windows lets a window's pixel format be set only once, so later calls on the same window have to
// work with the format already in place.
TEST(InitOpenGL, WorksAgainOnTheSameWindowAfterRelease) {
    auto &window = sharedWindow();
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    releaseOpenGL();
    ASSERT_TRUE(initOpenGL(window.dcWord()));  // the pixel format is already set
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    ASSERT_TRUE(initOpenGL(window.dcWord()));  // and without a release in between
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    releaseOpenGL();
}

// Covers release and swap both before a context exists and after it is gone; the second release in
// a row must do nothing.
TEST(ReleaseOpenGL, IsHarmlessWithoutAContextAndTwice) {
    releaseOpenGL();
    swapBuffers();
    auto &window = sharedWindow();
    ASSERT_TRUE(initOpenGL(window.dcWord()));
    releaseOpenGL();
    releaseOpenGL();
    swapBuffers();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// The size is the 18-byte TGA header plus 2 * 2 * 4 = 16 pixel bytes, 34 in all. A row is 8 bytes,
// so the second input row, starting with 9, comes at offset 18 and the first, starting with 1, at
// 26.
TEST(CreateTGAImage, EncodesThroughTheExportAndFreesWithFreeMem) {
    const unsigned char bgra[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    char *data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(createTGAImage(bgra, 2, 2, 32, &data, &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 18u + sizeof bgra);
    // Bottom row first in the file.
    EXPECT_EQ(static_cast<unsigned char>(data[18]), 9);
    EXPECT_EQ(static_cast<unsigned char>(data[18 + 8]), 1);
    freeMem(data);
    freeMem(nullptr);
}

TEST(CreateTGAImage, FailsCleanlyOnBadArguments) {
    const unsigned char px[3] = {0, 0, 0};
    struct Case {
        const char *what;
        const unsigned char *pixels;
        uint32_t w, h, bpp;
        bool outData, outSize;
    };
    const Case cases[] = {{"null pixels", nullptr, 1, 1, 24, true, true},
                          {"null data out", px, 1, 1, 24, false, true},
                          {"null size out", px, 1, 1, 24, true, false},
                          {"zero edge", px, 0, 1, 24, true, true},
                          {"bad depth", px, 1, 1, 15, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs start with values a failure must overwrite, so the null and 0 expected
        // below prove that the call reset them and did not just leave them alone.
        char *data = reinterpret_cast<char *>(1);
        uint32_t size = 99;
        EXPECT_FALSE(createTGAImage(c.pixels, c.w, c.h, c.bpp, c.outData ? &data : nullptr,
                                    c.outSize ? &size : nullptr));
        // An output that was passed as null still holds its starting value, so only those really
        // handed over are checked.
        if (c.outData) {
            EXPECT_EQ(data, nullptr);
        }
        if (c.outSize) {
            EXPECT_EQ(size, 0u);
        }
    }
}

// Text that can't be drawn (no text, no font material, an unknown one) is
// checked on the screen: EngineSmokeTest.BadTextInputDrawsNothing.
TEST(UtilityBadInput, NoContentFolderIsRefused) {
    EXPECT_FALSE(loadResourcesFromDisk(nullptr));
}

}  // namespace
