// Builds low-poly geometry out of boxes, tapered boxes and prisms, each part
// bound rigidly to one joint (or none for static geometry).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "geometry_format.h"

namespace quillon::content {

// A rectangle of a texture that a part's faces map to, in texture coordinates
// (v 0 at the top row).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class MeshBuilder {
public:
    explicit MeshBuilder(bool skinned) : skinned_(skinned) {}

    // One quad, corners counter-clockwise seen from the side it faces.
    void quad(const glm::vec3 &a, const glm::vec3 &b, const glm::vec3 &c, const glm::vec3 &d,
              const glm::vec2 &ta, const glm::vec2 &tb, const glm::vec2 &tc, const glm::vec2 &td,
              uint8_t joint = 0);

    // A box standing on centreBottom, with half extents (x, z) at the bottom and
    // at the top (a taper); every face maps to uv. Caps hidden inside a
    // neighbouring part can be left out.
    enum Caps { NoCaps = 0, TopCap = 1, BottomCap = 2, BothCaps = 3 };
    void taperedBox(glm::vec3 centreBottom, float height, glm::vec2 halfBottom, glm::vec2 halfTop,
                    const UvRect &uv, uint8_t joint = 0, Caps caps = BothCaps);
    // The four sides of a tapered box whose bottom ring follows one joint and
    // whose top ring follows another: a limb that stretches across its joint.
    void tube(glm::vec3 centreBottom, float height, glm::vec2 halfBottom, glm::vec2 halfTop,
              const UvRect &uv, uint8_t bottomJoint, uint8_t topJoint);
    void box(const glm::vec3 &minCorner, const glm::vec3 &maxCorner, const UvRect &uv,
             uint8_t joint = 0);

    // An n-sided prism standing on centreBottom, with caps; the sides wrap uv
    // once around.
    void prism(glm::vec3 centreBottom, float height, float radiusBottom, float radiusTop, int sides,
               const UvRect &sideUv, const UvRect &capUv, uint8_t joint = 0, Caps caps = BothCaps);

    uint32_t vertexCount() const { return static_cast<uint32_t>(data_.positions.size() / 3); }
    uint32_t indexCount() const { return static_cast<uint32_t>(data_.indices.size()); }

    // The finished geometry; joints gives the inverse bind matrices when skinned.
    kv::formats::GeometryData finish(std::vector<std::array<float, 16>> inverseBind = {});

private:
    void quad(const glm::vec3 (&p)[4], const glm::vec2 (&t)[4], const uint8_t (&joints)[4]);
    uint32_t vertex(const glm::vec3 &p, const glm::vec3 &n, const glm::vec2 &t, uint8_t joint);

    bool skinned_;
    kv::formats::GeometryData data_;
};

}  // namespace quillon::content
