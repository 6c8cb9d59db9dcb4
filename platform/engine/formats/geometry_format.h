// *.geo: vertices, triangle indices and joints of a model, little-endian.
//
//   char[4]  magic "KVG1"
//   uint32   vertexCount        (<= kMaxVertices)
//   uint32   indexCount         (multiple of 3, <= kMaxIndices)
//   uint32   jointCount         (<= kMaxJoints)
//   uint32   flags              (bit 0: skinned; other bits must be 0)
//   float32  positions[vertexCount][3]
//   float32  normals[vertexCount][3]
//   float32  texCoords[vertexCount][2]   (v 0 is the top row of the image)
//   if skinned:
//     uint8    jointIndices[vertexCount][4]   (each < jointCount)
//     float32  jointWeights[vertexCount][4]   (each in [0, 1])
//   uint32   indices[indexCount]            (each < vertexCount)
//   float32  inverseBindMatrices[jointCount][16]   (column-major)
//
// The file ends right after the last matrix. A skinned geometry has at least one
// vertex and one joint. All floats are finite.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "format_common.h"

namespace kv::formats {

inline constexpr uint32_t kMaxVertices = 1u << 20;
inline constexpr uint32_t kMaxIndices = 4u << 20;
inline constexpr uint32_t kMaxJoints = 256;

struct GeometryData {
    std::vector<float> positions, normals, texCoords;        // 3, 3, 2 per vertex
    std::vector<uint8_t> jointIndices;                       // 4 per vertex, empty when unskinned
    std::vector<float> jointWeights;                         // 4 per vertex, empty when unskinned
    std::vector<uint32_t> indices;                           // triangle list
    std::vector<std::array<float, 16>> inverseBindMatrices;  // one per joint

    uint32_t vertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    bool skinned() const { return !jointIndices.empty(); }
};

std::optional<GeometryData> parseGeometry(const uint8_t *data, size_t size,
                                          FormatError *error = nullptr);

// Serialises geometry that satisfies the rules above (checked: an inconsistent
// GeometryData gives an empty result).
std::vector<uint8_t> writeGeometry(const GeometryData &geometry);

}  // namespace kv::formats
