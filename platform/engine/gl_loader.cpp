/*
 * Fills a Functions table with the driver's addresses for the current OpenGL context. load
 * resolves each listed name through lookup, gives up at the first missing core entry, and treats
 * framebuffer objects and anisotropic filtering as optional, asking hasExtension about them. A
 * context must be current first, because wglGetProcAddress and glGetString both answer for the
 * current one.
 */
#include "gl_loader.h"

#include <cstring>

namespace kv::gl {

namespace {

void *lookup(const char *name) {
    void *p = reinterpret_cast<void *>(wglGetProcAddress(name));
    // Some drivers return small integers instead of null for a missing name.
    auto value = reinterpret_cast<intptr_t>(p);
    if (value >= -1 && value <= 3)
        return nullptr;
    return p;
}

}  // namespace

bool hasExtension(const char *name) {
    const char *all = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (!all || !name)
        return false;
    size_t length = std::strlen(name);
    // A hit counts only as a whole word between spaces or string ends. Searching for
    // GL_EXT_texture inside GL_EXT_texture3D finds the text but then sees '3', so the scan goes on
    // behind it.
    for (const char *p = all; (p = std::strstr(p, name)) != nullptr; p += length) {
        bool startOk = p == all || p[-1] == ' ';
        bool endOk = p[length] == ' ' || p[length] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

bool load(Functions &out, const char **missing) {
    // Collected in a local so that a failed load leaves out as it was.
    Functions f;
#define KV_GL_LOAD(type, name)                                                                     \
    f.name = reinterpret_cast<type>(lookup(#name));                                                \
    if (!f.name) {                                                                                 \
        if (missing)                                                                               \
            *missing = #name;                                                                      \
        return false;                                                                              \
    }
    KV_GL_FUNCTIONS(KV_GL_LOAD)
#undef KV_GL_LOAD
    if (hasExtension("GL_EXT_framebuffer_object")) {
        // Starts true, and one unresolved entry turns it off without failing the load. Other
        // framebuffer pointers may still be set then, so this flag is what tells whether the set
        // is complete.
        f.hasFramebuffers = true;
#define KV_GL_LOAD_FBO(type, name)                                                                 \
    f.name = reinterpret_cast<type>(lookup(#name));                                                \
    if (!f.name)                                                                                   \
        f.hasFramebuffers = false;
        KV_GL_FBO_FUNCTIONS(KV_GL_LOAD_FBO)
#undef KV_GL_LOAD_FBO
    }
    f.hasAnisotropy = hasExtension("GL_EXT_texture_filter_anisotropic");
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    f.softwareRasterizer =
        renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                     std::strstr(renderer, "Software") || std::strstr(renderer, "GDI Generic"));
    out = f;
    return true;
}

}  // namespace kv::gl
