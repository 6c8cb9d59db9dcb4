/*
 * Draws a frame by walking its pipeline's commands and turning each into OpenGL calls. GPU copies
 * of geometry, textures, programs and shadow maps are made on first use, cached by handle or
 * light, and rebuilt when a version or size changes. Item passes cull, pick a program and draw;
 * skinned items are posed once per frame on the CPU and drawn in batches at the end of the pass.
 * Shadow maps are filled before the lights that read them. Passes count on restoreDefaults having
 * run before them, and the context must be current for GL work.
 */
#include "gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "gl_loader.h"

namespace kv {

namespace {

using formats::ShaderContextDesc;

// Fixed attribute slots, given to every program before linking, so vertex setup need not ask a
// program for them. kWeights must stay the highest, because restoreDefaults loops up to it.
enum Attribute : GLuint { kPosition = 0, kNormal = 1, kTexCoord = 2, kJoints = 3, kWeights = 4 };
// Caps both the palette sent to a shader and the one used for posing on the CPU; joints beyond it
// are ignored.
constexpr int kMaxSkinJoints = 32;
// Shadow maps count down from here: with two lights per pass they use units 7 and 6, which leaves
// 0 to 5 to the materials.
constexpr GLint kShadowUnit = 7;

// Up to date while version equals the resource's; otherwise all six buffers are made anew.
struct GpuGeometry {
    GLuint buffers[6]{};  // positions, normals, texcoords, joints, weights, indices
    uint32_t version = 0;
    bool skinned = false;
};

struct GpuTexture {
    GLuint id = 0;
    GLenum target = GL_TEXTURE_2D;
    uint32_t version = 0;
};

// A failed build stays in the cache with id 0, so a broken shader is not compiled again every
// frame. context points into the shader resource and is set again on each lookup. locations also
// keeps -1 for names the program does not have.
struct Program {
    GLuint id = 0;
    uint32_t version = 0;
    bool failed = false;
    const ShaderContextDesc *context = nullptr;
    std::unordered_map<std::string, GLint> locations;
};

struct ShadowMap {
    GLuint texture = 0, framebuffer = 0;
    int size = 0;
    bool ok = false;
    // Texels the casters of the last frame covered: x0, y0, x1, y1. Outside
    // them the map holds the far plane already, so a frame clears only the
    // union of its own casters' rectangle and this one.
    int used[4]{0, 0, 0, 0};
    // New texture storage has undefined content, so the first clear must cover the whole map,
    // whatever the rectangles say.
    bool fresh = true;
};

// The matrices and lights of one pass. A lighting pass carries up to
// kMaxPassLights lights: a program that declares lightCount takes them all at
// once (arrays of the light uniforms), any other draws once per light.
constexpr int kMaxPassLights = 2;
// The light pointers refer to the frame's own list and the shadow pointers to the renderer's
// cache, so a PassInfo is meant to live no longer than the render call.
struct PassInfo {
    glm::mat4 viewProjection{1.0f};
    glm::mat4 lightViewProjection{1.0f};  // of lights[0], for the shadow pass
    int lightCount = 0;
    const LightItem *lights[kMaxPassLights]{};
    const ShadowMap *shadows[kMaxPassLights]{};
    glm::mat4 shadowMatrices[kMaxPassLights]{glm::mat4(1.0f), glm::mat4(1.0f)};

    // Moves light i to slot 0 and leaves the other slot empty, for programs that take one light at
    // a time. The view matrix is kept.
    PassInfo single(int i) const {
        PassInfo one = *this;
        one.lightCount = 1;
        one.lights[0] = lights[i];
        one.shadows[0] = shadows[i];
        one.shadowMatrices[0] = shadowMatrices[i];
        one.lights[1] = nullptr;
        one.shadows[1] = nullptr;
        return one;
    }
};

class GlRenderer final : public RenderBackend {
public:
    explicit GlRenderer(const gl::Functions &f) : g(f) {}
    ~GlRenderer() override { shutdown(); }

    bool start();
    void resize(int x, int y, int width, int height) override;
    void render(const FrameData &frame) override;
    void forget(KvResource resource) override;
    void shutdown() override;
    // Reading clears the error, so each one is reported once.
    EngineError takeError() override {
        EngineError e = error_;
        error_ = EngineError::None;
        return e;
    }

private:
    // The first error since the last takeError is kept; later ones are dropped, as they are often
    // its consequences.
    void note(EngineError e) {
        if (error_ == EngineError::None)
            error_ = e;
    }
    bool contextCurrent() const { return wglGetCurrentContext() != nullptr; }

    const GpuGeometry *geometry(KvResource handle, const Resource &res);
    GLuint texture(KvResource handle, const Resource *res, GLenum &target);
    // A rigid program's skinMatrix() is the identity: for geometry that follows
    // no joints, or that the engine has posed already.
    Program *program(const Resource &material, const std::string &contextId, bool rigid = false);
    GLint location(Program &p, const char *name);
    ShadowMap *shadowMap(KvNode light, int size);

    void applyContext(const ShaderContextDesc &c);
    void restoreDefaults();
    void clearTarget(const formats::PipelineCommand &c);
    // The order matters: the values index draws_ and triangles_, and the statistics line prints
    // them as sky, camera, shadow, lit.
    enum class PassKind { Sky, Camera, Shadow, Lit };
    void drawItems(const std::string &contextId, const PassInfo &pass, PassKind kind);
    void drawItem(const DrawItem &item, Program &p, const PassInfo &pass);
    void setLightUniforms(Program &p, const PassInfo &pass);
    bool shadowReachesView(const DrawItem &item, const LightItem &light) const;
    void casterRect(const LightItem &light, int size, int rect[4]);
    void bindMaterial(Program &p, const Resource &material, int &unit, bool lightMaterial);
    void renderShadowMaps();
    void doLights();
    std::vector<const ShadowMap *> frameShadows_;  // this frame's, per light
    void drawOverlays(const std::string &contextId);

    gl::Functions g;
    // Set only while render runs; most of the helpers above read the frame through it without a
    // test.
    const FrameData *frame_ = nullptr;
    Frustum cameraFrustum_;
    int viewport_[4]{0, 0, 0, 0};
    GLuint whiteTexture_ = 0;
    GLuint noShadowTexture_ = 0;  // a depth texture at the far plane, for lights without a map
    // The program last given to glUseProgram, to skip repeated binds. Code that binds a program
    // must keep it in step.
    GLuint boundProgram_ = 0;
    bool polygonLines_ = false;
    std::unordered_map<KvResource, GpuGeometry> geometries_;
    std::unordered_map<KvResource, GpuTexture> textures_;
    // Keyed by shader handle and context id, with a suffix for the rigid variant. Map nodes do not
    // move on insertion, so the Program pointers in batches stay good while other programs are
    // added.
    std::map<std::pair<KvResource, std::string>, Program> programs_;
    std::unordered_map<KvNode, ShadowMap> shadows_;
    std::vector<float> overlayVertices_;

