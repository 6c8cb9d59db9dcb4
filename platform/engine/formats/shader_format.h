// *.shader.xml: GLSL 1.10 programs, one per named context.
//
//   <Shader>
//     <Include name="common.glsl"/>
//     <Context id="LIGHTING" blend="add" depthTest="true" depthWrite="false" cull="back">
//       <VertexShader><![CDATA[ ... ]]></VertexShader>
//       <FragmentShader><![CDATA[ ... ]]></FragmentShader>
//     </Context>
//   </Shader>
//
// Includes are Code resources (*.glsl) prepended to every source in order; a
// source's own "#version" line stays first. Defaults: blend="replace",
// depthTest="true", depthWrite="true", cull="back". Context ids are unique.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format_common.h"

namespace kv::formats {

struct ShaderContextDesc {
    enum class Blend { Replace, Add, Alpha };
    std::string id, vertexSource, fragmentSource;
    Blend blend = Blend::Replace;
    bool depthTest = true, depthWrite = true;
    bool cullBack = true;
};

struct ShaderDesc {
    std::vector<std::string> includes;
    std::vector<ShaderContextDesc> contexts;

    const ShaderContextDesc *findContext(std::string_view id) const;
};

inline constexpr size_t kMaxShaderContexts = 32;
inline constexpr size_t kMaxShaderIncludes = 32;

std::optional<ShaderDesc> parseShader(const uint8_t *data, size_t size,
                                      FormatError *error = nullptr);

}  // namespace kv::formats
