// The person: about 1.8 units tall, feet at y 0, facing +Z, built of rigid
// low-poly parts (one joint per vertex), and a walk cycle whose planted foot
// moves back exactly as fast as the crowd moves the body forward.
#include "character.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "animation_format.h"
#include "content_set.h"
#include "mesh_builder.h"
#include "scene_format.h"

namespace quillon::content {

namespace kf = kv::formats;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = 180.0f / kPi;

enum Joint : uint8_t {
    Hips,
    Spine,
    Head,
    UpperArmL,
    LowerArmL,
    UpperArmR,
    LowerArmR,
    UpperLegL,
    LowerLegL,
    FootL,
    UpperLegR,
    LowerLegR,
    FootR,
    JointCount
};

struct JointDef {
    const char *name;
    int parent;
    glm::vec3 offset;  // bind translation from the parent (the model for the hips)
};

// Beyond this distance from the camera the person is drawn with a third of the
// triangles: at 800 by 600 it is then under about 130 pixels tall.
constexpr float kDetailDistance = 10.0f;

constexpr float kHipHeight = 0.93f, kLegSpread = 0.09f, kThigh = 0.43f, kShin = 0.43f;
constexpr float kAnkleHeight = kHipHeight - kThigh - kShin;  // 0.07: the sole touches y 0

const JointDef kJoints[JointCount] = {
    {"hips", -1, {0, kHipHeight, 0}},
    {"spine", Hips, {0, 0.09f, 0}},
    {"head", Spine, {0, 0.48f, 0}},
    {"upperArmL", Spine, {0.25f, 0.43f, 0}},
    {"lowerArmL", UpperArmL, {0, -0.30f, 0}},
    {"upperArmR", Spine, {-0.25f, 0.43f, 0}},
    {"lowerArmR", UpperArmR, {0, -0.30f, 0}},
    {"upperLegL", Hips, {kLegSpread, 0, 0}},
    {"lowerLegL", UpperLegL, {0, -kThigh, 0}},
    {"footL", LowerLegL, {0, -kShin, 0}},
    {"upperLegR", Hips, {-kLegSpread, 0, 0}},
    {"lowerLegR", UpperLegR, {0, -kThigh, 0}},
    {"footR", LowerLegR, {0, -kShin, 0}},
};

glm::vec3 bindPosition(int j) {
    glm::vec3 p(0);
    for (; j >= 0; j = kJoints[j].parent)
        p += kJoints[j].offset;
    return p;
}

// Cells of the 4 by 4 colour atlas man.tga, inset so filtering stays inside.
UvRect cell(int col, int row) {
    const float c = 0.25f, inset = 3.0f / 64.0f;
    return {col * c + inset, row * c + inset, (col + 1) * c - inset, (row + 1) * c - inset};
}

// The near figure's indices come first; farStart receives where the distant one's begin.
kf::GeometryData buildGeometry(uint32_t &farStart) {
    const UvRect shirt = cell(0, 0), trousers = cell(1, 0), skin = cell(2, 0), shoes = cell(3, 0),
                 hair = cell(0, 1), face = cell(1, 1), belt = cell(2, 1);
    // Caps that sit inside the neighbouring part (or on the ground) are left
    // out: a hundred of these are drawn in every pass.
    using Caps = MeshBuilder::Caps;
    MeshBuilder mb(true);
    mb.taperedBox({0, 0.86f, 0}, 0.16f, {0.15f, 0.10f}, {0.155f, 0.10f}, belt, Hips,
                  Caps::BottomCap);
    mb.taperedBox({0, 1.02f, 0}, 0.44f, {0.15f, 0.10f}, {0.21f, 0.12f}, shirt, Spine, Caps::TopCap);
    mb.taperedBox({0, 1.44f, 0}, 0.13f, {0.04f, 0.04f}, {0.04f, 0.04f}, skin, Head, Caps::NoCaps);
    mb.prism({0, 1.555f, 0}, 0.245f, 0.085f, 0.095f, 6, face, hair, Head, Caps::TopCap);
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? 1.0f : -1.0f;
        const uint8_t upperArm = side == 0 ? UpperArmL : UpperArmR,
                      lowerArm = side == 0 ? LowerArmL : LowerArmR;
        const uint8_t upperLeg = side == 0 ? UpperLegL : UpperLegR,
                      lowerLeg = side == 0 ? LowerLegL : LowerLegR;
        const uint8_t foot = side == 0 ? FootL : FootR;
        // Each limb part is closed at its far end; its near end reaches into
        // the part above, deep enough to stay hidden while the joint bends.
        mb.taperedBox({sx * 0.25f, 1.15f, 0}, 0.31f, {0.045f, 0.045f}, {0.055f, 0.055f}, shirt,
                      upperArm, Caps::BothCaps);
        mb.taperedBox({sx * 0.25f, 0.88f, 0}, 0.31f, {0.035f, 0.035f}, {0.042f, 0.042f}, skin,
                      lowerArm, Caps::NoCaps);
        mb.taperedBox({sx * kLegSpread, 0.50f, 0}, 0.44f, {0.055f, 0.06f}, {0.075f, 0.08f},
                      trousers, upperLeg, Caps::BottomCap);
        mb.taperedBox({sx * kLegSpread, 0.08f, 0}, 0.48f, {0.04f, 0.045f}, {0.05f, 0.055f},
                      trousers, lowerLeg, Caps::NoCaps);
        mb.taperedBox({sx * kLegSpread, 0, 0.06f}, 0.09f, {0.05f, 0.12f}, {0.05f, 0.12f}, shoes,
                      foot, Caps::TopCap);
    }
    const uint32_t nearIndices = mb.indexCount();