    // Skinned items are posed on the CPU, once a frame for every pass, into one
    // world-space vertex buffer: the vertex stage then does no joint palette
    // lookups (dear per vertex where vertex shading runs on the calling
    // thread), and a pass draws all posed items that share a program and
    // material in one call.
    struct BatchVertex {
        float position[3], normal[3], texCoord[2];
    };
    struct Batch {
        Program *program = nullptr;
        const DrawItem *first = nullptr;  // its material and mesh uniforms serve the batch
        int light = -1;                   // one light of the pass, or -1 for all of them
        std::vector<uint32_t> indices;
    };
    // Both are negative, so they cannot be mistaken for a start position, which is zero or more.
    static constexpr int32_t kNotPosed = -1, kNotBatched = -2;
    bool batchable(const DrawItem &item) const;
    int32_t posedIndices(size_t itemIndex);
    void addToBatch(size_t itemIndex, Program *p, int light);
    void drawBatches(const PassInfo &pass, PassKind kind);
    std::vector<BatchVertex> batchVertices_;
    std::vector<uint32_t> batchIndices_;   // the posed items' indices into batchVertices_
    std::vector<int32_t> posedStart_;      // per item: first entry in batchIndices_, or kNot*
    // How many posed vertices the GPU buffer holds; a difference from batchVertices_ triggers an
    // upload.
    size_t uploadedVertices_ = 0;
    GLuint batchBuffer_ = 0;
    std::vector<Batch> batches_;
    // Entries of batches_ at or beyond this count are spares, kept so that their index storage can
    // be reused.
    size_t batchCount_ = 0;
    // Draws and triangles per pass kind this frame, written to stderr every
    // 100 frames when KORVANE_STATS is set (for measuring, never on by default).
    bool stats_ = std::getenv("KORVANE_STATS") != nullptr;
    unsigned frameCount_ = 0;
    unsigned long long draws_[4]{}, triangles_[4]{};
    EngineError error_ = EngineError::None;
};

bool GlRenderer::start() {
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // The default minifying filter wants mipmaps; with a single level the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenTextures(1, &noShadowTexture_);
    glBindTexture(GL_TEXTURE_2D, noShadowTexture_);
    // Depth 1 is the far plane: with the LEQUAL comparison any depth up to 1 passes, so the lookup
    // says "lit".
    const float farDepth[1] = {1.0f};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, farDepth);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint vp[4] = {0, 0, 0, 0};
    // The context's own viewport serves until resize is called.
    glGetIntegerv(GL_VIEWPORT, vp);
    std::copy(vp, vp + 4, viewport_);
    return glGetError() == GL_NO_ERROR;
}

// May run twice, as the destructor calls it too: the first run empties the maps and zeroes the
// names, so the second finds nothing to delete.
void GlRenderer::shutdown() {
    // The context may be gone already (the port releases it first); the
    // objects went with it then.
    if (contextCurrent()) {
        for (auto &[h, geo] : geometries_)
            g.glDeleteBuffers(6, geo.buffers);
        for (auto &[h, tex] : textures_)
            glDeleteTextures(1, &tex.id);
        for (auto &[key, p] : programs_)
            if (p.id)
                g.glDeleteProgram(p.id);
        for (auto &[h, s] : shadows_) {
            glDeleteTextures(1, &s.texture);
            // The pointer is null on drivers without the extension, where no framebuffer was made
            // either.
            if (s.framebuffer && g.glDeleteFramebuffersEXT)
                g.glDeleteFramebuffersEXT(1, &s.framebuffer);
        }
        if (whiteTexture_)
            glDeleteTextures(1, &whiteTexture_);
        if (noShadowTexture_)
            glDeleteTextures(1, &noShadowTexture_);
        if (batchBuffer_)
            g.glDeleteBuffers(1, &batchBuffer_);
    }
    // The names are forgotten even when the context was gone, since in a later context they could
    // belong to other objects.
    batchBuffer_ = 0;
    geometries_.clear();
    textures_.clear();
    programs_.clear();
    shadows_.clear();
    whiteTexture_ = 0;
    noShadowTexture_ = 0;
}

void GlRenderer::resize(int x, int y, int width, int height) {
    // Stored even without a context, because render sets the viewport from these values at the
    // start of a frame.
    viewport_[0] = x, viewport_[1] = y, viewport_[2] = width, viewport_[3] = height;
    if (contextCurrent())
        glViewport(x, y, width, height);
}

void GlRenderer::forget(KvResource resource) {
    // Without a context the GL names cannot be deleted, so only the cache entries go.
    if (!contextCurrent()) {
        geometries_.erase(resource);
        textures_.erase(resource);
        return;
    }
    if (auto it = geometries_.find(resource); it != geometries_.end()) {
        g.glDeleteBuffers(6, it->second.buffers);
        geometries_.erase(it);
    }
    if (auto it = textures_.find(resource); it != textures_.end()) {
        glDeleteTextures(1, &it->second.id);
        textures_.erase(it);
    }
    // A shader, its code or a material changed: programs are cheap to rebuild.
    for (auto it = programs_.begin(); it != programs_.end();) {
        // The key's first part is the shader's handle. Failed programs go on any change, because
        // the cause may have been an include with a handle of its own; the next use then tries
        // again.
        if (it->first.first == resource || it->second.failed) {
            if (it->second.id)
                g.glDeleteProgram(it->second.id);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

// GPU objects --------------------------------------------------------------

const GpuGeometry *GlRenderer::geometry(KvResource handle, const Resource &res) {
    // There are three cases: a new entry gets its first upload, one with the same version is
    // returned at once, and an outdated one loses its old buffers before the new ones are made.
    auto [it, fresh] = geometries_.try_emplace(handle);
    GpuGeometry &gpu = it->second;
    if (!fresh && gpu.version == res.version)
        return &gpu;
    if (!fresh)
        g.glDeleteBuffers(6, gpu.buffers);
    const formats::GeometryData &data = *res.geometry;
    g.glGenBuffers(6, gpu.buffers);
    // An absent array, such as the normals of a plain mesh, gives an empty buffer, so a slot
    // number always names the same kind of data.
    auto upload = [&](int slot, GLenum target, const void *bytes, size_t size) {
        g.glBindBuffer(target, gpu.buffers[slot]);
        g.glBufferData(target, static_cast<GLsizeiptr>(size), size ? bytes : nullptr, GL_STATIC_DRAW);
    };
    upload(0, GL_ARRAY_BUFFER, data.positions.data(), data.positions.size() * sizeof(float));
    upload(1, GL_ARRAY_BUFFER, data.normals.data(), data.normals.size() * sizeof(float));
    upload(2, GL_ARRAY_BUFFER, data.texCoords.data(), data.texCoords.size() * sizeof(float));
    // One byte per index, four to a vertex, so the element count is the byte count. drawItem reads
    // them as GL_UNSIGNED_BYTE.
    upload(3, GL_ARRAY_BUFFER, data.jointIndices.data(), data.jointIndices.size());
    upload(4, GL_ARRAY_BUFFER, data.jointWeights.data(), data.jointWeights.size() * sizeof(float));
    upload(5, GL_ELEMENT_ARRAY_BUFFER, data.indices.data(), data.indices.size() * sizeof(uint32_t));
    // With a buffer left bound, a later pointer into client memory would be taken as an offset
    // into it.
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gpu.version = res.version;
    gpu.skinned = data.skinned();
    return &gpu;
}

// Falls back to the white texture for anything that cannot be shown: no resource, not loaded, no
// image, or textures switched off. target is set on every path, and the caller must bind the
// returned name to that target.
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
    if (!gpu.id)
        glGenTextures(1, &gpu.id);
    const formats::Image &image = *res->image;
    gpu.target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glBindTexture(gpu.target, gpu.id);
    glTexParameteri(gpu.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(gpu.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Must be set before the upload: mipmaps are built when level 0 is specified, and the
    // minifying filter above needs them.
    glTexParameteri(gpu.target, GL_GENERATE_MIPMAP, GL_TRUE);
    // Clamping keeps the faces of a cube from blending with their opposite edge; plain textures
    // repeat.
    GLint wrap = cube ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(gpu.target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(gpu.target, GL_TEXTURE_WRAP_T, wrap);
    if (g.hasAnisotropy && !g.softwareRasterizer)
        glTexParameterf(gpu.target, GL_TEXTURE_MAX_ANISOTROPY_EXT, frame_->options.maxAnisotropy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (cube) {
        // The six faces lie one after another as squares of the image's width, with four bytes per
        // pixel. At width 256 a face is 262144 bytes, so face 2 starts at 524288.
        size_t face = size_t(image.width) * image.width * 4;
        for (GLenum i = 0; i < 6; ++i)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, GL_RGBA, image.width, image.width, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data() + face * i);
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

// From "#version 110\nvoid main(){}" come, in order, the version line, the stage define, each
// include and then the main function. Each inserted part ends with a newline, so a directive
// cannot run into the text after it.
std::string assembleSource(const std::string &source, const char *stageDefine,
                           const std::vector<const std::string *> &includes) {
    // A "#version" line must stay first; the stage define and the includes follow it.
    std::string head, body = source;
    size_t start = source.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && source.compare(start, 8, "#version") == 0) {
        // A source that is nothing but a version line without a newline becomes all head and no
        // body; the newline is added below.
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

// ok is only ever lowered, so one flag can serve both stages. The shader object is returned even
// after a failure, and the caller deletes it.
GLuint compile(const gl::Functions &g, GLenum stage, const std::string &source, bool &ok) {
    GLuint shader = g.glCreateShader(stage);
    const char *text = source.c_str();
    g.glShaderSource(shader, 1, &text, nullptr);
    g.glCompileShader(shader);
    GLint status = GL_FALSE;
    g.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        // One byte less is offered than the array holds, so the text stays terminated however long
        // the log is.
        char log[2048] = {};
        g.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        OutputDebugStringA("Korvane: shader compile failed:\n");
        OutputDebugStringA(log);
        ok = false;
    }
    return shader;
}

// Returns null when the material cannot draw in this context now: its shader is not loaded, has no
// such context, failed to build or still waits for an include. Callers take that as "skip the
// item", which is how a material stays out of passes it does not describe.
Program *GlRenderer::program(const Resource &material, const std::string &contextId, bool rigid) {
    const ResourceRegistry &registry = *frame_->resources;
    KvResource shaderHandle = registry.find(KvResourceType_Shader, material.material->shader);
    const Resource *shader = registry.get(shaderHandle);
    if (!shader || shader->state != LoadState::Loaded || !shader->shader)
        return nullptr;
    const ShaderContextDesc *context = shader->shader->findContext(contextId);
    if (!context)
        return nullptr;
    // The rigid variant is compiled with one more define, so it needs an entry of its own next to
    // the skinned one.
    auto key = std::make_pair(shaderHandle, rigid ? contextId + "\n#rigid" : contextId);
    auto it = programs_.find(key);
    if (it != programs_.end() && it->second.version == shader->version) {
        // The version matches, so nothing is rebuilt, but the pointer is set to the description
        // just looked up. A failed entry gives null until the shader's version changes or forget
        // removes it.
        it->second.context = context;
        return it->second.failed ? nullptr : &it->second;
    }
    std::vector<const std::string *> includes;
    for (const std::string &name : shader->shader->includes) {
        const Resource *code = registry.findLoaded(KvResourceType_Code, name);
        if (!code)
            return nullptr;  // not loaded yet: try again next frame
        includes.push_back(&code->code);
    }
    // Created only now, after all includes were found, so waiting for one leaves no entry behind.
    Program &p = programs_[key];
    if (p.id)
        g.glDeleteProgram(p.id);
    // Also empties the cached uniform locations, which belong to the program just deleted.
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
    // Compiled even when the vertex stage failed, so the log shows the errors of both stages at
    // once.
    GLuint fs = compile(g, GL_FRAGMENT_SHADER,
                        assembleSource(context->fragmentSource, "#define KV_FRAGMENT_SHADER", includes),
                        ok);
    if (!ok) {
        note(EngineError::ShaderCompileFailed);
    } else {
        p.id = g.glCreateProgram();
        g.glAttachShader(p.id, vs);
        g.glAttachShader(p.id, fs);
        // Attribute bindings take effect at the next link, so they must come before glLinkProgram.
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
        }
    }
    // The program keeps its attached shaders alive; this only gives up our own names. After a
    // failure it frees them at once.
    g.glDeleteShader(vs);
    g.glDeleteShader(fs);
    p.failed = !ok;
    return ok ? &p : nullptr;
}

// The lookup in the driver happens once per name and program. A location of -1 is cached as well,
// and callers skip the uniform then.
GLint GlRenderer::location(Program &p, const char *name) {
    auto it = p.locations.find(name);
    if (it != p.locations.end())
        return it->second;
    GLint loc = g.glGetUniformLocation(p.id, name);
    p.locations.emplace(name, loc);
    return loc;
}

// One map per light node. While the size stays the same the earlier result is returned, even a
// failed one, so an incomplete framebuffer is neither rebuilt nor reported every frame. A new size
// reuses the names but replaces the storage.
ShadowMap *GlRenderer::shadowMap(KvNode light, int size) {
    ShadowMap &s = shadows_[light];
    if (s.texture && s.size == size)
        return s.ok ? &s : nullptr;
    if (!s.texture)
        glGenTextures(1, &s.texture);
    if (!s.framebuffer)
        g.glGenFramebuffersEXT(1, &s.framebuffer);
    s.size = size;
    s.fresh = true;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // Linear filtering with the depth comparison gives 2x2 percentage-closer
    // filtering in one lookup (shadow2D in the shaders).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    // Makes lookups return the result of comparing against the stored depth, rather than the depth
    // itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // 16 bits halve what clearing, writing and sampling the map move through
    // memory. With the near plane at a hundredth of the range, one step of
    // depth at the far end is 0.15 % of the range, below the default bias.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.framebuffer);
    g.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, s.texture, 0);
    // There is no colour attachment, and a framebuffer that expects to draw to or read from one
    // would be incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    s.ok = g.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!s.ok)
        note(EngineError::FramebufferIncomplete);
    return s.ok ? &s : nullptr;
}

// State --------------------------------------------------------------------

void GlRenderer::applyContext(const ShaderContextDesc &c) {
    // Sets blending, depth and culling in full, so nothing carries over from the context applied
    // before.
    switch (c.blend) {
    case ShaderContextDesc::Blend::Replace:
        glDisable(GL_BLEND);
        break;
    case ShaderContextDesc::Blend::Add:
        glEnable(GL_BLEND);
        // Adds the result to what is there, which is how the light of several passes sums up in
        // one picture.
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case ShaderContextDesc::Blend::Alpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    if (c.depthTest) {
        glEnable(GL_DEPTH_TEST);
        // Equal depth must pass, or a lighting pass over surfaces already in the depth buffer
        // would draw nothing.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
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
    // Passes change masks, polygon mode and bindings freely and rely on this to undo it. Write
    // masks matter most, since they also limit glClear.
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
    // Kept in step with glUseProgram(0), so the next draw binds its program again.
    boundProgram_ = 0;
    // Counts down so that unit 0 is the active one at the end.
    for (GLint unit = kShadowUnit; unit >= 0; --unit) {
        g.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
}

// glClear obeys the write masks, so each buffer's mask is opened before the clear. A context
// without depth writes could otherwise have left the depth buffer locked.
void GlRenderer::clearTarget(const formats::PipelineCommand &c) {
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

// Drawing ------------------------------------------------------------------

void GlRenderer::bindMaterial(Program &p, const Resource &material, int &unit, bool lightMaterial) {
    // Acts on the bound program, so the caller must have called glUseProgram. unit is the next
    // free texture unit; it runs on across calls, so the light's material continues where the
    // item's stopped. Names the program does not use are skipped and take no unit.
    const formats::MaterialDesc &m = *material.material;
    const ResourceRegistry &registry = *frame_->resources;
    for (const auto &[name, value] : m.uniforms) {
        GLint loc = location(p, name.c_str());
        if (loc >= 0)
            g.glUniform4fv(loc, 1, value.data());
    }
    for (const auto &[name, textureName] : m.samplers) {
        GLint loc = location(p, name.c_str());
        // The limit is 7 - 2 + 1 = 6, so samplers get units 0 to 5; further ones are left out
        // rather than placed over the shadow maps.
        if (loc < 0 || unit >= kShadowUnit - kMaxPassLights + 1)
            continue;
        // A sampler names its texture without its kind, so a plain texture is looked for first and
        // then a cube map. A missing one ends up as the white texture.
        KvResource handle = registry.find(KvResourceType_Texture, textureName);
        if (!handle)
            handle = registry.find(KvResourceType_TextureCube, textureName);
        GLenum target;
        GLuint id = texture(handle, registry.get(handle), target);
        g.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, id);
        g.glUniform1i(loc, unit);
        ++unit;
    }
    (void)lightMaterial;
}

// Fills one array entry per light of the pass. Programs that declare single uniforms must be given
// a pass of one light, because OpenGL refuses a count above 1 for a uniform that is not an array.
void GlRenderer::setLightUniforms(Program &p, const PassInfo &pass) {
    const int n = pass.lightCount;
    glm::vec3 position[kMaxPassLights], direction[kMaxPassLights], color[kMaxPassLights];
    float radius[kMaxPassLights], cutoff[kMaxPassLights];
    glm::vec4 shadowParams[kMaxPassLights];
    for (int i = 0; i < n; ++i) {
        const LightItem &light = *pass.lights[i];
        const LightFrame &f = light.frame;
        position[i] = f.position;
        direction[i] = f.direction;
        color[i] = glm::vec3(light.color[0], light.color[1], light.color[2]);
        radius[i] = light.radius;
        // fov is the full opening angle in degrees, so half of it is the cone's edge: 90 gives cos
        // 45, about 0.707.
        cutoff[i] = std::cos(glm::radians(light.fov * 0.5f));
        // x tells whether there is a map. y is the bias scaled from a share of the range to a
        // distance: 0.01 with a far plane of 20 gives 0.2. z and w are the two planes.
        shadowParams[i] = glm::vec4(pass.shadows[i] ? 1.0f : 0.0f, light.shadowBias * f.farPlane,
                                    f.nearPlane, f.farPlane);
    }
    GLint loc;
    if ((loc = location(p, "lightCount")) >= 0)
        g.glUniform1i(loc, n);
    if ((loc = location(p, "lightPosition")) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(position[0]));
    if ((loc = location(p, "lightDirection")) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(direction[0]));
    if ((loc = location(p, "lightColor")) >= 0)
        g.glUniform3fv(loc, n, glm::value_ptr(color[0]));
    if ((loc = location(p, "lightRadius")) >= 0)
        g.glUniform1fv(loc, n, radius);
    if ((loc = location(p, "lightCosCutoff")) >= 0)
        g.glUniform1fv(loc, n, cutoff);
    if ((loc = location(p, "shadowMatrix")) >= 0)
        g.glUniformMatrix4fv(loc, n, GL_FALSE, glm::value_ptr(pass.shadowMatrices[0]));
    if ((loc = location(p, "shadowParams")) >= 0)
        g.glUniform4fv(loc, n, glm::value_ptr(shadowParams[0]));
    // Every shadow sampler gets a depth texture, used or not.
    GLint units[kMaxPassLights];
    // Runs over all slots, not just n. Light 0 reads unit 7 and light 1 unit 6; a slot without a
    // map gets the far-plane texture.
    for (int i = 0; i < kMaxPassLights; ++i) {
        units[i] = kShadowUnit - i;
        g.glActiveTexture(GL_TEXTURE0 + units[i]);
        glBindTexture(GL_TEXTURE_2D, i < n && pass.shadows[i] ? pass.shadows[i]->texture : noShadowTexture_);
    }
    // A program without lightCount has a single shadowMap sampler, so just the first unit is sent.
    if ((loc = location(p, "shadowMap")) >= 0)
        g.glUniform1iv(loc, location(p, "lightCount") >= 0 ? kMaxPassLights : 1, units);
}

// Draws one item with its own buffers. The caller has applied the program's context already; here
// the order is program, matrices, light, materials, mesh uniforms and last the vertex arrays.
void GlRenderer::drawItem(const DrawItem &item, Program &p, const PassInfo &pass) {
    const GpuGeometry *gpu = geometry(item.geometryHandle, *item.geometry);
    if (p.id != boundProgram_) {
        g.glUseProgram(p.id);
        boundProgram_ = p.id;
    }
    GLint loc;
    if ((loc = location(p, "viewProjMatrix")) >= 0)
        g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
    if ((loc = location(p, "worldMatrix")) >= 0)
        g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(item.world));
    if ((loc = location(p, "cameraPosition")) >= 0)
        g.glUniform3f(loc, frame_->cameraPosition.x, frame_->cameraPosition.y, frame_->cameraPosition.z);
    if ((loc = location(p, "jointMatrices")) >= 0) {
        if (item.joints && !item.joints->empty()) {
            GLsizei count = std::min<GLsizei>(static_cast<GLsizei>(item.joints->size()), kMaxSkinJoints);
            g.glUniformMatrix4fv(loc, count, GL_FALSE, glm::value_ptr((*item.joints)[0]));
        } else {
            // Without a palette only joint 0 is set, which is the one unskinned vertices are tied
            // to below.
            glm::mat4 identity(1.0f);
            g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(identity));
        }
    }
    if (pass.lightCount > 0)
        setLightUniforms(p, pass);
    int unit = 0;
    bindMaterial(p, *item.material, unit, false);
    // doLights groups only lights with the same material, so the first light's stands for all. It
    // comes after the item's, so its value wins where both set a uniform.
    if (pass.lightCount > 0 && pass.lights[0]->material)
        bindMaterial(p, *pass.lights[0]->material, unit, true);
    // Set last, so a mesh's own values override those of both materials.
    if (item.uniforms)
        for (const MeshUniform &u : *item.uniforms)
            if ((loc = location(p, u.name.c_str())) >= 0)
                g.glUniform4fv(loc, 1, u.value);

    // A null pointer means the start of the buffer just bound. GL_FALSE keeps joint bytes as they
    // are: index 3 arrives as 3.0, not as a fraction of 255.
    auto attribute = [&](GLuint index, int slot, GLint size, GLenum type, bool present) {
        if (present) {
            g.glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[slot]);
            g.glVertexAttribPointer(index, size, type, GL_FALSE, 0, nullptr);
            g.glEnableVertexAttribArray(index);
        } else {
            g.glDisableVertexAttribArray(index);
        }
    };
    const formats::GeometryData &data = *item.geometry->geometry;
    attribute(kPosition, 0, 3, GL_FLOAT, true);
    attribute(kNormal, 1, 3, GL_FLOAT, !data.normals.empty());
    attribute(kTexCoord, 2, 2, GL_FLOAT, !data.texCoords.empty());
    // Skinned data without a palette is drawn as a rigid mesh.
    bool skinned = gpu->skinned && item.joints;
    attribute(kJoints, 3, 4, GL_UNSIGNED_BYTE, skinned);
    attribute(kWeights, 4, 4, GL_FLOAT, skinned);
    if (!skinned) {
        // Unskinned vertices follow joint 0, which is the identity then.
        g.glVertexAttrib4f(kJoints, 0, 0, 0, 0);
        g.glVertexAttrib4f(kWeights, 1, 0, 0, 0);
    }
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->buffers[5]);
    // With an element buffer bound, the last argument is a byte offset: batchStart 300 gives 1200.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.batchCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void *>(uintptr_t(item.batchStart) * sizeof(uint32_t)));
}

bool GlRenderer::shadowReachesView(const DrawItem &item, const LightItem &light) const {
    // A caster matters only if its shadow can fall in view: it reaches a few
    // of its own sizes away from the light.
    glm::vec3 d = item.center - light.frame.position;
    float length = glm::length(d);
    // A light at the item's centre gives no direction; the sphere then just grows around the item.
    glm::vec3 away = length > 1e-6f ? d / length : glm::vec3(0.0f);
    // For radius 1 the centre moves 2 away from the light and the radius grows to 3, so the sphere
    // spans from 1 before the item's centre to 5 behind it.
    float k = 2.0f * item.radius;
    return cameraFrustum_.intersectsSphere(item.center + away * k, item.radius + k);
}

// The shadow map texels the light's casters of this frame can cover, as
// x0, y0, x1, y1 (x1, y1 past the end); empty when there are none.
void GlRenderer::casterRect(const LightItem &light, int size, int rect[4]) {
    const glm::mat4 viewProjection = light.frame.projection * light.frame.view;
    const Frustum frustum = frustumOf(viewProjection);
    // Starts inside out, so the first corner sets both ends and "no casters" can still be told
    // apart.
    float lo[2] = {1, 1}, hi[2] = {-1, -1};
    for (const DrawItem &item : frame_->items) {
        glm::vec3 d = item.center - light.frame.position;
        float reach = light.radius + item.radius;
        // The distance, frustum and view tests match those of the Shadow case in drawItems. They
        // must stay in step: a caster drawn outside this rectangle would leave texels that the
        // next frame does not clear.
        if (glm::dot(d, d) > reach * reach || !frustum.intersectsSphere(item.center, item.radius) ||
            !shadowReachesView(item, light) || !program(*item.material, light.shadowContext))
            continue;
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 offset((corner & 1) ? item.radius : -item.radius, (corner & 2) ? item.radius : -item.radius,
                             (corner & 4) ? item.radius : -item.radius);
            glm::vec4 clip = viewProjection * glm::vec4(item.center + offset, 1.0f);
            // A corner level with the light or behind it cannot be projected by dividing, so the
            // whole map is taken. Later casters cannot shrink it again, as min and max only widen.
            if (clip.w <= 1e-6f) {
                lo[0] = lo[1] = -1;
                hi[0] = hi[1] = 1;
                break;
            }
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], clip[a] / clip.w);
                hi[a] = std::max(hi[a], clip[a] / clip.w);
            }
        }
    }
    for (int a = 0; a < 2; ++a) {
        // One texel of margin for the filtered lookup.
        rect[a] = std::clamp(static_cast<int>((lo[a] * 0.5f + 0.5f) * size) - 1, 0, size);
        // One texel makes the end exclusive and one is margin. At size 1024, lo -0.5 and hi 0.5
        // give 256 - 1 = 255 and 768 + 2 = 770.
        rect[a + 2] = std::clamp(static_cast<int>((hi[a] * 0.5f + 0.5f) * size) + 2, 0, size);
        // Without casters at size 1024 the start is 1023 and the end 2; raising the end to 1023
        // makes the rectangle empty instead of negative.
        if (rect[a + 2] < rect[a])
            rect[a + 2] = rect[a];
    }
}

// Runs one pass over the frame's items: cull, choose a program, then draw at once or add to a
// batch. The batches are drawn after the loop, so posed items come after all others whatever their
// place in the list.
void GlRenderer::drawItems(const std::string &contextId, const PassInfo &pass, PassKind kind) {
    Frustum lightFrusta[kMaxPassLights];
    for (int i = 0; i < pass.lightCount; ++i)
        lightFrusta[i] = frustumOf(pass.lights[i]->frame.projection * pass.lights[i]->frame.view);
    // Compares squares to avoid a root: light radius 10 and item radius 1 at distance 10.5 give
    // 110.25 <= 121, so the item is reached. It must also touch the light's frustum.
    auto reaches = [&](int i, const DrawItem &item) {
        glm::vec3 d = item.center - pass.lights[i]->frame.position;
        float reach = pass.lights[i]->radius + item.radius;
        return glm::dot(d, d) <= reach * reach && lightFrusta[i].intersectsSphere(item.center, item.radius);
    };
    const ShaderContextDesc *applied = nullptr;
    batchCount_ = 0;
    const bool batching = kind != PassKind::Sky;
    for (size_t index = 0; index < frame_->items.size(); ++index) {
        const DrawItem &item = frame_->items[index];
        switch (kind) {
        // No culling: the sky is drawn with a view that has no translation, so the camera's
        // frustum says nothing about it.
        case PassKind::Sky:
            break;
        case PassKind::Camera:
            if (!cameraFrustum_.intersectsSphere(item.center, item.radius))
                continue;
            break;
        case PassKind::Lit:
            if (!cameraFrustum_.intersectsSphere(item.center, item.radius))
                continue;
            break;
        case PassKind::Shadow:
            if (!reaches(0, item) || !shadowReachesView(item, *pass.lights[0]))
                continue;
            break;
        }
        // The culling above comes first, so an item no pass can see is never posed. The pose is
        // computed by the first pass that needs it and reused by the others.
        const bool posed = batching && batchable(item) && posedIndices(index) != kNotBatched;
        // A skinned item that could not be posed keeps the program with the joint palette and is
        // drawn by drawItem.
        const bool rigid = posed || !item.joints || item.joints->empty();
        Program *p = program(*item.material, contextId, rigid);
        if (!p)
            continue;
        if (posed) {
            // The program takes one light at a time, so the item joins a separate batch for each
            // light that reaches it.
            if (kind == PassKind::Lit && location(*p, "lightCount") < 0) {
                for (int i = 0; i < pass.lightCount; ++i)
                    if (reaches(i, item))
                        addToBatch(index, p, i);
            } else if (kind != PassKind::Lit || [&] {
                           // The program takes all lights in one draw, so one light in reach is
                           // enough and -1 selects the whole pass.
                           for (int i = 0; i < pass.lightCount; ++i)
                               if (reaches(i, item))
                                   return true;
                           return false;
                       }()) {
                addToBatch(index, p, -1);
            }
            continue;
        }
        // Compares addresses, so state is set again only when the context changes between
        // neighbouring items.
        if (p->context != applied) {
            applyContext(*p->context);
            applied = p->context;
        }
        if (kind == PassKind::Lit) {
            bool multi = location(*p, "lightCount") >= 0;
            if (multi) {
                bool any = false;
                for (int i = 0; i < pass.lightCount; ++i)
                    any = any || reaches(i, item);
                if (!any)
                    continue;
                drawItem(item, *p, pass);
            } else {
                // Each light is a draw of its own with a one-light pass; additive blending in the
                // context is what makes them sum up.
                for (int i = 0; i < pass.lightCount; ++i)
                    if (reaches(i, item))
                        drawItem(item, *p, pass.single(i));
            }
        } else {
            drawItem(item, *p, pass);
        }
        ++draws_[static_cast<int>(kind)];
        triangles_[static_cast<int>(kind)] += item.batchCount / 3;
    }
    drawBatches(pass, kind);
}

// Both are needed: a palette for this item and geometry with joint data to apply it to.
bool GlRenderer::batchable(const DrawItem &item) const {
    return item.joints && !item.joints->empty() && item.geometry->geometry->skinned();
}

// The item's indices into the frame's posed vertices, posing it on first use
// this frame; kNotBatched when its indices point outside its vertices.
int32_t GlRenderer::posedIndices(size_t itemIndex) {
    // A reference, so the assignments below store the result, including kNotBatched, for the rest
    // of the frame.
    int32_t &start = posedStart_[itemIndex];
    if (start != kNotPosed)
        return start;
    const DrawItem &item = frame_->items[itemIndex];
    const formats::GeometryData &data = *item.geometry->geometry;
    const uint32_t vertexCount = data.vertexCount();
    const uint32_t *indices = data.indices.data() + item.batchStart;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (uint32_t i = 0; i < item.batchCount; ++i) {
        // Finds the range of vertices the batch uses, so a mesh that shares its geometry with
        // others poses only its own part: indices from 100 to 399 mean 300 vertices.
        lo = std::min(lo, indices[i]);
        hi = std::max(hi, indices[i]);
    }
    // Guards the array reads below. Without indices lo would still be at its maximum, and hi - lo
    // + 1 would make no sense.
    if (item.batchCount == 0 || hi >= vertexCount || data.jointIndices.size() < size_t(vertexCount) * 4 ||
        data.jointWeights.size() < size_t(vertexCount) * 4) {
        start = kNotBatched;
        return start;
    }
    // What the vertex shader does with a joint palette, once per vertex here:
    // world * (sum of weight * joint) applied to the position and the normal.
    const std::vector<glm::mat4> &joints = *item.joints;
    const size_t jointCount = std::min<size_t>(joints.size(), kMaxSkinJoints);
    glm::mat4 palette[kMaxSkinJoints];
    // Multiplying the world matrix in here costs one product per joint instead of one per vertex.
    for (size_t j = 0; j < jointCount; ++j)
        palette[j] = item.world * joints[j];
    const bool hasNormals = data.normals.size() >= size_t(vertexCount) * 3;
    const bool hasTexCoords = data.texCoords.size() >= size_t(vertexCount) * 2;
    const uint32_t base = static_cast<uint32_t>(batchVertices_.size());
    // Appends to the frame's shared array. The storage may move, so items are remembered by index
    // and not by pointer.
    batchVertices_.resize(base + (hi - lo + 1));
    for (uint32_t v = lo; v <= hi; ++v) {
        glm::mat4 m(0.0f);
        for (int k = 0; k < 4; ++k) {
            const float w = data.jointWeights[size_t(v) * 4 + k];
            const size_t j = data.jointIndices[size_t(v) * 4 + k];
            // A joint beyond the palette adds nothing, and the remaining weights are not scaled up
            // to make good for it.
            if (w != 0.0f && j < jointCount)
                m += palette[j] * w;
        }
        BatchVertex &out = batchVertices_[base + (v - lo)];
        const float *p = &data.positions[size_t(v) * 3];
        const glm::vec4 position = m * glm::vec4(p[0], p[1], p[2], 1.0f);
        std::copy(&position[0], &position[0] + 3, out.position);
        if (hasNormals) {
            const float *n = &data.normals[size_t(v) * 3];
            // With w 0 the translation drops out and only the rotation and scale act. The length
            // is not normalised here.
            const glm::vec4 normal = m * glm::vec4(n[0], n[1], n[2], 0.0f);
            std::copy(&normal[0], &normal[0] + 3, out.normal);
        } else {
            std::fill(out.normal, out.normal + 3, 0.0f);
        }
        if (hasTexCoords) {
            out.texCoord[0] = data.texCoords[size_t(v) * 2];
            out.texCoord[1] = data.texCoords[size_t(v) * 2 + 1];
        } else {
            out.texCoord[0] = out.texCoord[1] = 0.0f;
        }
    }
    start = static_cast<int32_t>(batchIndices_.size());
    // Rebases each index from the geometry to the shared array: with lo 100 and base 500, index
    // 130 becomes 530.
    for (uint32_t i = 0; i < item.batchCount; ++i)
        batchIndices_.push_back(indices[i] - lo + base);
    return start;
}

void GlRenderer::addToBatch(size_t itemIndex, Program *p, int light) {
    const DrawItem &item = frame_->items[itemIndex];
    const int32_t start = posedIndices(itemIndex);
    if (start == kNotBatched)
        return;
    // Mesh uniforms are per draw: an item with its own keeps to its own batch.
    const bool ownUniforms = item.uniforms && !item.uniforms->empty();
    Batch *batch = nullptr;
    // Items share a batch when program, light selection and material agree and neither side has
    // mesh uniforms. They need not be neighbours in the frame.
    for (size_t b = 0; b < batchCount_ && !batch; ++b) {
        Batch &candidate = batches_[b];
        if (candidate.program == p && candidate.light == light &&
            candidate.first->materialHandle == item.materialHandle && !ownUniforms &&
            !(candidate.first->uniforms && !candidate.first->uniforms->empty()))
            batch = &candidate;
    }
    if (!batch) {
        // Takes a spare entry if there is one; clearing its indices below keeps their memory for
        // this pass.
        if (batchCount_ == batches_.size())
            batches_.emplace_back();
        batch = &batches_[batchCount_++];
        batch->program = p;
        batch->first = &item;
        batch->light = light;
        batch->indices.clear();
    }
    // The indices are copied, so items from different places in batchIndices_ form one continuous
    // run for a single draw call.
    batch->indices.insert(batch->indices.end(), batchIndices_.begin() + start,
                          batchIndices_.begin() + start + item.batchCount);
}

// Draws the batches collected in this pass and empties the list. The vertex setup is done once, as
// all posed items lie in the same buffer.
void GlRenderer::drawBatches(const PassInfo &pass, PassKind kind) {
    if (batchCount_ == 0)
        return;
    if (!batchBuffer_)
        g.glGenBuffers(1, &batchBuffer_);
    g.glBindBuffer(GL_ARRAY_BUFFER, batchBuffer_);
    // A later pass may have posed more items. The whole array is sent again then; the old vertices
    // keep their positions, so indices taken earlier stay right.
    if (uploadedVertices_ != batchVertices_.size()) {
        g.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices_.size() * sizeof(BatchVertex)),
                       batchVertices_.data(), GL_STREAM_DRAW);
        uploadedVertices_ = batchVertices_.size();
    }
    const GLsizei stride = sizeof(BatchVertex);
    // The pointers are offsets into the bound buffer: position at 0, normal at 12 and texture
    // coordinate at 24 of the 32 bytes per vertex.
    g.glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, position)));
    g.glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, normal)));
    g.glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void *>(offsetof(BatchVertex, texCoord)));
    g.glEnableVertexAttribArray(kPosition);
    g.glEnableVertexAttribArray(kNormal);
    g.glEnableVertexAttribArray(kTexCoord);
    // Posed vertices are in world space already: joint 0, the identity, with weight 1.
    g.glDisableVertexAttribArray(kJoints);
    g.glDisableVertexAttribArray(kWeights);
    g.glVertexAttrib4f(kJoints, 0, 0, 0, 0);
    g.glVertexAttrib4f(kWeights, 1, 0, 0, 0);
    // The batch indices come from client memory. drawItem leaves its element buffer bound, and
    // with that the pointer would be read as an offset.
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const glm::mat4 identity(1.0f);
    for (size_t b = 0; b < batchCount_; ++b) {
        Batch &batch = batches_[b];
        Program &p = *batch.program;
        // A batch made for one light gets a pass with that light in slot 0; the others use the
        // pass as it is.
        const PassInfo one = batch.light >= 0 ? pass.single(batch.light) : pass;
        applyContext(*p.context);
        if (p.id != boundProgram_) {
            g.glUseProgram(p.id);
            boundProgram_ = p.id;
        }
        GLint loc;
        if ((loc = location(p, "viewProjMatrix")) >= 0)
            g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(one.viewProjection));
        if ((loc = location(p, "worldMatrix")) >= 0)
            g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(identity));
        if ((loc = location(p, "cameraPosition")) >= 0)
            g.glUniform3f(loc, frame_->cameraPosition.x, frame_->cameraPosition.y, frame_->cameraPosition.z);
        if ((loc = location(p, "jointMatrices")) >= 0)
            g.glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(identity));
        if (one.lightCount > 0)
            setLightUniforms(p, one);
        int unit = 0;
        bindMaterial(p, *batch.first->material, unit, false);
        if (one.lightCount > 0 && one.lights[0]->material)
            bindMaterial(p, *one.lights[0]->material, unit, true);
        // Only a batch with a single item can have these, as addToBatch keeps such items apart.
        if (batch.first->uniforms)
            for (const MeshUniform &u : *batch.first->uniforms)
                if ((loc = location(p, u.name.c_str())) >= 0)
                    g.glUniform4fv(loc, 1, u.value);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                       batch.indices.data());
        ++draws_[static_cast<int>(kind)];
        triangles_[static_cast<int>(kind)] += batch.indices.size() / 3;
    }
    // The next pass must start empty: the program and item pointers belong to this one.
    batchCount_ = 0;
}

