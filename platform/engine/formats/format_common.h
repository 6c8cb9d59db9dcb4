// Shared pieces of the engine's file formats: the error codes every parser
// reports, the node transform, and the check applied to every resource name
// that a content file refers to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv::formats {

// One list of the ways a file can be refused; tests assert on the code.
#define KV_FORMAT_ERRORS(X)                                                                        \
    X(None, "no error")                                                                            \
    X(Empty, "no data")                                                                            \
    X(Truncated, "data ends before a declared element")                                            \
    X(BadMagic, "wrong magic number")                                                              \
    X(TooLarge, "a count or size exceeds the format's limit")                                      \
    X(TrailingData, "bytes after the last element")                                                \
    X(IndexOutOfRange, "an index refers past its table")                                           \
    X(BadValue, "a value is not a finite number or outside its range")                             \
    X(MalformedXml, "the XML is not well formed or nests too deeply")                              \
    X(MissingElement, "a required element is missing")                                             \
    X(MissingAttribute, "a required attribute is missing")                                         \
    X(UnknownElement, "an element that does not belong here")                                      \
    X(UnsafeReference, "a referenced resource name leaves its folder")                             \
    X(Unsupported, "a variant of the format that is not supported")

enum class FormatError : uint8_t {
#define KV_FORMAT_ERROR_ENUM(name, text) name,
    KV_FORMAT_ERRORS(KV_FORMAT_ERROR_ENUM)
#undef KV_FORMAT_ERROR_ENUM
};

// Deepest element nesting any XML format accepts.
inline constexpr int kMaxXmlDepth = 64;

const char *formatErrorName(FormatError error);
const char *formatErrorText(FormatError error);

// Translation, rotation in degrees applied about X, then Y, then Z (all in the
// parent's frame), then scale: M = T * Rz * Ry * Rx * S.
struct Transform {
    float t[3]{0, 0, 0};
    float r[3]{0, 0, 0};
    float s[3]{1, 1, 1};
};

using Mat4 = std::array<float, 16>;  // column-major

// The one definition of how a Transform becomes a matrix, shared by the engine
// and the content generator so bind poses and skinning agree.
Mat4 transformMatrix(const Transform &transform);

// A matrix from an animation frame: rotation quaternion (x y z w), then
// translation and scale, composed as T * R * S.
Mat4 trsMatrix(const float rotation[4], const float translation[3], const float scale[3]);

// The quaternion (x y z w) of a Transform's rotation.
std::array<float, 4> eulerToQuaternion(const float degrees[3]);

Mat4 multiply(const Mat4 &a, const Mat4 &b);

// Any name a content file gives (a node, a track, a uniform, a resource): no
// NUL and no other control character, so the C string every later reader sees,
// the writer's output and the file opener's path all hold the same text.
bool isPlainName(std::string_view name);

// A resource name a content file may refer to: a plain name that is non-empty,
// relative, with no ".." component, no drive letter and no leading slash or
// backslash. The engine applies the same rule to addResource, the utilities to
// the files they open.
bool isSafeResourceName(std::string_view name);

}  // namespace kv::formats
