/*
 * Builds the matrices and planes that turn a posed node into a viewpoint. cameraProjection() gives
 * a camera's lens and viewMatrix() its placement; lightFrame() reuses viewMatrix() for a spot
 * light and adds a square perspective. frustumOf() cuts a combined matrix into six planes, which
 * intersectsSphere() then tests. They read the node's absolute matrix, so world matrices must be
 * current.
 */
#include "camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace kv {

glm::mat4 cameraProjection(const Node &camera) {
    if (camera.explicitPlanes) {
        const float *p = camera.planes;
        return glm::frustum(p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    float fov = std::clamp(camera.cameraParams[KvCameraParam_Fov], 1.0f, 179.0f);
    float aspect = camera.cameraParams[KvCameraParam_AspectRatio];
    // Written as a negated comparison so that NaN also falls back to 4:3.
    if (!(aspect > 1e-4f) || !std::isfinite(aspect))
        aspect = 4.0f / 3.0f;
    float nearPlane = camera.cameraParams[KvCameraParam_NearPlane];
    float farPlane = camera.cameraParams[KvCameraParam_FarPlane];
    if (!(nearPlane > 0))
        nearPlane = 0.1f;
    // A near plane of 2 with a far plane of 1 gives a far plane of 20000.
    if (!(farPlane > nearPlane))
        farPlane = nearPlane * 10000;
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

glm::mat4 viewMatrix(const Node &node) {
    glm::mat4 m = node.absolute;
    for (int c = 0; c < 3; ++c) {
        glm::vec3 axis(m[c]);
        float length = glm::length(axis);
        if (length > 1e-12f)
            m[c] = glm::vec4(axis / length, 0.0f);
    }
    return glm::affineInverse(m);
}

LightFrame lightFrame(const Node &light) {
    LightFrame frame;
    frame.view = viewMatrix(light);
    // Inverting the view again yields the light's world matrix without its scale.
    glm::mat4 world = glm::affineInverse(frame.view);
    frame.position = glm::vec3(world[3]);
    frame.direction = -glm::normalize(glm::vec3(world[2]));
    float range = std::max(light.lightParams[KvLightParam_Radius], 0.01f);
    float fov = std::clamp(light.lightParams[KvLightParam_Fov], 1.0f, 170.0f);
    frame.farPlane = range;
    frame.nearPlane = std::max(range / 100.0f, 0.01f);
    frame.projection = glm::perspective(glm::radians(fov), 1.0f, frame.nearPlane, frame.farPlane);
    return frame;
}

Frustum frustumOf(const glm::mat4 &m) {
    Frustum f;
    // GLM stores columns, so the rows are gathered by hand; each plane comes from -w <= x, y, z <=
    // w.
    glm::vec4 row[4];
    for (int r = 0; r < 4; ++r)
        row[r] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
    f.planes[0] = row[3] + row[0];
    f.planes[1] = row[3] - row[0];
    f.planes[2] = row[3] + row[1];
    f.planes[3] = row[3] - row[1];
    f.planes[4] = row[3] + row[2];
    f.planes[5] = row[3] - row[2];
    // Unit normals make p.w a true distance, which intersectsSphere() compares with the radius.
    for (auto &p : f.planes) {
        float length = glm::length(glm::vec3(p));
        if (length > 0)
            p /= length;
    }
    return f;
}

bool Frustum::intersectsSphere(const glm::vec3 &center, float radius) const {
    for (const auto &p : planes)
        if (glm::dot(glm::vec3(p), center) + p.w < -radius)
            return false;
    return true;
}

}  // namespace kv
