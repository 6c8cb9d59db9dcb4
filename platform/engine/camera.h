// Projections of cameras and spot lights, and the frustum test used to cull.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "scene_graph.h"

namespace kv {

// Perspective from the camera's vertical field of view, AspectRatio, near and
// far planes, or from its explicit planes when they were set.
glm::mat4 cameraProjection(const Node &camera);
// World to camera: the inverse of the camera's world matrix, scale removed.
glm::mat4 viewMatrix(const Node &node);

struct LightFrame {
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 position{0.0f}, direction{0.0f, 0.0f, -1.0f};
    float nearPlane = 0.1f, farPlane = 10.0f;
};
// A spot light looks along its node's -Z; its shadow frustum spans the cone
// and the range.
LightFrame lightFrame(const Node &light);

// Six planes of a view-projection matrix, normals pointing inwards.
struct Frustum {
    glm::vec4 planes[6];
    bool intersectsSphere(const glm::vec3 &center, float radius) const;
};
Frustum frustumOf(const glm::mat4 &viewProjection);

}  // namespace kv
