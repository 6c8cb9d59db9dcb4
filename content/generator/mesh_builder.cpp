/*
 * Turns simple solids into flat-shaded triangle lists. Boxes, tubes and prism sides are broken
 * into quads, and each quad computes one normal and appends four vertices of its own, while prism
 * caps append their vertices and triangles directly. Everything accumulates in data_ as parallel
 * arrays, so a vertex index is valid for all of them. Parts can be added in any order until
 * finish() moves the result out.
 */
#include "mesh_builder.h"

#include <cmath>

namespace quillon::content {

namespace {

// The corners of a tapered box: bottom ring then top ring, counter-clockwise
// seen from above.
struct Rings {
    glm::vec3 bottom[4], top[4];
};

// Corner i of the top ring belongs above corner i of the bottom ring, which lets callers join the
// rings by index. The order is (-x, +z), (+x, +z), (+x, -z), (-x, -z).
Rings rings(glm::vec3 cb, float h, glm::vec2 hb, glm::vec2 ht) {
    return {{{cb.x - hb.x, cb.y, cb.z + hb.y},
             {cb.x + hb.x, cb.y, cb.z + hb.y},
             {cb.x + hb.x, cb.y, cb.z - hb.y},
             {cb.x - hb.x, cb.y, cb.z - hb.y}},
            {{cb.x - ht.x, cb.y + h, cb.z + ht.y},
             {cb.x + ht.x, cb.y + h, cb.z + ht.y},
             {cb.x + ht.x, cb.y + h, cb.z - ht.y},
             {cb.x - ht.x, cb.y + h, cb.z - ht.y}}};
}

}  // namespace

uint32_t MeshBuilder::vertex(const glm::vec3 &p, const glm::vec3 &n, const glm::vec2 &t,
                             uint8_t joint) {
    // Taken before the positions grow, because vertexCount() is derived from their size.
    const uint32_t index = vertexCount();
    data_.positions.insert(data_.positions.end(), {p.x, p.y, p.z});
    data_.normals.insert(data_.normals.end(), {n.x, n.y, n.z});
    data_.texCoords.insert(data_.texCoords.end(), {t.x, t.y});
    // Skinned data has four joint slots per vertex; the first carries the full weight and the rest
    // are zero. Static geometry ignores the joint argument and leaves both arrays empty.
    if (skinned_) {
        data_.jointIndices.insert(data_.jointIndices.end(), {joint, 0, 0, 0});
        data_.jointWeights.insert(data_.jointWeights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
    }
    return index;
}

void MeshBuilder::quad(const glm::vec3 &a, const glm::vec3 &b, const glm::vec3 &c,
                       const glm::vec3 &d, const glm::vec2 &ta, const glm::vec2 &tb,
                       const glm::vec2 &tc, const glm::vec2 &td, uint8_t joint) {
    quad({a, b, c, d}, {ta, tb, tc, td}, {joint, joint, joint, joint});
}

void MeshBuilder::quad(const glm::vec3 (&p)[4], const glm::vec2 (&t)[4], const uint8_t (&j)[4]) {
    // Adds the cross products at three corners, so a quad with one collapsed edge still gets a
    // normal. If p[0] and p[1] coincide, the first two terms vanish and the third remains. For a
    // unit square in the XY plane the sum is (0, 0, 3), which normalizes to (0, 0, 1).
    glm::vec3 n = glm::cross(p[1] - p[0], p[3] - p[0]) + glm::cross(p[2] - p[1], p[0] - p[1]) +
                  glm::cross(p[3] - p[2], p[1] - p[2]);
    const float len = glm::length(n);
    // A quad without area has no direction, so it gets an upward normal instead of a division by
    // zero.
    n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    uint32_t i[4];
    for (int k = 0; k < 4; ++k)
        i[k] = vertex(p[k], n, t[k], j[k]);
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding.
    data_.indices.insert(data_.indices.end(), {i[0], i[1], i[2], i[0], i[2], i[3]});
}

void MeshBuilder::tube(glm::vec3 cb, float h, glm::vec2 hb, glm::vec2 ht, const UvRect &uv,
                       uint8_t bottomJoint, uint8_t topJoint) {
    const Rings r = rings(cb, h, hb, ht);
    const auto &b = r.bottom, &t = r.top;
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        // The corner order runs along the bottom edge and back along the top, so the joint list
        // must hold the bottom joint twice and then the top joint twice. No caps are made; the
        // ends stay open.
        quad({b[i], b[k], t[k], t[i]},
             {{uv.u0, uv.v1}, {uv.u1, uv.v1}, {uv.u1, uv.v0}, {uv.u0, uv.v0}},
             {bottomJoint, bottomJoint, topJoint, topJoint});
    }
}

void MeshBuilder::taperedBox(glm::vec3 cb, float h, glm::vec2 hb, glm::vec2 ht, const UvRect &uv,
                             uint8_t joint, Caps caps) {
    const Rings r = rings(cb, h, hb, ht);
    const auto &b = r.bottom, &t = r.top;
    // v1 goes with the bottom edge because v grows downwards in the texture, which keeps the
    // picture upright on the sides.
    const glm::vec2 t00(uv.u0, uv.v1), t10(uv.u1, uv.v1), t11(uv.u1, uv.v0), t01(uv.u0, uv.v0);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        quad(b[i], b[j], t[j], t[i], t00, t10, t11, t01, joint);
    }
    if (caps & TopCap)
        quad(t[0], t[1], t[2], t[3], t00, t10, t11, t01, joint);
    // The ring is counter-clockwise from above, so it is walked backwards to make this face point
    // down.
    if (caps & BottomCap)
        quad(b[3], b[2], b[1], b[0], t00, t10, t11, t01, joint);
}

