// The sky box's six faces laid out in one texture, 3 across and 2 down, in the
// order +X, -X, +Y, -Y, +Z, -Z; the geometry and the texture share this map.
#pragma once

#include <glm/glm.hpp>

#include "mesh_builder.h"

namespace quillon::content {

inline constexpr int kSkyFaces = 6;
inline constexpr int kSkyFaceSize = 256;

// Direction (on the unit box) of face point (s, t): s from left to right and t
// from top to bottom as seen from inside.
glm::vec3 skyDirection(int face, float s, float t);

// The face's rectangle in the texture, inset by half a texel against seams.
UvRect skyFaceRect(int face);

}  // namespace quillon::content
