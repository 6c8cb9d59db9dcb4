/*
 * Korvane.h: the C interface of Korvane.dll, the 3D engine.
 *
 * Every function uses the C calling convention (the caller pops) and takes one
 * 32-bit word per argument. Booleans are 8-bit. Strings are zero-terminated and
 * read only during the call. Reals are 32-bit floats. Nodes and resources cross
 * the boundary as 32-bit handles; 0 is never a valid handle, and a stale or
 * unknown handle makes a function return false, 0 or an empty string. A
 * removed node's or resource's handle stays stale: nothing made later gets it
 * again until init starts afresh. Nodes and resources are numbered apart, so
 * one number can be both a node's and a resource's handle: a node function
 * given a resource's handle acts on the node that has the same number, if
 * any (removeNode removes it), and a resource function likewise.
 */
#ifndef KORVANE_H
#define KORVANE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KORVANE_BUILD)
#define KV_API __declspec(dllexport)
#else
#define KV_API __declspec(dllimport)
#endif
#define KV_CALL __cdecl

typedef uint32_t KvNode;     /* scene node handle */
typedef uint32_t KvResource; /* resource handle */

/* Nodes that exist from a successful init until release. */
enum { KvRootNode = 1, KvDefaultCameraNode = 2 };

/* Resource types. The folder each is loaded from is set with setResourcePath. */
typedef enum KvResourceType {
    KvResourceType_SceneGraph = 0, /* *.scene.xml: a tree of group, model, mesh, joint nodes */
    KvResourceType_Geometry = 1,   /* *.geo: binary vertex, index and joint data */
    KvResourceType_Animation = 2,  /* *.anim: binary joint tracks, sampled frames */
    KvResourceType_Material = 3,   /* *.material.xml: shader, samplers, uniforms */
    KvResourceType_Code = 4,       /* *.glsl: GLSL source included by shaders */
    KvResourceType_Shader = 5,     /* *.shader.xml: GLSL 1.10 programs, one per context */
    KvResourceType_Texture = 6,    /* *.tga: 2D texture, 24 or 32 bits, uncompressed or RLE */
    KvResourceType_TextureCube = 7 /* *.tga: cube map, six square faces stacked top to bottom:
                                       +X, -X, +Y, -Y, +Z, -Z */
} KvResourceType;

/* Flags of addResource. */
enum { KvResourceFlag_NoQuery = 1 }; /* never returned by queryUnloadedResource */

/* Elements of getResourceData and updateResourceData. */
typedef enum KvResourceData {
    KvResourceData_TexturePixels = 0,  /* Texture: width*height RGBA8 bytes, top row first */
    KvResourceData_TextureWidth = 1,   /* Texture: pointer to uint32 width */
    KvResourceData_TextureHeight = 2,  /* Texture: pointer to uint32 height */
    KvResourceData_ShaderContexts = 3, /* Shader: comma-separated context names */
    KvResourceData_FileBytes = 4,      /* any loaded resource: pointer to the bytes it was
                                          loaded from (not kept for textures) */
    KvResourceData_Name = 5            /* any resource, loaded or not: the zero-terminated
                                          name it was added under */
} KvResourceData;

/* Engine options (getOption, setOption). */
typedef enum KvOption {
    KvOption_MaxAnisotropy = 1,  /* texture anisotropy, 1 to 16; default 1; kept but not applied
                                     on a software rasteriser, where it costs several frames */
    KvOption_TexCompression = 2, /* 0 or 1; accepted and stored, textures stay uncompressed */
    KvOption_LoadTextures = 3,   /* 1: textures are loaded; 0: every sampler reads white */
    KvOption_FastAnimation = 4,  /* 1: nearest frame instead of interpolation; default 0 */
    KvOption_WireframeMode = 5,  /* 1: lit geometry drawn as lines; default 0 */
    KvOption_ShadowMapSize = 6,  /* edge of each light's shadow map in texels, 128 to 4096,
                                     a power of two; default 1024; applies to later renders */
    KvOption_DebugViewMode = 7   /* 1: geometry drawn unlit; default 0 */
} KvOption;

/* Node types (getNodeType). */
typedef enum KvNodeType {
    KvNodeType_Undefined = 0,
    KvNodeType_Group = 1,
    KvNodeType_Model = 2,
    KvNodeType_Mesh = 3,
    KvNodeType_Joint = 4,
    KvNodeType_Light = 5,
    KvNodeType_Camera = 6
} KvNodeType;

/* Group parameters: a group and its subtree are drawn only while the camera's
 * distance to the group lies in [MinDist, MaxDist). */
typedef enum KvGroupParam { KvGroupParam_MinDist = 0, KvGroupParam_MaxDist = 1 } KvGroupParam;

/* Mesh parameters. */
typedef enum KvMeshParam { KvMeshParam_LodLevel = 0 } KvMeshParam;

/* Light parameters. A light is a spot light at its node's position, shining
 * along its node's -Z axis. */