// Every shadow map first, so lights that share a lighting context can be
// added in one pass.
void GlRenderer::renderShadowMaps() {
    const auto &lights = frame_->lights;
    std::vector<const ShadowMap *> &shadows = frameShadows_;
    // One slot per light, in the same order. Null stays for lights that cast no shadow or got no
    // map, and doLights hands that on as "no map".
    shadows.assign(lights.size(), nullptr);
    for (size_t i = 0; i < lights.size(); ++i) {
        const LightItem &light = lights[i];
        if (!light.castsShadow || !g.hasFramebuffers)
            continue;
        ShadowMap *shadow = shadowMap(light.node, frame_->options.shadowMapSize);
        if (!shadow)
            continue;
        // The light acts as the camera here: its matrices give the view, and being lights[0] it
        // serves the reach tests in drawItems.
        PassInfo pass;
        pass.lightCount = 1;
        pass.lights[0] = &light;
        pass.viewProjection = light.frame.projection * light.frame.view;
        int rect[4];
        casterRect(light, shadow->size, rect);
        // Old texels must go and new ones start clean, so both rectangles are joined: 100 to 200
        // last frame and 150 to 260 now clear 100 to 260.
        int clear[4] = {std::min(rect[0], shadow->used[0]), std::min(rect[1], shadow->used[1]),
                        std::max(rect[2], shadow->used[2]), std::max(rect[3], shadow->used[3])};
        if (shadow->fresh) {
            clear[0] = clear[1] = 0;
            clear[2] = clear[3] = shadow->size;
            shadow->fresh = false;
        }
        // Stored after the union was taken, ready for the next frame; any earlier and last frame's
        // texels would be left uncleared.
        std::copy(rect, rect + 4, shadow->used);
        g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadow->framebuffer);
        glViewport(0, 0, shadow->size, shadow->size);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
        // Clearing a whole 2048 square map costs a software rasteriser more
        // than drawing the casters; only the changed texels are cleared.
        if (clear[2] > clear[0] && clear[3] > clear[1]) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(clear[0], clear[1], clear[2] - clear[0], clear[3] - clear[1]);
            glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        // Depth only: colour writes off keep the pass cheap.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawItems(light.shadowContext, pass, PassKind::Shadow);
        // Opens the colour mask again before the window's framebuffer returns; the viewport below
        // still has the map's size until it is reset.
        restoreDefaults();
        g.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        shadows[i] = shadow;
    }
}

