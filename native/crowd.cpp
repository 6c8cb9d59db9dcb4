#include "crowd.h"

#include "KorvaneUtils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

// Numeric form: scene values are floats rounded as they are produced (the
// toolchain computes floats with SSE2, so each float expression is rounded to
// single precision); coordinate differences and the frame factor are doubles.

namespace {

struct Segment {
    float nearD, nearS, farD, farS;
    float slope() const { return (nearS - farS) / (nearD - farD); }
    float intercept() const { return farS - slope() * farD; }
};

// In the order in which the distances are tested.
const Segment repulsionSegments[] = {
    {2.0f, 0.1f, 4.5f, 0.0f},
    {0.25f, 1.0f, 2.0f, 0.1f},
    {0.0f, 3.0f, 0.25f, 1.0f},
};

struct Line {
    float slope, intercept;
};

Line lineOf(const Segment &s) { return {s.slope(), s.intercept()}; }

const Line repulsionLines[] = {lineOf(repulsionSegments[0]), lineOf(repulsionSegments[1]),
                               lineOf(repulsionSegments[2])};

// Sums of squares above this give a distance above 4.5 after sqrtf (sqrtf(20.3)
// is about 4.5056), so such a pair pushes with strength exactly 0 and adding
// its zero push changes no float: the scan can skip it without the root.
constexpr float farDist2 = 20.3f;

} // namespace

float repulsionStrength(float d)
{
    float strength = 0.0f;
    if (d > 2.0f && d <= 4.5f)
        strength = repulsionLines[0].slope * d + repulsionLines[0].intercept;
    else if (d > 0.25f && d <= 2.0f)
        strength = repulsionLines[1].slope * d + repulsionLines[1].intercept;
    else if (d <= 0.25f)
        strength = repulsionLines[2].slope * d + repulsionLines[2].intercept;
    return strength;
}

void Crowd::chooseTarget(CrowdMember &member)
{
    const float b = static_cast<float>(std::rand() % 360) / 360.0f * crowdFullTurn;
    const float r = static_cast<float>(std::rand() % 30);
    member.targetX = std::sin(b) * r;
    member.targetZ = std::cos(b) * r;
}

void Crowd::spawn()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const ResourceId characterResource = addResource(KvResourceType_SceneGraph, "man.scene.xml", 0);
    const ResourceId walkAnimResource = addResource(KvResourceType_Animation, "man.anim", 0);
    loadResourcesFromDisk("content");

    members.reserve(members.size() + crowdSize);
    for (int i = 0; i < crowdSize; ++i) {
        CrowdMember m{};
        m.node = addNodes(KvRootNode, characterResource);
        setupModelAnimStage(m.node, 0, walkAnimResource, "", false);
        const float a = static_cast<float>(i) / 100.0f * crowdFullTurn;
        m.posX = std::sin(a) * crowdSpawnRadius;
        m.posZ = std::cos(a) * crowdSpawnRadius;
        chooseTarget(m);
        m.forceX = m.forceZ = 0.0f;
        m.headingX = m.headingZ = 0.0f;
        m.animTime = 0.0f;
        setNodeTransform(m.node, m.posX, crowdHeight, m.posZ, 0, 0, 0, 1, 1, 1);
        members.push_back(m);
    }
    scanX.resize(members.size());
    scanZ.resize(members.size());
    scanDist2.resize(members.size());
}

void Crowd::step(float fps)
{
    const double f = 30.0 / fps;
    const size_t n = members.size();
    if (scanX.size() != n) { // members added without spawn
        scanX.resize(n);
        scanZ.resize(n);
        scanDist2.resize(n);
    }
    for (size_t k = 0; k < n; ++k) {
        scanX[k] = members[k].posX;
        scanZ[k] = members[k].posZ;
    }
    float *const xs = scanX.data();
    float *const zs = scanZ.data();
    float *const dist2 = scanDist2.data();

    for (size_t i = 0; i < n; ++i) {
        CrowdMember &m = members[i];
        m.forceX = 0.0f;
        m.forceZ = 0.0f;

        const double dx = static_cast<double>(m.targetX) - m.posX;
        const double dz = static_cast<double>(m.targetZ) - m.posZ;
        const float dist = std::sqrt(static_cast<float>(dx * dx + dz * dz));

        if (dist > crowdArrivalRadius) {
            m.forceX += static_cast<float>(dx / dist) * crowdSeekLength;
            m.forceZ += static_cast<float>(dz / dist) * crowdSeekLength;

            // The squared distances to everyone first, in a loop the compiler
            // can vectorise; only the near ones need the root and the push.
            const double px = m.posX, pz = m.posZ;
            for (size_t k = 0; k < n; ++k) {
                const double ex = px - xs[k];
                const double ez = pz - zs[k];
                dist2[k] = static_cast<float>(ex * ex + ez * ez);
            }
            for (size_t k = 0; k < n; ++k) {
                if (k == i || !(dist2[k] < farDist2))
                    continue;
                const float d = std::sqrt(dist2[k]);
                // Two members on the same spot have no direction to push in:
                // such a pair contributes nothing, so every value stays finite.
                if (!(d > 0.0f))
                    continue;
                const double ex = px - xs[k];
                const double ez = pz - zs[k];
                const float ux = static_cast<float>(ex / d);
                const float uz = static_cast<float>(ez / d);
                const float s = repulsionStrength(d);
                m.forceX += ux * s;
                m.forceZ += uz * s;
            }
        } else {
            // Arrived: a new target; no move and no push in this step.
            chooseTarget(m);
        }

        m.forceX = static_cast<float>(m.forceX * f);
        m.forceZ = static_cast<float>(m.forceZ * f);
        const float speed = std::sqrt(m.forceX * m.forceX + m.forceZ * m.forceZ);
        m.posX += m.forceX;
        m.posZ += m.forceZ;
        xs[i] = m.posX;
        zs[i] = m.posZ;
        m.headingX = (m.headingX + m.forceX) * 0.5f;
        m.headingZ = (m.headingZ + m.forceZ) * 0.5f;
        const float yaw = m.headingZ != 0.0f ? std::atan2(m.headingX, m.headingZ) : 0.0f;

        setNodeTransform(m.node, m.posX, crowdHeight, m.posZ, 0, yaw * crowdRadToDeg, 0, 1, 1, 1);
        m.animTime += speed * crowdAnimPerUnit;
        setModelAnimParams(m.node, 0, m.animTime, 1.0f);
    }
}