    // The distant figure: a box each for body and head, and per limb one tube
    // stretched from its upper joint to its lower one.
    mb.taperedBox({0, 0.86f, 0}, 0.60f, {0.15f, 0.10f}, {0.21f, 0.12f}, shirt, Spine, Caps::TopCap);
    mb.taperedBox({0, 1.46f, 0}, 0.34f, {0.08f, 0.085f}, {0.09f, 0.095f}, face, Head, Caps::TopCap);
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? 1.0f : -1.0f;
        mb.tube({sx * 0.25f, 0.88f, 0}, 0.58f, {0.04f, 0.04f}, {0.055f, 0.055f}, shirt,
                side == 0 ? LowerArmL : LowerArmR, side == 0 ? UpperArmL : UpperArmR);
        mb.tube({sx * kLegSpread, 0.0f, 0.03f}, 0.94f, {0.05f, 0.09f}, {0.075f, 0.08f}, trousers,
                side == 0 ? FootL : FootR, side == 0 ? UpperLegL : UpperLegR);
    }
    farStart = nearIndices;

    std::vector<std::array<float, 16>> inverseBind;
    for (int j = 0; j < JointCount; ++j) {
        // The bind pose has no rotation, so its inverse is the opposite translation.
        const glm::vec3 p = bindPosition(j);
        inverseBind.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p.x, -p.y, -p.z, 1});
    }
    return mb.finish(std::move(inverseBind));
}

// Walk parameters: share of the cycle a foot is planted, its lift in swing.
constexpr float kStance = 0.56f, kLift = 0.10f;
constexpr float kHalfStride = kStance * kCycleLength / 2;  // the planted foot travels 2x this

// The ankle's place relative to the body at foot phase u in [0, 1): planted
// (moving back at walking speed) from u 0, then swung forward.
glm::vec2 anklePath(float u) {  // (z, height)
    if (u < kStance)
        return {kHalfStride - kCycleLength * u, kAnkleHeight};
    const float w = (u - kStance) / (1 - kStance);
    // Starts and ends at the planted foot's speed, so the foot does not jerk.
    const float a = -kCycleLength * (1 - kStance) - 2 * kHalfStride;
    const float z = -kHalfStride + 2 * kHalfStride * w + a * std::sin(2 * kPi * w) / (2 * kPi);
    return {z, kAnkleHeight + kLift * std::sin(kPi * w)};
}

// Hip height: highest when one leg stands under the body, lowest in between.
float hipHeight(float s) {
    return 0.885f + 0.012f * std::cos(4 * kPi * (s - kStance / 2));
}

struct LegAngles {
    float thigh, shin, foot;  // local rotations about X, degrees
};

// Two-bone reach from the hip to the ankle with the knee bending forward.
LegAngles solveLeg(float hipY, glm::vec2 ankle) {
    const float dz = ankle.x, dy = ankle.y - hipY;
    float d = std::sqrt(dz * dz + dy * dy);
    d = std::fmin(std::fmax(d, 0.2f), kThigh + kShin - 1e-4f);
    const float toAnkle = std::atan2(dz, -dy);  // angle from straight down towards +Z
    const float cosAlpha = (kThigh * kThigh + d * d - kShin * kShin) / (2 * kThigh * d);
    const float upper = toAnkle + std::acos(std::fmin(1.0f, std::fmax(-1.0f, cosAlpha)));
    const glm::vec2 knee(kThigh * std::sin(upper), -kThigh * std::cos(upper));
    const glm::vec2 target(d * std::sin(toAnkle), -d * std::cos(toAnkle));
    const float lower = std::atan2(target.x - knee.x, -(target.y - knee.y));
    // A rotation of -a about X swings a downward limb forward by a.
    return {-upper * kDeg, -(lower - upper) * kDeg, lower * kDeg};
}

kf::JointFrame frame(glm::vec3 translation, float rx, float ry = 0, float rz = 0) {
    kf::JointFrame f;
    const float euler[3] = {rx, ry, rz};
    const auto q = kf::eulerToQuaternion(euler);
    for (int k = 0; k < 4; ++k)
        f.rotation[k] = q[size_t(k)];
    f.translation[0] = translation.x;
    f.translation[1] = translation.y;
    f.translation[2] = translation.z;
    return f;
}

