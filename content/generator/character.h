// The walking person: skeleton, skinned geometry, walk cycle and scene.
#pragma once

#include <cstdint>

namespace quillon::content {

// The crowd advances animation time by 35 frames per scene unit walked; a
// cycle of kWalkFrames covers kWalkFrames / 35 units (one left and one right
// step), so feet planted on the ground do not slide.
inline constexpr uint32_t kWalkFrames = 35;
inline constexpr float kFramesPerUnit = 35.0f;
inline constexpr float kCycleLength = float(kWalkFrames) / kFramesPerUnit;

}  // namespace quillon::content
