// What the OpenGL renderer's files share: its GPU objects, the description
// of one pass, and the renderer itself. gl_objects.cpp holds the GPU copies,
// programs and GL state; gl_shadow_pass.cpp the shadow maps;
// gl_scene_passes.cpp the sky, base and lighting passes; gl_overlay_pass.cpp
// the overlays and text; gl_renderer.cpp the frame and the renderer's life.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gl_loader.h"
#include "gl_renderer.h"

namespace kv::gl {

using formats::ShaderContextDesc;

enum Attribute : GLuint { kPosition = 0, kNormal = 1, kTexCoord = 2, kJoints = 3, kWeights = 4 };
constexpr int kMaxSkinJoints = 32;
constexpr GLint kShadowUnit = 7;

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

// The uniforms the renderer sets itself, by the names the shaders declare.
// clang-format off
#define KV_RENDERER_UNIFORMS(X) \
    X(viewProjMatrix) \
    X(worldMatrix) \
    X(cameraPosition) \
    X(jointMatrices) \
    X(lightCount) \
    X(lightPosition) \
    X(lightDirection) \
    X(lightColor) \
    X(lightRadius) \
    X(lightCosCutoff) \
    X(shadowMatrix) \
    X(shadowParams) \
    X(shadowMap)
// clang-format on

// Their locations in one program, looked up when it is linked; -1 for those
// it does not declare.
struct UniformLocations {
#define KV_UNIFORM_MEMBER(name) GLint name = -1;
    KV_RENDERER_UNIFORMS(KV_UNIFORM_MEMBER)
#undef KV_UNIFORM_MEMBER
};

// A material's uniform and sampler locations in one program, in the order
// the material lists them; looked up again when the material changes.
struct MaterialLocations {
    KvResource material = 0;
    uint32_t version = 0;
    std::vector<GLint> uniforms, samplers;
};

struct Program {
    GLuint id = 0;
    uint32_t version = 0;
    bool failed = false;
    const ShaderContextDesc *context = nullptr;
    UniformLocations uniforms;
    std::vector<MaterialLocations> materials;
    // Mesh uniforms are named by the application at run time: each name is
    // looked up once, on its first draw.
    std::unordered_map<std::string, GLint> meshLocations;
};

struct ShadowMap {
    GLuint texture = 0, framebuffer = 0;
    int size = 0;
    bool ok = false;
    // Texels the casters of the last frame covered: x0, y0, x1, y1. Outside
    // them the map holds the far plane already, so a frame clears only the
    // union of its own casters' rectangle and this one.
    int used[4]{0, 0, 0, 0};
    bool fresh = true;
};

// The matrices and lights of one pass. A lighting pass carries up to
// kMaxPassLights lights: a program that declares lightCount takes them all at
// once (arrays of the light uniforms), any other draws once per light.
constexpr int kMaxPassLights = 2;
struct PassInfo {
    glm::mat4 viewProjection{1.0f};
    glm::mat4 lightViewProjection{1.0f};  // of lights[0], for the shadow pass
    int lightCount = 0;
    const LightItem *lights[kMaxPassLights]{};
    const ShadowMap *shadows[kMaxPassLights]{};
    glm::mat4 shadowMatrices[kMaxPassLights]{glm::mat4(1.0f), glm::mat4(1.0f)};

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
    EngineError takeError() override {
        EngineError e = error_;
        error_ = EngineError::None;
        return e;
    }

private:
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
    const MaterialLocations &materialLocations(Program &p, KvResource handle,
                                               const Resource &material);
    GLint meshLocation(Program &p, const std::string &name);
    ShadowMap *shadowMap(KvNode light, int size);

    void applyContext(const ShaderContextDesc &c);
    void restoreDefaults();
    void clearTarget(const formats::PipelineCommand &c);
    enum class PassKind { Sky, Camera, Shadow, Lit };
    void drawItems(const std::string &contextId, const PassInfo &pass, PassKind kind);
    void drawItem(const DrawItem &item, Program &p, const PassInfo &pass);
    void setUpDraw(Program &p, const PassInfo &pass, const DrawItem &item, const glm::mat4 &world,
                   const std::vector<glm::mat4> *joints);
    void setLightUniforms(Program &p, const PassInfo &pass);
    bool shadowReachesView(const DrawItem &item, const LightItem &light) const;
    void casterRect(const LightItem &light, int size, int rect[4]);
    void bindMaterial(Program &p, KvResource handle, const Resource &material, int &unit,
                      bool lightMaterial);
    void renderShadowMaps();
    void doLights();
    std::vector<const ShadowMap *> frameShadows_;  // this frame's, per light
    void drawOverlays(const std::string &contextId);

    gl::Functions g;
    const FrameData *frame_ = nullptr;
    Frustum cameraFrustum_;
    int viewport_[4]{0, 0, 0, 0};
    GLuint whiteTexture_ = 0;
    GLuint noShadowTexture_ = 0;  // a depth texture at the far plane, for lights without a map
    GLuint boundProgram_ = 0;
    bool polygonLines_ = false;
    std::unordered_map<KvResource, GpuGeometry> geometries_;
    std::unordered_map<KvResource, GpuTexture> textures_;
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
    static constexpr int32_t kNotPosed = -1, kNotBatched = -2;
    bool batchable(const DrawItem &item) const;
    int32_t posedIndices(size_t itemIndex);
    void addToBatch(size_t itemIndex, Program *p, int light);
    void drawBatches(const PassInfo &pass, PassKind kind);
    std::vector<BatchVertex> batchVertices_;
    std::vector<uint32_t> batchIndices_;  // the posed items' indices into batchVertices_
    std::vector<int32_t> posedStart_;     // per item: first entry in batchIndices_, or kNot*
    size_t uploadedVertices_ = 0;
    GLuint batchBuffer_ = 0;
    std::vector<Batch> batches_;
    size_t batchCount_ = 0;
    // Draws and triangles per pass kind this frame, written to stderr every
    // 100 frames when KORVANE_STATS is set (for measuring, never on by default).
    bool stats_ = std::getenv("KORVANE_STATS") != nullptr;
    unsigned frameCount_ = 0;
    unsigned long long draws_[4]{}, triangles_[4]{};
    EngineError error_ = EngineError::None;
};

}  // namespace kv::gl
