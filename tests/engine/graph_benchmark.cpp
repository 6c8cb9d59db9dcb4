// Time to remove wide and deep subtrees through the engine core (recording
// renderer, no window). Run by hand: it measures, it asserts nothing.
//
//   graph_benchmark [full]   (full: also a node with every free slot as child)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine_probe.h"
#include "seconds_clock.h"

namespace {

// Times how long an engine takes to drop large node trees: wide ones, two-level ones and one long
// chain. Each case in main hands measure a build step and an act step; measure restarts one engine
// per round, leaves build out of the timing and times act. Where a subtree is removed, the two
// steps share its handle through main's variable top, which build sets and act reads. The pipeline
// is a single stage that clears the target, since nothing is rendered here.
const char kPipeline[] = "<Pipeline><Stage name=\"main\"><ClearTarget/></Stage></Pipeline>";

// Builds with `build`, times `act`; best and worst of `rounds` in milliseconds.
void measure(const char *what, int rounds, const std::function<void(kv::EngineProbe &)> &build,
             const std::function<void(kv::EngineProbe &)> &act) {
    kv::EngineProbe engine(
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); });
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        // Starting the engine anew each round means build begins from root and camera, not from
        // the remains of the round before.
        engine.initFromMemory(reinterpret_cast<const uint8_t *>(kPipeline), std::strlen(kPipeline));
        build(engine);
        double start = secondsNow();
        act(engine);
        times.push_back((secondsNow() - start) * 1e3);
    }
    // After sorting, the fastest round is at the front and the slowest at the back, so rounds must
    // be at least 1.
    std::sort(times.begin(), times.end());
    std::printf("%-52s best %9.2f ms  worst %9.2f ms  (%d rounds)\n", what, times.front(),
                times.back(), rounds);
}

// Returns the handle of the new parent, not of a child, so that one removeNode call on it takes
// the whole fan.
KvNode wide(kv::EngineProbe &engine, KvNode parent, uint32_t children) {
    KvNode node = engine.addGroupNode(parent, "wide");
    for (uint32_t i = 0; i < children; ++i)
        engine.addGroupNode(node, "child");
    return node;
}

}  // namespace

int main(int argc, char **argv) {
    bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
    std::printf("sizeof(Node) %u bytes\n", static_cast<unsigned>(sizeof(kv::Node)));
    KvNode top = 0;
    for (uint32_t n : {25000u, 100000u, 200000u}) {
        char what[80];
        std::snprintf(what, sizeof what, "removeNode, %u children", n);
        measure(
            what, 3, [&](kv::EngineProbe &e) { top = wide(e, KvRootNode, n); },
            [&](kv::EngineProbe &e) { e.removeNode(top); });
    }
    for (uint32_t n : {25000u, 200000u}) {
        char what[80];
        std::snprintf(what, sizeof what, "clear, %u children of root", n);
        // The children hang directly under root, which cannot be removed itself, so clear is what
        // ends them.
        measure(
            what, 3,
            [&](kv::EngineProbe &e) {
                for (uint32_t i = 0; i < n; ++i)
                    e.addGroupNode(KvRootNode, "child");
            },
            [&](kv::EngineProbe &e) { e.clear(); });
    }
    measure(
        "removeNode, 100000 children each with 1 child", 3,
        [&](kv::EngineProbe &e) {
            // One removal ends 200001 nodes here: top, its 100000 children and one grandchild
            // under each.
            top = e.addGroupNode(KvRootNode, "wide");
            for (uint32_t i = 0; i < 100000; ++i)
                e.addGroupNode(e.addGroupNode(top, "child"), "grandchild");
        },
        [&](kv::EngineProbe &e) { e.removeNode(top); });
    if (full) {
        // Every slot but root, camera and the parent.
        uint32_t n = (1u << 20) - 1 - 3;
        measure(
            "removeNode, every free slot as a child (1048572)", 1,
            [&](kv::EngineProbe &e) { top = wide(e, KvRootNode, n); },
            [&](kv::EngineProbe &e) { e.removeNode(top); });
    }
    measure(
        "removeNode, chain of 100000", 3,
        [&](kv::EngineProbe &e) {
            // With top above 100000 links, the tree is 100001 levels deep and one node wide.
            top = e.addGroupNode(KvRootNode, "link");
            for (KvNode link = top, i = 0; i < 100000; ++i)
                link = e.addGroupNode(link, "link");
        },
        [&](kv::EngineProbe &e) { e.removeNode(top); });
    return 0;
}
