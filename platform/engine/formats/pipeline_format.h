// pipeline.xml: the order in which a frame is drawn.
//
//   <Pipeline>
//     <Stage name="main">
//       <ClearTarget color="0 0 0 1" depth="true"/>   color optional: no colour clear without it
//       <DrawSky context="SKY"/>
//       <DrawGeometry context="AMBIENT"/>
//       <DoLights/>            per light: its shadow context into its shadow map,
//                              then its lighting context added
//       <DrawOverlays context="OVERLAY"/>
//     </Stage>
//   </Pipeline>
//
// Stages run in order. DrawSky, DrawGeometry and DrawOverlays require a context.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format_common.h"

namespace kv::formats {

struct PipelineCommand {
    enum class Kind { ClearTarget, DrawSky, DrawGeometry, DoLights, DrawOverlays };
    Kind kind = Kind::ClearTarget;
    std::string context;
    float clearColor[4]{0, 0, 0, 1};
    bool clearColorBuffer = false, clearDepth = false;
};

struct PipelineStage {
    std::string name;
    std::vector<PipelineCommand> commands;
};

struct PipelineDesc {
    std::vector<PipelineStage> stages;
};

inline constexpr size_t kMaxPipelineCommands = 256;
inline constexpr size_t kMaxPipelineStages = 64;

std::optional<PipelineDesc> parsePipeline(const uint8_t *data, size_t size,
                                          FormatError *error = nullptr);

}  // namespace kv::formats
