// The OpenGL entry points past 1.1 that the renderer uses. opengl32.dll exports
// only 1.1, so the rest come from wglGetProcAddress once a context is current.
// Hand-written: no Debian-packaged loader builds for this target.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace kv::gl {

// Each X(type, name) row is expanded twice: into a pointer member of Functions and into a lookup
// in load, which turns name into the string it asks the driver for. The name must therefore be
// spelled exactly as the driver exports it, and the type must fit its signature, since load casts
// without any check. A row added here becomes mandatory: load returns false where the driver lacks
// it. Each row but the last needs its trailing backslash, or the list ends early.
#define KV_GL_FUNCTIONS(X)                                                                         \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                     \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                           \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                     \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                       \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                       \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                     \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                         \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                               \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                       \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                         \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                             \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                     \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                           \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                             \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                             \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                             \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                             \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                           \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                           \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                           \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                 \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                               \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)

// Framebuffer objects are an extension at 2.0; without them lights cast no shadow.
#define KV_GL_FBO_FUNCTIONS(X)                                                                     \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT)                                           \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT)                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT)                             \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT)

// The resolved entry points together with what the driver can do. A new table has null pointers
// and false flags; load fills one of its own and copies it out whole on success. On Windows these
// addresses are tied to the context's pixel format, so a table loaded for one context must not be
// assumed valid for an unrelated one. Members keep their GL names, so a call reads like plain GL
// with the table in front, as in g.glUseProgram(0).
struct Functions {
// The row X(PFNGLUSEPROGRAMPROC, glUseProgram) becomes the member PFNGLUSEPROGRAMPROC glUseProgram
// = nullptr, so a row needs no second declaration here.
#define KV_GL_MEMBER(type, name) type name = nullptr;
    KV_GL_FUNCTIONS(KV_GL_MEMBER)
    KV_GL_FBO_FUNCTIONS(KV_GL_MEMBER)
#undef KV_GL_MEMBER
    bool hasFramebuffers = false;
    // Setting the anisotropy parameter without the extension is a GL error, so texture uploads
    // test this flag first, and softwareRasterizer with it.
    bool hasAnisotropy = false;
    // Anisotropic filtering costs a software rasteriser several times the
    // frame; there the option is kept but not applied.
    bool softwareRasterizer = false;
};

// The functions for the current context; false (naming the first missing one)
// when the driver lacks any 2.0 entry point.
bool load(Functions &out, const char **missing);

// True when name stands as a whole word in the current context's extension string; false for a
// null name or when the driver gives no string. The string is searched anew on each call, so keep
// the answer, as load does in its flags, instead of asking per draw.
bool hasExtension(const char *name);

}  // namespace kv::gl
