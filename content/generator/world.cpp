// The static world: a tiled ground, props at the edge of the crowd's area,
// and the sky box.
#include <cmath>
#include <string>

#include "content_set.h"
#include "mesh_builder.h"
#include "scene_format.h"
#include "sky.h"

namespace quillon::content {

namespace kf = kv::formats;

namespace {

constexpr float kGroundHalf = 60.0f;  // 120 by 120: the crowd keeps within 30 of the origin
constexpr float kGroundTile = 4.0f;   // one texture repeat per 4 units
// Cells along each side, so the ground is 16 quads of 30 by 30 units.
constexpr int kGroundCells = 4;

kf::GeometryData buildGround() {
    MeshBuilder mb(false);
    const float step = 2 * kGroundHalf / kGroundCells;
    for (int i = 0; i < kGroundCells; ++i)
        for (int k = 0; k < kGroundCells; ++k) {
            const float x0 = -kGroundHalf + step * float(i), x1 = x0 + step;
            const float z0 = -kGroundHalf + step * float(k), z1 = z0 + step;
            // Texture coordinates come from the world position, not the cell, so the slabs
            // continue across cell borders. They run from -15 to 15 and rely on the texture
            // repeating.
            auto uv = [](float x, float z) { return glm::vec2(x / kGroundTile, z / kGroundTile); };
            mb.quad({x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, uv(x0, z1), uv(x1, z1),
                    uv(x1, z0), uv(x0, z0));
        }
    return mb.finish();
}

// prop.tga: wooden crate boards in the top half, stone blocks in the bottom.
const UvRect kWood{0.01f, 0.01f, 0.99f, 0.49f};
// Both rectangles stop 0.01 short of the middle line, about 2.5 texels of 256, so filtering at a
// face's edge does not pick up the other material.
const UvRect kStone{0.01f, 0.51f, 0.99f, 0.99f};

// x and z give the centre on the ground, size the edge length and turn an angle in degrees.
struct Crate {
    float x, z, size, turn;
};
// Clusters outside the crowd's circle, clear of the start view's centre.
const Crate kCrates[] = {
    {-34, -36, 2.0f, 10},   {-31.5f, -37, 1.4f, 35}, {-33, -33.5f, 1.2f, 5}, {36, -30, 1.8f, 20},
    {38, -27.5f, 1.2f, 50}, {35, 34, 2.0f, 15},      {-38, 30, 1.6f, 30},    {-36, 32.5f, 1.1f, 0},
    {10, -46, 1.5f, 25},    {-12, 44, 1.7f, 40},
};

constexpr int kPillars = 8;
constexpr float kPillarRing = 42.0f, kPillarHeight = 7.0f, kPillarRadius = 0.7f;

void addCrate(MeshBuilder &mb, const Crate &c) {
    // Corners of a cube turned about Y by c.turn degrees.
    const float h = c.size / 2, a = c.turn * 3.14159265f / 180.0f;
    const float cs = std::cos(a), sn = std::sin(a);
    auto p = [&](float x, float y, float z) {
        // A positive turn swings +Z towards +X: at 90 degrees the local point (0, y, 1) lands at x
        // + 1. Only x and z are rotated.
        return glm::vec3(c.x + x * cs + z * sn, y, c.z - x * sn + z * cs);
    };
    // Corners 0 to 3 are the bottom ring and 4 to 7 lie directly above them. y starts at 0, so the
    // crate stands on the ground.
    const glm::vec3 v[8] = {p(-h, 0, h),      p(h, 0, h),      p(h, 0, -h),      p(-h, 0, -h),
                            p(-h, c.size, h), p(h, c.size, h), p(h, c.size, -h), p(-h, c.size, -h)};
    const glm::vec2 t00(kWood.u0, kWood.v1), t10(kWood.u1, kWood.v1), t11(kWood.u1, kWood.v0),
        t01(kWood.u0, kWood.v0);
    // Four sides, then top and bottom, each listed counter-clockwise from outside so that quad()
    // derives an outward normal.
    const int faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                             {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
    for (const auto &f : faces)
        mb.quad(v[f[0]], v[f[1]], v[f[2]], v[f[3]], t00, t10, t11, t01);
}

struct Props {
    kf::GeometryData geometry;
    // Where the pillars begin in the index list; addWorld() uses it to split one geometry into two
    // meshes.
    uint32_t crateIndices;  // crates first, then pillars
};

Props buildProps() {
    MeshBuilder mb(false);
    for (const Crate &c : kCrates)
        addCrate(mb, c);
    // Has to be read after the last crate and before the first pillar. Ten crates of 6 faces with
    // 6 indices each make 360.
    const uint32_t crateIndices = mb.indexCount();
    for (int i = 0; i < kPillars; ++i) {
        // The half step of 22.5 degrees keeps the pillars off the X and Z axes.
        const float a = (22.5f + 45.0f * float(i)) * 3.14159265f / 180.0f;
        const glm::vec3 base(kPillarRing * std::sin(a), 0, kPillarRing * std::cos(a));
        mb.prism(base, kPillarHeight, kPillarRadius * 1.1f, kPillarRadius, 8, kStone, kStone);
        // A block 2 units wide and 0.5 high rests on the shaft, starting exactly at the shaft's
        // height.
        mb.box(base + glm::vec3(-1.0f, kPillarHeight, -1.0f),
               base + glm::vec3(1.0f, kPillarHeight + 0.5f, 1.0f), kStone);
    }
    return {mb.finish(), crateIndices};
}

kf::GeometryData buildSkybox() {
    MeshBuilder mb(false);
    for (int f = 0; f < kSkyFaces; ++f) {
        const UvRect r = skyFaceRect(f);
        auto corner = [&](float s, float t) { return skyDirection(f, s, t); };
        // Interpolates inside the face's rectangle with the same s and t that skyDirection()
        // takes, which is how the painted picture and the box stay matched.
        auto uv = [&](float s, float t) {
            return glm::vec2(r.u0 + (r.u1 - r.u0) * s, r.v0 + (r.v1 - r.v0) * t);
        };
        // Counter-clockwise seen from inside the box.
        mb.quad(corner(0, 1), corner(1, 1), corner(1, 0), corner(0, 0), uv(0, 1), uv(1, 1),
                uv(1, 0), uv(0, 0));
    }
    return mb.finish();
}

// Returns the node's index, which serves as the parent for later nodes. An index stays valid as
// the list grows, whereas a reference could dangle after push_back; -1 marks a root.
int addNode(kf::SceneDesc &scene, kf::SceneNodeKind kind, const std::string &name, int parent) {
    kf::SceneNodeDesc n;
    n.kind = kind;
    n.name = name;
    n.parent = parent;
    scene.nodes.push_back(n);
    return int(scene.nodes.size() - 1);
}

int addModel(kf::SceneDesc &scene, const std::string &name, const std::string &geometry,
             int parent) {
    const int m = addNode(scene, kf::SceneNodeKind::Model, name, parent);
    scene.nodes[size_t(m)].geometry = geometry;
    return m;
}

// Covers the indices from first up to first + count, which must lie inside g and not be empty,
// since the search for lo and hi needs at least one index.
void addMesh(kf::SceneDesc &scene, const std::string &name, const std::string &material, int model,
             const kf::GeometryData &g, uint32_t first, uint32_t count) {
    const int i = addNode(scene, kf::SceneNodeKind::Mesh, name, model);
    auto &m = scene.nodes[size_t(i)];
    m.material = material;
    m.batchStart = first;
    m.batchCount = count;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (uint32_t k = first; k < first + count; ++k) {
        lo = std::min(lo, g.indices[k]);
        hi = std::max(hi, g.indices[k]);
    }
    m.vertRStart = lo;
    // The end is inclusive: it is the highest vertex used, not one past it. The ground's 64
    // vertices give 0 to 63.
    m.vertREnd = hi;
}

}  // namespace

void addWorld(ContentSet &out) {
    const kf::GeometryData ground = buildGround();
    const Props props = buildProps();
    const kf::GeometryData sky = buildSkybox();
    out.add(kModels + "ground.geo", kf::writeGeometry(ground));
    out.add(kModels + "props.geo", kf::writeGeometry(props.geometry));
    out.add(kModels + "skybox.geo", kf::writeGeometry(sky));

    kf::SceneDesc scene;
    // This root is the first node, so its index is 0, the parent passed to both models below.
    addNode(scene, kf::SceneNodeKind::Group, "scene", -1);
    const int groundModel = addModel(scene, "ground", "ground.geo", 0);
    addMesh(scene, "ground", "ground.material.xml", groundModel, ground, 0,
            uint32_t(ground.indices.size()));
    const int propModel = addModel(scene, "props", "props.geo", 0);
    const auto propIndices = uint32_t(props.geometry.indices.size());
    // Both meshes draw from props.geo with the same material. Crates take indices 0 to 359 and
    // pillars the rest, which needs the build order in buildProps() to stay as it is.
    addMesh(scene, "crates", "prop.material.xml", propModel, props.geometry, 0, props.crateIndices);
    addMesh(scene, "pillars", "prop.material.xml", propModel, props.geometry, props.crateIndices,
            propIndices - props.crateIndices);
    out.add(kModels + "scene.scene.xml", kf::writeScene(scene));

    // The sky box gets a scene file of its own, with node indices starting again at 0.
    kf::SceneDesc box;
    addNode(box, kf::SceneNodeKind::Group, "skybox", -1);
    const int boxModel = addModel(box, "skybox", "skybox.geo", 0);
    addMesh(box, "skybox", "skybox.material.xml", boxModel, sky, 0, uint32_t(sky.indices.size()));
    out.add(kModels + "skybox.scene.xml", kf::writeScene(box));
}

}  // namespace quillon::content