void GlRenderer::doLights() {
    const glm::mat4 viewProjection = frame_->projection * frame_->view;
    // Maps depth from clip space [-1, 1] to texture space [0, 1].
    const glm::mat4 toTexture(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    const auto &lights = frame_->lights;
    const std::vector<const ShadowMap *> &shadows = frameShadows_;
    // No increment in the header: the inner loop moves i and takes at least one light, since an
    // empty pass accepts any. With equal contexts and materials, lights A A A B give the passes
    // AA, A and B.
    for (size_t i = 0; i < lights.size();) {
        PassInfo lit;
        lit.viewProjection = viewProjection;
        while (i < lights.size() && lit.lightCount < kMaxPassLights &&
               (lit.lightCount == 0 || (lights[i].lightingContext == lit.lights[0]->lightingContext &&
                                           lights[i].materialHandle == lit.lights[0]->materialHandle))) {
            const LightItem &light = lights[i];
            lit.lights[lit.lightCount] = &light;
            lit.shadows[lit.lightCount] = shadows[i];
            // Takes world space to the light's clip space, then halves and shifts it: -1 becomes 0
            // and 1 becomes 1, as a texture lookup needs.
            lit.shadowMatrices[lit.lightCount] = toTexture * light.frame.projection * light.frame.view;
            ++lit.lightCount;
            ++i;
        }
        // Set for each pass, because restoreDefaults goes back to filled polygons.
        if (frame_->options.wireframe)
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawItems(lit.lights[0]->lightingContext, lit, PassKind::Lit);
        restoreDefaults();
    }
}

void GlRenderer::drawOverlays(const std::string &contextId) {
    const auto &overlays = frame_->overlays;
    const ResourceRegistry &registry = *frame_->resources;
    size_t i = 0;
    while (i < overlays.size()) {
        // One draw per run of quads with the same material and layer.
        size_t j = i;
        // Only neighbours are joined, so overlays keep the order in which they lie over each
        // other.
        while (j < overlays.size() && overlays[j].material == overlays[i].material &&
               overlays[j].layer == overlays[i].layer)
            ++j;
        const Resource *material = registry.get(overlays[i].material);
        Program *p = material && material->state == LoadState::Loaded && material->material
                         ? program(*material, contextId)
                         : nullptr;
        // A run whose material or program is not ready is left out for this frame, and the loop
        // goes on with the next.
        if (p) {
            overlayVertices_.clear();
            // Two triangles share the edge from corner 0 to corner 2. A corner is four floats, x,
            // y and the texture coordinate, so a quad becomes 6 vertices or 24 floats.
            static const int order[6] = {0, 1, 2, 0, 2, 3};
            for (size_t q = i; q < j; ++q)
                for (int k : order)
                    overlayVertices_.insert(overlayVertices_.end(), overlays[q].corners + k * 4,
                                            overlays[q].corners + k * 4 + 4);
            applyContext(*p->context);
            if (p->id != boundProgram_) {
                g.glUseProgram(p->id);
                boundProgram_ = p->id;
            }
            int unit = 0;
            bindMaterial(*p, *material, unit, false);
            // The vertices are read from client memory, which needs buffer 0. Both pointers step
            // four floats, the second starting two floats in.
            g.glBindBuffer(GL_ARRAY_BUFFER, 0);
            g.glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                    overlayVertices_.data());
            g.glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                    overlayVertices_.data() + 2);
            g.glEnableVertexAttribArray(kPosition);
            g.glEnableVertexAttribArray(kTexCoord);
            g.glDisableVertexAttribArray(kNormal);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlayVertices_.size() / 4));
        }
        i = j;
    }
    restoreDefaults();
}

