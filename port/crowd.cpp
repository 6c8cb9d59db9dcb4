/*
 * Creates the walkers and carries each step from the arithmetic to the engine: stepMember works
 * out a member's new state, then crowdStep updates its node and stores the result in the crowd
 * list. crowdSpawn must run once, before the first step, since it appends to that list.
 */
#include "crowd.h"

#include "Korvane.h"
#include "crowd_math.h"
#include "engine_calls.h"
#include "port_globals.h"
#include "port_random.h"

namespace port {
namespace engine = binding::engine;

namespace {
double characterResource = 0;
double walkAnimResource = 0;
}  // namespace

void crowdSpawn() {
    // The fixed seed makes each run draw the same targets in the same order.
    PortRandom::setSeed(10);
    characterResource = engine::addResource(KvResourceType_SceneGraph, "man.scene.xml", 0);
    walkAnimResource = engine::addResource(KvResourceType_Animation, "man.anim", 0);
    engine::loadResourcesFromDisk("content");

    // Counts from 1 because spawnPosition does; in the empty list member i lands at index i - 1.
    for (int i = 1; i <= crowdSize; ++i) {
        CrowdMember member = blankMember;
        member.node = engine::addNodes(rootNode, characterResource);
        engine::setupModelAnimStage(member.node, 0, walkAnimResource, "", 0);
        spawnPosition(i, member.posX, member.posZ);
        member = crowdChooseTarget(member);
        engine::setNodeTransform(member.node, member.posX, 0.02, member.posZ, 0, 0, 0, 1, 1, 1);
        crowd.push_back(member);
    }
}

void crowdStep(double fps) {
    const double factor = frameFactor(fps);
    const size_t count = crowd.size();
    for (size_t i = 0; i < count; ++i) {
        const MemberStep step = stepMember(crowd, i, factor);
        const CrowdMember &m = step.member;
        engine::setNodeTransform(m.node, m.posX, 0.02, m.posZ, 0, step.yawDegrees, 0, 1, 1, 1);
        engine::setModelAnimParams(m.node, 0, m.animTime, 1);
        // Stored before the next member is stepped, which then reacts to this new position.
        crowd[i] = m;
    }
}

}  // namespace port