typedef enum KvLightParam {
    KvLightParam_Radius = 0, /* range in scene units; no light beyond it; default 10 */
    KvLightParam_Fov = 1,    /* full cone angle in degrees; default 90 */
    KvLightParam_ColorR = 2, /* colour, default 1, 1, 1 */
    KvLightParam_ColorG = 3,
    KvLightParam_ColorB = 4,
    KvLightParam_ShadowMapCount = 5, /* 0: casts no shadow; 1: one shadow map; default 0 */
    KvLightParam_ShadowMapBias = 6   /* depth bias of the shadow test as a fraction of Radius,
                                        measured along the light's axis; default 0.005 */
} KvLightParam;

/* Camera parameters. The projection is perspective with a vertical field of view. */
typedef enum KvCameraParam {
    KvCameraParam_Fov = 0,         /* vertical field of view, degrees; default 45 */
    KvCameraParam_AspectRatio = 1, /* width / height; default 4/3 */
    KvCameraParam_NearPlane = 2,   /* default 0.1 */
    KvCameraParam_FarPlane = 3     /* default 1000 */
} KvCameraParam;

/* Overlays and text use screen units: x from 0 (left edge) to 1 (right edge) of
 * the viewport, y from 0 (top edge) to 1 (bottom edge); texture coordinate v 0 is
 * the top row of an image. Overlays are drawn after the scene, by ascending layer,
 * and within a layer in the order requested. */

/* Rendering. render runs the stages of the pipeline file in order: ClearTarget;
 * DrawSky, DrawGeometry and DrawOverlays draw every mesh (or overlay) whose
 * material's shader has the named context; DoLights does, for each active
 * light, its shadow context into the light's shadow map (ShadowMapSize texels,
 * when its ShadowMapCount is 1) and then its lighting context, blended as the context
 * says. Shader sources are GLSL 1.10; the engine puts "#define KV_VERTEX_SHADER"
 * or "#define KV_FRAGMENT_SHADER" after the "#version" line, then the includes.
 * Attributes: vertexPosition, vertexNormal, vertexTexCoord, vertexJoints,
 * vertexWeights. Uniforms set when a shader declares them: worldMatrix,
 * viewProjMatrix (the light's in a shadow context), jointMatrices[32]
 * (identity at 0 for unskinned meshes), cameraPosition, lightPosition,
 * lightDirection, lightColor, lightRadius, lightCosCutoff, shadowMatrix,
 * shadowMap (sampler2DShadow), shadowParams (has map, bias in scene units,
 * near, far), then the material's and the light material's uniforms and
 * samplers, then the mesh's (setMeshUniform). A sampler named with "Cube"
 * reads a TextureCube resource. */

/* Start-up and frame. */
KV_API const char *KV_CALL getVersionString(void);
/* Needs a current OpenGL 2.0 context (false without one, or when the pipeline
 * file cannot be read or parsed). Calling it again starts afresh. */
KV_API bool KV_CALL init(const char *pipelineFile);
KV_API void KV_CALL release(void);
KV_API void KV_CALL resize(int x, int y, int width, int height);
KV_API void KV_CALL render(void);
KV_API void KV_CALL clear(void); /* removes every resource and every node but root and camera */
KV_API bool KV_CALL setActiveCamera(KvNode cameraNode);

/* Options. getOption of an unknown id returns 0; setOption returns false for it. */
KV_API float KV_CALL getOption(int optionId);
KV_API bool KV_CALL setOption(int optionId, float value);

/* One textured quad for the next render only; corners x, y, u, v each, in order. */
KV_API void KV_CALL showOverlay(float x1, float y1, float u1, float v1, float x2, float y2,
                                float u2, float v2, float x3, float y3, float u3, float v3,
                                float x4, float y4, float u4, float v4, uint32_t layer,
                                KvResource materialRes);

/* Resources. A name is a relative path inside its type's folder: an absolute
 * name or one with a ".." component is refused (addResource returns 0). Adding
 * a name that is already registered for the type returns the existing handle. */
KV_API int KV_CALL getResourceType(KvResource res); /* -1 for an unknown handle */
KV_API KvResource KV_CALL addResource(int type, const char *name, uint32_t flags);
KV_API bool KV_CALL removeResource(KvResource res);
/* Loads from memory. A null or malformed buffer returns false: a resource not
 * loaded before stays unloaded (and is no longer returned by
 * queryUnloadedResource), a loaded one keeps the data it had. */
KV_API bool KV_CALL loadResource(KvResource res, const char *data, uint32_t size);
KV_API const void *KV_CALL getResourceData(KvResource res, int element);
KV_API bool KV_CALL updateResourceData(KvResource res, int element, const void *data,
                                       uint32_t size);
/* The first added resource that no load has been tried for yet, or 0. */
KV_API KvResource KV_CALL queryUnloadedResource(void);
KV_API const char *KV_CALL getResourcePath(int type);
KV_API void KV_CALL setResourcePath(int type, const char *path);
/* Removes loaded scene-graph, geometry and animation resources that no node
 * refers to; materials, shaders and textures stay (overlays name materials
 * without a node). */