void GlRenderer::render(const FrameData &frame) {
    // Without a context or a pipeline nothing is drawn and no error is noted.
    if (!contextCurrent() || !frame.pipeline)
        return;
    // The frame is borrowed, not copied, so the caller must keep it alive and unchanged until
    // render returns.
    frame_ = &frame;
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    cameraFrustum_ = frustumOf(frame.projection * frame.view);
    glm::mat4 skyView = frame.view;
    // Drops the translation and keeps the rotation, so the sky turns with the camera but does not
    // move with it.
    skyView[3] = glm::vec4(0, 0, 0, 1);
    restoreDefaults();
    // Posed vertices and indices hold for one frame only. They are reset together with
    // posedStart_, which points into them; clearing keeps the memory.
    batchVertices_.clear();
    batchIndices_.clear();
    posedStart_.assign(frame.items.size(), kNotPosed);
    // No real count equals this, so the first batch of the frame is uploaded even if there are as
    // many vertices as last time.
    uploadedVertices_ = SIZE_MAX;
    for (const auto &stage : frame.pipeline->stages) {
        for (const auto &command : stage.commands) {
            using Kind = formats::PipelineCommand::Kind;
            switch (command.kind) {
            case Kind::ClearTarget:
                clearTarget(command);
                break;
            case Kind::DrawSky: {
                // Centred on the camera: the sky never comes nearer.
                PassInfo pass;
                pass.viewProjection = frame.projection * skyView;
                drawItems(command.context, pass, PassKind::Sky);
                restoreDefaults();
                break;
            }
            case Kind::DrawGeometry: {
                PassInfo pass;
                pass.viewProjection = frame.projection * frame.view;
                if (frame.options.wireframe)
                    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                drawItems(command.context, pass, PassKind::Camera);
                restoreDefaults();
                break;
            }
            case Kind::DoLights:
                // The debug view leaves out the lighting and with it the shadow maps, which
                // nothing else reads.
                if (!frame.options.debugView) {
                    renderShadowMaps();
                    doLights();
                }
                break;
            case Kind::DrawOverlays:
                drawOverlays(command.context);
                break;
            }
        }
    }
    // The frame belongs to the caller and may be gone after this call.
    frame_ = nullptr;
    // The counter moves only when statistics are on. The printed averages are whole numbers: 250
    // draws in 100 frames show as 2.
    if (stats_ && ++frameCount_ % 100 == 0) {
        std::fprintf(stderr, "Korvane, per frame: sky %llu draws %llu triangles, camera %llu/%llu, "
                     "shadow %llu/%llu, lit %llu/%llu\n",
                     draws_[0] / 100, triangles_[0] / 100, draws_[1] / 100, triangles_[1] / 100,
                     draws_[2] / 100, triangles_[2] / 100, draws_[3] / 100, triangles_[3] / 100);
        for (int i = 0; i < 4; ++i)
            draws_[i] = triangles_[i] = 0;
    }
}

}  // namespace

// Needs a current context, as the function pointers are fetched from it. error is written only on
// failure, so a caller should give it a starting value.
std::unique_ptr<RenderBackend> createGlRenderer(EngineError *error) {
    if (!wglGetCurrentContext()) {
        if (error)
            *error = EngineError::NoGlContext;
        return nullptr;
    }
    gl::Functions functions;
    const char *missing = nullptr;
    // Any missing 2.0 function means no renderer at all, so code in GlRenderer can call those
    // without testing them. Only the framebuffer functions may be null.
    if (!gl::load(functions, &missing)) {
        OutputDebugStringA("Korvane: missing OpenGL entry point: ");
        OutputDebugStringA(missing ? missing : "?");
        if (error)
            *error = EngineError::GlTooOld;
        return nullptr;
    }
    auto renderer = std::make_unique<GlRenderer>(functions);
    renderer->start();
    return renderer;
}

}  // namespace kv
