// GPU copies of geometry and textures, shader programs per context, and the
// GL state every pass starts from.
#include <cstdint>
#include <string>
#include <vector>

#include "gl_renderer_impl.h"

namespace kv::gl {

// GPU objects --------------------------------------------------------------

const GpuGeometry *GlRenderer::geometry(KvResource handle, const Resource &res) {
    // An entry is reused while its version equals the resource's; any difference uploads all six
    // arrays again. res.geometry is dereferenced below without a test, so the caller must pass a
    // resource that has one.
    auto [it, fresh] = geometries_.try_emplace(handle);
    GpuGeometry &gpu = it->second;
    if (!fresh && gpu.version == res.version)
        return &gpu;
    // A fresh entry owns no buffers yet. An outdated one must give up its six first, or
    // glGenBuffers would overwrite the names and leak them.
    if (!fresh)
        g.glDeleteBuffers(6, gpu.buffers);
    const formats::GeometryData &data = *res.geometry;
    g.glGenBuffers(6, gpu.buffers);
    // An empty array still fills its slot with a zero-byte buffer, so slot numbers mean the same
    // for every geometry.
    auto upload = [&](int slot, GLenum target, const void *bytes, size_t size) {
        g.glBindBuffer(target, gpu.buffers[slot]);
        g.glBufferData(target, static_cast<GLsizeiptr>(size), size ? bytes : nullptr,
                       GL_STATIC_DRAW);
    };
    upload(0, GL_ARRAY_BUFFER, data.positions.data(), data.positions.size() * sizeof(float));
    upload(1, GL_ARRAY_BUFFER, data.normals.data(), data.normals.size() * sizeof(float));
    upload(2, GL_ARRAY_BUFFER, data.texCoords.data(), data.texCoords.size() * sizeof(float));
    // The element count is passed as the byte count, which holds only while a joint index takes
    // one byte; the float arrays and the indices multiply by their element size.
    upload(3, GL_ARRAY_BUFFER, data.jointIndices.data(), data.jointIndices.size());
    upload(4, GL_ARRAY_BUFFER, data.jointWeights.data(), data.jointWeights.size() * sizeof(float));
    upload(5, GL_ELEMENT_ARRAY_BUFFER, data.indices.data(), data.indices.size() * sizeof(uint32_t));
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gpu.version = res.version;
    gpu.skinned = data.skinned();
    return &gpu;
}

// Gives the GL texture for a resource and, in target, the binding point it belongs to. Without a
// loaded image, or with loadTextures off, the answer is the white 2D texture, which leaves a
// colour multiplied by it unchanged. An upload binds on whichever texture unit is active and
// leaves that binding at zero, so the caller has to bind the result itself. It reads frame_ and so
// works only while a frame is being rendered.
GLuint GlRenderer::texture(KvResource handle, const Resource *res, GLenum &target) {
    target = GL_TEXTURE_2D;
    if (!res || res->state != LoadState::Loaded || !res->image || !frame_->options.loadTextures)
        return whiteTexture_;
    bool cube = res->type == KvResourceType_TextureCube;
    auto [it, fresh] = textures_.try_emplace(handle);
    GpuTexture &gpu = it->second;
    if (!fresh && gpu.version == res->version) {
        target = gpu.target;
        return gpu.id;
    }
    // An outdated entry keeps its texture name and only has its images replaced.
    if (!gpu.id)
        glGenTextures(1, &gpu.id);
    const formats::Image &image = *res->image;
    gpu.target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(gpu.target, gpu.id);
    glTexParameteri(gpu.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(gpu.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Must be set before glTexImage2D: GL then builds the smaller levels as level 0 arrives.
    // Without them the mipmapped minifying filter would make the texture incomplete.
    glTexParameteri(gpu.target, GL_GENERATE_MIPMAP, GL_TRUE);
    GLint wrap = cube ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(gpu.target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(gpu.target, GL_TEXTURE_WRAP_T, wrap);
    if (g.hasAnisotropy && !g.softwareRasterizer)
        glTexParameterf(gpu.target, GL_TEXTURE_MAX_ANISOTROPY_EXT, frame_->options.maxAnisotropy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (cube) {
        // The six square faces lie one after another in the order of the GL face constants, +X,
        // -X, +Y, -Y, +Z, -Z. At width 256 a face takes 256 * 256 * 4 = 262144 bytes, so face 2
        // starts at byte 524288.
        size_t face = size_t(image.width) * image.width * 4;
        for (GLenum i = 0; i < 6; ++i)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGBA, image.width, image.width,
                         0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data() + face * i);
    } else {
        // Rows go up top row first, so texture coordinate v 0 is the image's top.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
    }
    glBindTexture(gpu.target, 0);
    gpu.version = res->version;
    target = gpu.target;
    return gpu.id;
}

namespace {

// Builds the text of one stage in the order version line, stage define, includes, body. Line
// numbers in a compile log count through this assembled text, not through the shader's own source.
std::string assembleSource(const std::string &source, const char *stageDefine,
                           const std::vector<const std::string *> &includes) {
    // A "#version" line must stay first; the stage define and the includes follow it.
    std::string head, body = source;
    size_t start = source.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && source.compare(start, 8, "#version") == 0) {
        // "#version 120\nvoid main..." splits into head "#version 120\n" and body "void main...".
        // With no newline after the version, the whole source is the head, the body is empty, and
        // the newline is added below so the define starts its own line.
        size_t end = source.find('\n', start);
        head = source.substr(0, end == std::string::npos ? source.size() : end + 1);
        body = end == std::string::npos ? std::string() : source.substr(end + 1);
    }
    std::string out = head;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += stageDefine;
    out += '\n';
    for (const std::string *code : includes) {
        out += *code;
        out += '\n';
    }
    out += body;
    return out;
}

// ok is only ever set to false, so one flag can gather the result of both stages. The shader is
// returned even when it failed, and the caller deletes it either way.
GLuint compile(const gl::Functions &g, GLenum stage, const std::string &source, bool &ok) {
    GLuint shader = g.glCreateShader(stage);
    const char *text = source.c_str();
    g.glShaderSource(shader, 1, &text, nullptr);
    g.glCompileShader(shader);
    GLint status = GL_FALSE;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[2048] = {};
        g.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        OutputDebugStringA("Korvane: shader compile failed:\n");
        OutputDebugStringA(log);
        ok = false;
    }
    return shader;
}

}  // namespace

// Finds or builds the program for a material's shader in one context. Null means it cannot be
// drawn now: the shader is not loaded, lacks the context, waits for an include, or failed to
// build. The result is cached by shader and context until the shader's version changes or forget
// removes it.
Program *GlRenderer::program(const Resource &material, const std::string &contextId, bool rigid) {
    const ResourceRegistry &registry = *frame_->resources;
    KvResource shaderHandle = registry.find(KvResourceType_Shader, material.material->shader);
    const Resource *shader = registry.get(shaderHandle);
    if (!shader || shader->state != LoadState::Loaded || !shader->shader)
        return nullptr;
    const ShaderContextDesc *context = shader->shader->findContext(contextId);
    if (!context)
        return nullptr;
    // The rigid variant is compiled with an extra define, so it needs a key of its own; the suffix
    // sets it apart from the plain context id.
    auto key = std::make_pair(shaderHandle, rigid ? contextId + "\n#rigid" : contextId);
    auto it = programs_.find(key);
    if (it != programs_.end() && it->second.version == shader->version) {
        // The descriptor belongs to the shader resource, so the pointer is renewed on each hit
        // instead of trusting the one stored at build time.
        it->second.context = context;
        return it->second.failed ? nullptr : &it->second;
    }
    // All includes are gathered before programs_ is touched, so a wait for one of them is not
    // recorded as a failure.
    std::vector<const std::string *> includes;
    for (const std::string &name : shader->shader->includes) {
        const Resource *code = registry.findLoaded(KvResourceType_Code, name);
        if (!code)
            return nullptr;  // not loaded yet: try again next frame
        includes.push_back(&code->code);
    }
    Program &p = programs_[key];
    if (p.id)
        g.glDeleteProgram(p.id);
    // The reset also drops the cached material and mesh locations, which are valid only for the
    // program object they were queried from.
    p = Program{};
    p.version = shader->version;
    p.context = context;
    bool ok = true;
    GLuint vs = compile(g, GL_VERTEX_SHADER,
                        assembleSource(context->vertexSource,
                                       rigid ? "#define KV_VERTEX_SHADER\n#define KV_RIGID_VERTICES"
                                             : "#define KV_VERTEX_SHADER",
                                       includes),
                        ok);
    GLuint fs = compile(
        g, GL_FRAGMENT_SHADER,
        assembleSource(context->fragmentSource, "#define KV_FRAGMENT_SHADER", includes), ok);
    if (!ok) {
        note(EngineError::ShaderCompileFailed);
    } else {
        p.id = g.glCreateProgram();
        g.glAttachShader(p.id, vs);
        g.glAttachShader(p.id, fs);
        // Attribute bindings take effect at link time, so they must come before glLinkProgram.
        // Fixed slots let one vertex setup serve every program.
        g.glBindAttribLocation(p.id, kPosition, "vertexPosition");
        g.glBindAttribLocation(p.id, kNormal, "vertexNormal");
        g.glBindAttribLocation(p.id, kTexCoord, "vertexTexCoord");
        g.glBindAttribLocation(p.id, kJoints, "vertexJoints");
        g.glBindAttribLocation(p.id, kWeights, "vertexWeights");
        g.glLinkProgram(p.id);
        GLint status = GL_FALSE;
        g.glGetProgramiv(p.id, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            char log[2048] = {};
            g.glGetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
            OutputDebugStringA("Korvane: shader link failed:\n");
            OutputDebugStringA(log);
            note(EngineError::ShaderLinkFailed);
            g.glDeleteProgram(p.id);
            p.id = 0;
            ok = false;
        } else {
// A uniform the program does not use yields -1, which the glUniform calls silently ignore.
#define KV_FIND_UNIFORM(name) p.uniforms.name = g.glGetUniformLocation(p.id, #name);
            KV_RENDERER_UNIFORMS(KV_FIND_UNIFORM)
#undef KV_FIND_UNIFORM
        }
    }
    // A shader attached to a program is only marked here and lives on until that program is
    // deleted.
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    // The failed entry stays in the map, so a broken shader is not compiled again and reported
    // each frame.
    p.failed = !ok;
    return ok ? &p : nullptr;
}

// Looks up, once per program and material version, where the material's uniforms and samplers
// live. The reference points into p.materials, so a later call that adds another material can
// invalidate it.
const MaterialLocations &GlRenderer::materialLocations(Program &p, KvResource handle,
                                                       const Resource &material) {
    MaterialLocations *found = nullptr;
    for (MaterialLocations &l : p.materials)
        if (l.material == handle)
            found = &l;
    const formats::MaterialDesc &m = *material.material;
    // bindMaterial indexes these by the material's lists: they must match.
    if (found && found->version == material.version &&
        found->uniforms.size() == m.uniforms.size() && found->samplers.size() == m.samplers.size())
        return *found;
    if (!found)
        found = &p.materials.emplace_back();
    found->material = handle;
    found->version = material.version;
    // Names unknown to the program are stored as -1 and not skipped, which keeps positions
    // aligned: if the second of three uniforms is missing, the list may read 4, -1, 7.
    found->uniforms.clear();
    for (const auto &[name, value] : m.uniforms)
        found->uniforms.push_back(g.glGetUniformLocation(p.id, name.c_str()));
    found->samplers.clear();
    for (const auto &[name, textureName] : m.samplers)
        found->samplers.push_back(g.glGetUniformLocation(p.id, name.c_str()));
    return *found;
}

// A miss is cached as -1 too, so an unused name costs one driver query per program and not one per
// draw.
GLint GlRenderer::meshLocation(Program &p, const std::string &name) {
    auto it = p.meshLocations.find(name);
    if (it != p.meshLocations.end())
        return it->second;
    GLint loc = g.glGetUniformLocation(p.id, name.c_str());
    p.meshLocations.emplace(name, loc);
    return loc;
}

// State --------------------------------------------------------------------

void GlRenderer::applyContext(const ShaderContextDesc &c) {
    switch (c.blend) {
    case ShaderContextDesc::Blend::Replace: glDisable(GL_BLEND); break;
    case ShaderContextDesc::Blend::Add:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case ShaderContextDesc::Blend::Alpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    if (c.depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes no depth while the depth test is disabled, so depthWrite has an effect only
    // together with depthTest.
    glDepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
    if (c.cullBack) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

// What every pass may rely on when it starts, and what render leaves behind.
void GlRenderer::restoreDefaults() {
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (GLuint a = 0; a <= kWeights; ++a)
        g.glDisableVertexAttribArray(a);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.glUseProgram(0);
    // Mirrors the binding just made. If it kept the old id, the next draw with that program would
    // skip glUseProgram and run with none bound.
    boundProgram_ = 0;
    // Counts down so that unit 0 is the active one at the end; plain glBindTexture calls elsewhere
    // then act on unit 0.
    for (GLint unit = kShadowUnit; unit >= 0; --unit) {
        g.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
}

void GlRenderer::clearTarget(const formats::PipelineCommand &c) {
    // glClear obeys the write masks, so each buffer's mask is opened before its bit is added. A
    // pass that left depth writes off would otherwise turn the depth clear into nothing.
    GLbitfield mask = 0;
    if (c.clearColorBuffer) {
        glClearColor(c.clearColor[0], c.clearColor[1], c.clearColor[2], c.clearColor[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (c.clearDepth) {
        // Stencil with depth: a depth-only clear of a packed depth-stencil
        // buffer has to keep the stencil bits, which costs a read per pixel.
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(0);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
}

}  // namespace kv::gl
