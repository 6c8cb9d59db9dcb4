// *.material.xml:
//
//   <Material>
//     <Shader source="lit.shader.xml"/>
//     <Sampler name="albedoMap" map="ground.tga"/>
//     <Uniform name="tint" a="1" b="1" c="1" d="1"/>
//   </Material>
//
// The shader is required; samplers and uniforms are optional (missing uniform
// components are 0). Names must be unique within their kind.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format_common.h"

namespace kv::formats {

struct MaterialDesc {
    std::string shader;
    std::vector<std::pair<std::string, std::string>> samplers;  // uniform name, texture resource
    std::vector<std::pair<std::string, std::array<float, 4>>> uniforms;
};

inline constexpr size_t kMaxMaterialEntries = 64;

std::optional<MaterialDesc> parseMaterial(const uint8_t *data, size_t size,
                                          FormatError *error = nullptr);

}  // namespace kv::formats