KV_API void KV_CALL releaseUnusedResources(void);

/* Scene graph. */
KV_API int KV_CALL getNodeType(KvNode node);
KV_API const char *KV_CALL getNodeName(KvNode node);
/* The index-th child (recursive: descendant, depth first) named name, or of any
 * name when name is null or empty; 0 when there is none. */
KV_API KvNode KV_CALL getNodeChild(KvNode node, const char *name, uint32_t index, bool recursive);
/* Instances a loaded scene-graph resource under parent. Returns the node made
 * for the file's top element, or 0: for a file whose top element is <Model>
 * (a character) that is the Model node itself, which animation stages and
 * transforms apply to; for <Scene> or <Group>, a Group node holding the rest. */
KV_API KvNode KV_CALL addNodes(KvNode parent, KvResource sceneRes);
KV_API bool KV_CALL removeNode(KvNode node); /* root and the default camera cannot be removed */
KV_API bool KV_CALL setNodeActivation(KvNode node, bool active);
/* Any output pointer may be null. */
KV_API bool KV_CALL getNodeTransform(KvNode node, float *tx, float *ty, float *tz, float *rx,
                                     float *ry, float *rz, float *sx, float *sy, float *sz);
/* Translation, rotation in degrees (rx about X, then ry about Y, then rz about Z,
 * all in the parent's frame), scale. An unrotated camera looks along -Z. */
KV_API bool KV_CALL setNodeTransform(KvNode node, float tx, float ty, float tz, float rx, float ry,
                                     float rz, float sx, float sy, float sz);
/* Pointers to 16 column-major floats, valid until the next engine call. */
KV_API bool KV_CALL getNodeTransformMatrices(KvNode node, const float **relMat,
                                             const float **absMat);
KV_API bool KV_CALL setNodeTransformMatrix(KvNode node, const float *mat4x4);

KV_API KvNode KV_CALL addGroupNode(KvNode parent, const char *name);
KV_API float KV_CALL getGroupParam(KvNode node, int param);
KV_API bool KV_CALL setGroupParam(KvNode node, int param, float value);

KV_API KvNode KV_CALL addModelNode(KvNode parent, const char *name, KvResource geometryRes);
/* Animation stages 0 to 15 of a model. startNode names the joint whose subtree
 * the stage animates ("" or null: the whole model); additive is accepted and
 * stored, stages always blend by weight. animRes 0 clears the stage. */
KV_API bool KV_CALL setupModelAnimStage(KvNode model, uint32_t stage, KvResource animRes,
                                        const char *startNode, bool additive);
/* time in animation frames; the animation loops, so any finite time is valid
 * (NaN and infinities are refused, for time and weight alike).
 * weight 0 leaves the stage out, weight 1 applies it fully. */
KV_API bool KV_CALL setModelAnimParams(KvNode model, uint32_t stage, float time, float weight);
KV_API bool KV_CALL setModelMorpher(KvNode model, const char *target, float weight);

KV_API KvNode KV_CALL addMeshNode(KvNode parent, const char *name, KvResource materialRes,
                                  uint32_t batchStart, uint32_t batchCount, uint32_t vertRStart,
                                  uint32_t vertREnd);
KV_API float KV_CALL getMeshParam(KvNode node, int param);
KV_API bool KV_CALL setMeshParam(KvNode node, int param, float value);
/* The mesh's vertex positions (3 floats each) and its indices into them; pointers
 * valid until the next engine call. Any output pointer may be null. */
KV_API bool KV_CALL getMeshData(KvNode node, const float **positions, uint32_t *vertexCount,
                                const uint32_t **indices, uint32_t *indexCount);
KV_API bool KV_CALL setMeshUniform(KvNode node, const char *name, float a, float b, float c,
                                   float d);

KV_API KvNode KV_CALL addJointNode(KvNode parent, const char *name, uint32_t jointIndex);

/* A light drawn with the shader context lightingContext, casting its shadow
 * through shadowContext. */
KV_API KvNode KV_CALL addLightNode(KvNode parent, const char *name, KvResource materialRes,
                                   const char *lightingContext, const char *shadowContext);
KV_API float KV_CALL getLightParam(KvNode node, int param);
KV_API bool KV_CALL setLightParam(KvNode node, int param, float value);

KV_API KvNode KV_CALL addCameraNode(KvNode parent, const char *name);
KV_API float KV_CALL getCameraParam(KvNode node, int param);
KV_API bool KV_CALL setCameraParam(KvNode node, int param, float value);
/* Replaces the camera's frustum by explicit planes at the near distance. */
KV_API bool KV_CALL overwriteCameraPlanes(KvNode node, float left, float right, float bottom,
                                          float top, float nearPlane, float farPlane);

#ifdef __cplusplus
}
#endif

#endif
