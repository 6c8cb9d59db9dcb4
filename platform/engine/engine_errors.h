// Every error the engine can hit, in one list; tests assert on the code.
#pragma once

#include <cstdint>

namespace kv {

// Each row is handed to the macro X as an identifier and a message. The enum, the names and the
// texts all expand this list, so they cannot drift apart. Rows are numbered by position: inserting
// one in the middle shifts the values after it, and None has to stay first to remain 0. Each row
// but the last needs its trailing backslash.
#define KV_ENGINE_ERRORS(X)                                                                        \
    X(None, "no error")                                                                            \
    X(NotStarted, "the engine has not been started")                                               \
    X(NoGlContext, "no OpenGL context is current")                                                 \
    X(GlTooOld, "the OpenGL driver lacks a 2.0 entry point")                                       \
    X(PipelineUnreadable, "the pipeline file cannot be read")                                      \
    X(PipelineMalformed, "the pipeline file is malformed")                                         \
    X(NullArgument, "a required pointer or string is null")                                        \
    X(BadHandle, "a null, stale or unknown handle")                                                \
    X(WrongNodeType, "the node is not of the type the call needs")                                 \
    X(ProtectedNode, "the root and the default camera cannot be removed")                          \
    X(UnknownResourceType, "a resource type outside 0 to 7")                                       \
    X(UnsafeName, "a resource name that leaves its folder")                                        \
    X(ResourceNotLoaded, "the resource is not loaded")                                             \
    X(ResourceMalformed, "the resource data does not parse")                                       \
    X(BadParameter, "an unknown parameter id or a value out of range")                             \
    X(ShaderCompileFailed, "a shader did not compile")                                             \
    X(ShaderLinkFailed, "a shader program did not link")                                           \
    X(FramebufferIncomplete, "the shadow map framebuffer is incomplete")

// Values run from None = 0 through NotStarted = 1 to FramebufferIncomplete = 17. The uint8_t base
// leaves room for 256 rows.
enum class EngineError : uint8_t {
// Drops the message and keeps the identifier; the comma left after the last enumerator is legal.
#define KV_ENGINE_ERROR_ENUM(name, text) name,
    KV_ENGINE_ERRORS(KV_ENGINE_ERROR_ENUM)
#undef KV_ENGINE_ERROR_ENUM
};

// Both functions return string literals, so the caller must not free the result, and an unlisted
// value still gives a non-null string.
const char *engineErrorName(EngineError error);
const char *engineErrorText(EngineError error);

}  // namespace kv
