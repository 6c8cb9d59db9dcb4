/*
 * Keeps the library's single OpenGL context in g_gl and works on the window behind it.
 * createGlContext drops any earlier context, checks the device context, settles the window's pixel
 * format, makes the new context current and tests its version; g_gl is filled only after every
 * step has succeeded, so a failed call leaves it empty. presentFrame, outputAspect and
 * destroyGlContext all start from g_gl and cope with it being empty.
 */
#include "gl_context.h"
#include "gl_version.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdint>

namespace kvu {
namespace {

struct GlContextState {
    HDC dc = nullptr;
    HGLRC context = nullptr;
};
GlContextState g_gl;

bool hasSuitablePixelFormat(HDC dc, int format) {
    PIXELFORMATDESCRIPTOR pfd{};
    if (!DescribePixelFormat(dc, format, sizeof pfd, &pfd))
        return false;
    // All three flags must be present, hence the comparison with need instead of a test for
    // non-zero.
    const DWORD need = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    return (pfd.dwFlags & need) == need && pfd.iPixelType == PFD_TYPE_RGBA && pfd.cDepthBits > 0;
}

bool ensurePixelFormat(HDC dc) {
    // A window keeps its first pixel format: on a second initOpenGL for the
    // same window, use the one it has.
    int current = GetPixelFormat(dc);
    if (current > 0)
        return hasSuitablePixelFormat(dc, current);

    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(dc, &pfd);
    // ChoosePixelFormat returns the nearest match, which may lack something asked for, so the
    // result is checked before SetPixelFormat fixes it for the window.
    if (format <= 0 || !hasSuitablePixelFormat(dc, format))
        return false;
    return SetPixelFormat(dc, format, &pfd) != FALSE;
}

}  // namespace

bool createGlContext(int hDC) {
    destroyGlContext();
    HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(hDC)));
    if (!dc || GetObjectType(dc) != OBJ_DC || !WindowFromDC(dc))
        return false;
    if (!ensurePixelFormat(dc))
        return false;

    HGLRC context = wglCreateContext(dc);
    if (!context)
        return false;
    if (!wglMakeCurrent(dc, context)) {
        wglDeleteContext(context);
        return false;
    }
    // glGetString needs a current context, so the version can't be checked any earlier; a refusal
    // has to unmake and delete the context again.
    int major = 0, minor = 0;
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    if (!parseGlVersion(version, major, minor) || major < 2) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        return false;
    }
    g_gl.dc = dc;
    g_gl.context = context;
    return true;
}

void destroyGlContext() {
    if (!g_gl.context)
        return;
    // Unmade only if it is the current one, so another context current on this thread is left
    // alone.
    if (wglGetCurrentContext() == g_gl.context)
        wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(g_gl.context);
    g_gl = GlContextState{};
}

void presentFrame() {
    if (g_gl.context)
        SwapBuffers(g_gl.dc);
}

float outputAspect() {
    // The window's client area rather than GL_VIEWPORT: the engine may leave
    // a shadow map's viewport set after a render. The programs size the
    // engine's viewport to the client area.
    static float lastAspect = 4.0f / 3.0f;
    // A minimised window has an empty client area, which would give a zero or undefined ratio, so
    // the last good one is kept. 1280 by 720 gives about 1.78.
    RECT client{};
    HWND window = g_gl.dc ? WindowFromDC(g_gl.dc) : nullptr;
    if (window && GetClientRect(window, &client) && client.right > 0 && client.bottom > 0)
        lastAspect = static_cast<float>(client.right) / static_cast<float>(client.bottom);
    return lastAspect;
}

}  // namespace kvu
