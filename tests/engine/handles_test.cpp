// Handles of nodes and resources: a removed handle stays dead however often its
// slot is taken again, and the two kinds are numbered apart.
#include "engine_test_support.h"

#include <cstring>
#include <functional>
#include <set>

namespace kvtest {
namespace {

using HandleTest = EngineTest;

// Twice the reuses the generation field alone could tell apart.
constexpr int kReuses = 8192;

struct Kind {
    const char *name;
    std::function<uint32_t(kv::Engine &)> add;
    std::function<bool(kv::Engine &, uint32_t)> remove;
    std::function<bool(kv::Engine &, uint32_t)> alive;
};

void expectStaysDeadThroughReuses(kv::Engine &engine, const Kind &kind) {
    uint32_t first = kind.add(engine);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(kind.remove(engine, first));
    std::set<uint32_t> seen{first};
    for (int i = 0; i < kReuses; ++i) {
        uint32_t h = kind.add(engine);
        ASSERT_NE(h, 0u) << "reuse " << i;
        ASSERT_TRUE(seen.insert(h).second) << "handle " << h << " came back at reuse " << i;
        ASSERT_FALSE(kind.alive(engine, first)) << "reuse " << i;
        ASSERT_FALSE(kind.remove(engine, first)) << "reuse " << i;
        ASSERT_TRUE(kind.alive(engine, h)) << "reuse " << i;
        ASSERT_TRUE(kind.remove(engine, h)) << "reuse " << i;
    }
}

TEST_F(HandleTest, ARemovedHandleNeverAddressesALaterObject) {
    const Kind kinds[] = {
        {"node", [](kv::Engine &e) { return e.addGroupNode(KvRootNode, "temporary"); },
         [](kv::Engine &e, uint32_t h) { return e.removeNode(h); },
         [](kv::Engine &e, uint32_t h) { return *e.getNodeName(h) != '\0'; }},
        {"resource",
         [](kv::Engine &e) { return e.addResource(KvResourceType_Code, "temporary.glsl", 0); },
         [](kv::Engine &e, uint32_t h) { return e.removeResource(h); },
         [](kv::Engine &e, uint32_t h) { return e.getResourceType(h) != -1; }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        expectStaysDeadThroughReuses(engine, kind);
    }
    // However worn the slots, a restart numbers root and camera 1 and 2 again.
    ASSERT_TRUE(engine.initFromMemory(reinterpret_cast<const uint8_t *>(kPipeline),
                                      std::strlen(kPipeline)));
    EXPECT_EQ(engine.getNodeType(KvRootNode), KvNodeType_Group);
    EXPECT_EQ(engine.getNodeType(KvDefaultCameraNode), KvNodeType_Camera);
}

TEST_F(HandleTest, NodesAndResourcesAreNumberedApartSoOneNumberCanNameBoth) {
    // Resources count from 1 and nodes from 3 (after root and camera).
    const char *names[3] = {"a.glsl", "b.glsl", "c.glsl"};
    KvResource code[3] = {};
    for (int i = 0; i < 3; ++i)
        code[i] = engine.addResource(KvResourceType_Code, names[i], 0);
    KvNode group = engine.addGroupNode(KvRootNode, "group");
    ASSERT_EQ(code[2], group);
    // A resource's number used as a node reaches the node that has it.
    EXPECT_STREQ(engine.getNodeName(code[2]), "group");
    EXPECT_EQ(engine.getResourceType(group), KvResourceType_Code);
    EXPECT_TRUE(engine.removeNode(code[2]));
    EXPECT_EQ(engine.getNodeType(group), KvNodeType_Undefined);
    EXPECT_EQ(engine.getResourceType(code[2]), KvResourceType_Code);
}

}  // namespace
}  // namespace kvtest