kf::AnimationData buildWalk() {
    kf::AnimationData anim;
    anim.frameCount = kWalkFrames;
    anim.tracks.resize(JointCount);
    for (int j = 0; j < JointCount; ++j)
        anim.tracks[size_t(j)].nodeName = kJoints[j].name;
    for (uint32_t f = 0; f < kWalkFrames; ++f) {
        const float s = float(f) / float(kWalkFrames);
        const float swing = std::cos(2 * kPi * s);  // +1 when the left foot is furthest forward
        const float hipY = hipHeight(s);
        auto put = [&](int j, const kf::JointFrame &fr) {
            anim.tracks[size_t(j)].frames.push_back(fr);
        };
        put(Hips, frame({0, hipY, 0}, 0));
        put(Spine, frame(kJoints[Spine].offset, 3, 5 * swing));
        put(Head, frame(kJoints[Head].offset, -3, -5 * swing));
        put(UpperArmL, frame(kJoints[UpperArmL].offset, 18 * swing));
        put(LowerArmL, frame(kJoints[LowerArmL].offset, -(15 + 12 * (0.5f - 0.5f * swing))));
        put(UpperArmR, frame(kJoints[UpperArmR].offset, -18 * swing));
        put(LowerArmR, frame(kJoints[LowerArmR].offset, -(15 + 12 * (0.5f + 0.5f * swing))));
        for (int side = 0; side < 2; ++side) {
            const float u = std::fmod(s + (side == 0 ? 0.0f : 0.5f), 1.0f);
            const LegAngles leg = solveLeg(hipY, anklePath(u));
            const int upper = side == 0 ? UpperLegL : UpperLegR;
            put(upper, frame(kJoints[upper].offset, leg.thigh));
            put(upper + 1, frame(kJoints[upper + 1].offset, leg.shin));
            put(upper + 2, frame(kJoints[upper + 2].offset, leg.foot));
        }
    }
    return anim;
}

kf::SceneDesc buildScene(const kf::GeometryData &geometry, uint32_t farStart) {
    kf::SceneDesc scene;
    auto add = [&](kf::SceneNodeKind kind, const std::string &name, int parent) {
        kf::SceneNodeDesc n;
        n.kind = kind;
        n.name = name;
        n.parent = parent;
        scene.nodes.push_back(n);
        return int(scene.nodes.size() - 1);
    };
    // The model is the top node: addNodes hands it back, and the walk is
    // staged on it.
    const int model = add(kf::SceneNodeKind::Model, "man", -1);
    scene.nodes[size_t(model)].geometry = "man.geo";
    int nodeOf[JointCount];
    for (int j = 0; j < JointCount; ++j) {
        nodeOf[j] = add(kf::SceneNodeKind::Joint, kJoints[j].name,
                        kJoints[j].parent < 0 ? model : nodeOf[kJoints[j].parent]);
        auto &n = scene.nodes[size_t(nodeOf[j])];
        n.jointIndex = uint32_t(j);
        n.transform.t[0] = kJoints[j].offset.x;
        n.transform.t[1] = kJoints[j].offset.y;
        n.transform.t[2] = kJoints[j].offset.z;
    }
    // Near and far levels of detail, in groups whose ranges meet at kDetailDistance.
    auto addLevel = [&](const char *name, float minDist, float maxDist, uint32_t first,
                        uint32_t count) {
        const int group = add(kf::SceneNodeKind::Group, name, model);
        scene.nodes[size_t(group)].minDist = minDist;
        scene.nodes[size_t(group)].maxDist = maxDist;
        const int mesh = add(kf::SceneNodeKind::Mesh, std::string("body") + name, group);
        auto &m = scene.nodes[size_t(mesh)];
        m.material = "man.material.xml";
        m.batchStart = first;
        m.batchCount = count;
        uint32_t lo = UINT32_MAX, hi = 0;
        for (uint32_t k = first; k < first + count; ++k) {
            lo = std::min(lo, geometry.indices[k]);
            hi = std::max(hi, geometry.indices[k]);
        }
        m.vertRStart = lo;
        m.vertREnd = hi;
    };
    const auto total = uint32_t(geometry.indices.size());
    addLevel("Near", 0, kDetailDistance, 0, farStart);
    addLevel("Far", kDetailDistance, kf::kNoMaxDist, farStart, total - farStart);
    return scene;
}

}  // namespace

void addCharacter(ContentSet &out) {
    uint32_t farStart = 0;
    const kf::GeometryData geometry = buildGeometry(farStart);
    out.add(kModels + "man.geo", kf::writeGeometry(geometry));
    out.add(kModels + "man.anim", kf::writeAnimation(buildWalk()));
    out.add(kModels + "man.scene.xml", kf::writeScene(buildScene(geometry, farStart)));
}

}  // namespace quillon::content
