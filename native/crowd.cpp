#include "crowd.h"

#include "KorvaneUtils.h"
#include "atan2_float.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <emmintrin.h>

// Numeric form: scene values are floats rounded as they are produced (the
// toolchain computes floats with SSE2, so each float expression is rounded to
// single precision); coordinate differences and the frame factor are doubles.

namespace {

struct Segment {
    float nearD, nearS, farD, farS;
    constexpr float slope() const { return (nearS - farS) / (nearD - farD); }
    constexpr float intercept() const { return farS - slope() * farD; }
};

// In the order in which the distances are tested.
constexpr Segment repulsionSegments[] = {
    {2.0f, 0.1f, 4.5f, 0.0f},
    {0.25f, 1.0f, 2.0f, 0.1f},
    {0.0f, 3.0f, 0.25f, 1.0f},
};

struct Line {
    float slope, intercept;
};

constexpr Line lineOf(const Segment &s) {
    return {s.slope(), s.intercept()};
}

// Indexed by how many of the limits 2 and 0.25 a distance within 4.5 is also
// within, so the segment is found without a branch the scan would mispredict.
constexpr Line repulsionLines[3] = {lineOf(repulsionSegments[0]), lineOf(repulsionSegments[1]),
                                    lineOf(repulsionSegments[2])};

// The scan first measures every pair roughly, four at a time in floats, and
// measures exactly only the pairs it finds nearer than this squared distance.
// The rough sums lie within a relative 1e-6 of the exact ones, so every pair
// within 4.5 (a sum up to 20.25) is among those; a pair farther than 4.5 pushes
// with strength exactly 0, and adding its zero push changes no float (the sum
// it would join starts at +0 and so is never -0), so leaving it out keeps every
// result bit for bit.
constexpr float nearDist2 = 20.5f;

// A position that is never near anyone, for the padding of the scan arrays.
constexpr float farAway = 1.0e15f;

}  // namespace

float repulsionStrength(float d) {
    // Beyond 4.5 (and for a NaN) there is no push; a knot belongs to the
    // segment below it, as each test is "within".
    if (!(d <= 4.5f))
        return 0.0f;
    const Line &line = repulsionLines[(d <= 2.0f) + (d <= 0.25f)];
    return line.slope * d + line.intercept;
}

void Crowd::chooseTarget(CrowdMember &member) {
    const float b = static_cast<float>(std::rand() % 360) / 360.0f * crowdFullTurn;
    const float r = static_cast<float>(std::rand() % 30);
    member.targetX = std::sin(b) * r;
    member.targetZ = std::cos(b) * r;
}

void Crowd::spawn() {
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
    sizeScan();
}

void Crowd::sizeScan() {
    // Padded to whole groups of four with positions far from everyone.
    const size_t padded = (members.size() + 3) & ~size_t(3);
    scanX.assign(padded, farAway);
    scanZ.assign(padded, farAway);
}

// Adds to m's displacement the push of every other member within reach, in
// index order. xs, zs hold the current positions, padded as sizeScan made them.
void Crowd::addRepulsion(CrowdMember &m, size_t self, const float *xs, const float *zs,
                         size_t padded) {
    const float px = m.posX, pz = m.posZ;
    const __m128 mx = _mm_set1_ps(px), mz = _mm_set1_ps(pz), limit = _mm_set1_ps(nearDist2);
    for (size_t base = 0; base < padded; base += 4) {
        const __m128 ex = _mm_sub_ps(mx, _mm_loadu_ps(xs + base));
        const __m128 ez = _mm_sub_ps(mz, _mm_loadu_ps(zs + base));
        const __m128 rough = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ez, ez));
        unsigned near = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(rough, limit)));
        if (!near)
            continue;
        while (near) {
            const size_t k = base + static_cast<size_t>(__builtin_ctz(near));
            near &= near - 1;
            if (k == self)
                continue;
            const double dx = static_cast<double>(px) - xs[k];
            const double dz = static_cast<double>(pz) - zs[k];
            const float d = std::sqrt(static_cast<float>(dx * dx + dz * dz));
            // Two members on the same spot have no direction to push in:
            // such a pair contributes nothing, so every value stays finite.
            if (!(d > 0.0f))
                continue;
            const float ux = static_cast<float>(dx / d);
            const float uz = static_cast<float>(dz / d);
            const float s = repulsionStrength(d);
            m.forceX += ux * s;
            m.forceZ += uz * s;
        }
    }
}

void Crowd::step(float fps) {
    const double f = 30.0 / fps;
    const size_t n = members.size();
    if (scanX.size() != ((n + 3) & ~size_t(3)))  // members added other than by spawn
        sizeScan();
    for (size_t k = 0; k < n; ++k) {
        scanX[k] = members[k].posX;
        scanZ[k] = members[k].posZ;
    }
    for (size_t k = n; k < scanX.size(); ++k)
        scanX[k] = scanZ[k] = farAway;
    float *const xs = scanX.data();
    float *const zs = scanZ.data();
    const size_t padded = scanX.size();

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
            addRepulsion(m, i, xs, zs, padded);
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
        const float yaw = m.headingZ != 0.0f ? atan2Float(m.headingX, m.headingZ) : 0.0f;

        setNodeTransform(m.node, m.posX, crowdHeight, m.posZ, 0, yaw * crowdRadToDeg, 0, 1, 1, 1);
        m.animTime += speed * crowdAnimPerUnit;
        setModelAnimParams(m.node, 0, m.animTime, 1.0f);
    }
}