// Expects lo to be no greater than hi on each axis; one swapped axis would mirror the box and turn
// its faces inwards. Corners (-1, 7, -1) and (1, 7.5, 1) give a bottom centre of (0, 7, 0), half
// extents of 1 and a height of 0.5.
void MeshBuilder::box(const glm::vec3 &lo, const glm::vec3 &hi, const UvRect &uv, uint8_t joint) {
    const glm::vec3 c((lo.x + hi.x) / 2, lo.y, (lo.z + hi.z) / 2);
    const glm::vec2 half((hi.x - lo.x) / 2, (hi.z - lo.z) / 2);
    taperedBox(c, hi.y - lo.y, half, half, uv, joint);
}

void MeshBuilder::prism(glm::vec3 cb, float h, float rb, float rt, int sides, const UvRect &sideUv,
                        const UvRect &capUv, uint8_t joint, Caps caps) {
    const float step = 6.2831853f / float(sides);
    // Angle 0 points along +Z and grows towards +X. Index i == sides comes back to the start,
    // apart from rounding, so the side loop needs no modulo.
    auto ring = [&](int i, float r, float y) {
        const float a = step * float(i);
        return glm::vec3(cb.x + r * std::sin(a), y, cb.z + r * std::cos(a));
    };
    for (int i = 0; i < sides; ++i) {
        const float u0 = sideUv.u0 + (sideUv.u1 - sideUv.u0) * float(i) / float(sides);
        const float u1 = sideUv.u0 + (sideUv.u1 - sideUv.u0) * float(i + 1) / float(sides);
        quad(ring(i, rb, cb.y), ring(i + 1, rb, cb.y), ring(i + 1, rt, cb.y + h),
             ring(i, rt, cb.y + h), {u0, sideUv.v1}, {u1, sideUv.v1}, {u1, sideUv.v0},
             {u0, sideUv.v0}, joint);
    }
    // Caps as fans from their first rim vertex: sides - 2 triangles each.
    const glm::vec2 capCentre((capUv.u0 + capUv.u1) / 2, (capUv.v0 + capUv.v1) / 2);
    // The cap takes the ellipse inscribed in capUv: the rim point at angle 0 lands on the middle
    // of the v0 edge.
    const glm::vec2 capHalf((capUv.u1 - capUv.u0) / 2, (capUv.v1 - capUv.v0) / 2);
    for (int cap = 0; cap < 2; ++cap) {
        const bool top = cap == 0;
        if (!(caps & (top ? TopCap : BottomCap)))
            continue;
        const float y = top ? cb.y + h : cb.y;
        const float r = top ? rt : rb;
        const glm::vec3 n(0, top ? 1.0f : -1.0f, 0);
        // Caps get rim vertices of their own, since the side vertices carry sideways normals and
        // the edge would otherwise not be sharp.
        std::vector<uint32_t> rim;
        for (int i = 0; i < sides; ++i) {
            const float a = step * float(i);
            rim.push_back(vertex(ring(i, r, y), n,
                                 capCentre + glm::vec2(std::sin(a), -std::cos(a)) * capHalf,
                                 joint));
        }
        // Eight sides give i from 1 to 6, hence six triangles. Rim order faces up, and the bottom
        // cap swaps the last two corners to face down.
        for (int i = 1; i + 1 < sides; ++i) {
            const uint32_t a = rim[size_t(i)], b = rim[size_t(i + 1)];
            // Seen from above the ring runs clockwise (angle from +Z towards +X).
            if (top)
                data_.indices.insert(data_.indices.end(), {rim[0], a, b});
            else
                data_.indices.insert(data_.indices.end(), {rim[0], b, a});
        }
    }
}

// Call this last and once: the arrays are moved out, so counts have to be read beforehand.
kv::formats::GeometryData MeshBuilder::finish(std::vector<std::array<float, 16>> inverseBind) {
    data_.inverseBindMatrices = std::move(inverseBind);
    return std::move(data_);
}

}  // namespace quillon::content
