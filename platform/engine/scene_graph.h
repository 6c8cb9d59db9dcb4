// The scene graph: nodes of every type, their names, children, activation and
// transforms, and the world matrices derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "Korvane.h"
#include "formats.h"
#include "handles.h"

namespace kv {

constexpr uint32_t kAnimStageCount = 16;

struct AnimStage {
    KvResource animation = 0;
    std::string startNode;
    bool additive = false;
    float time = 0;
    float weight = 0;
};

struct MeshUniform {
    std::string name;
    float value[4];
};

struct Node {
    KvNodeType type = KvNodeType_Undefined;
    std::string name;
    KvNode parent = 0;
    std::vector<KvNode> children;
    bool active = true;

    formats::Transform transform;
    glm::mat4 relative{1.0f};  // to the parent
    glm::mat4 absolute{1.0f};  // to the world

    // Group
    float minDist = 0, maxDist = 1e30f;
    // Model
    KvResource geometry = 0;
    std::array<AnimStage, kAnimStageCount> stages;
    // Mesh
    KvResource material = 0;
    uint32_t batchStart = 0, batchCount = 0, vertRStart = 0, vertREnd = 0;
    float lodLevel = 0;
    std::vector<MeshUniform> uniforms;
    // Joint
    uint32_t jointIndex = 0;
    formats::Transform bindPose;  // the transform the scene gave; animation replaces it
    // Light: lighting and shadow shader contexts, parameters by KvLightParam
    std::string lightingContext, shadowContext;
    std::array<float, 7> lightParams{10, 90, 1, 1, 1, 0, 0.005f};
    // Camera: parameters by KvCameraParam, and explicit frustum planes
    std::array<float, 4> cameraParams{45, 4.0f / 3.0f, 0.1f, 1000};
    bool explicitPlanes = false;
    float planes[6]{};  // left right bottom top near far

    // Scratch for getMeshData.
    std::vector<float> meshPositions;
    std::vector<uint32_t> meshIndices;
};

class SceneGraph {
public:
    // Root (1) and the default camera (2).
    void reset();
    void clear();  // every node but root and camera

    Node *get(KvNode handle) const { return pool_.get(handle); }
    Node *get(KvNode handle, KvNodeType type) const {
        Node *node = pool_.get(handle);
        return node && node->type == type ? node : nullptr;
    }

    // 0 when the parent is unknown or the name is null.
    KvNode add(KvNode parent, KvNodeType type, const char *name);
    bool remove(KvNode handle);

    KvNode child(KvNode node, const char *name, uint32_t index, bool recursive) const;

    void setTransform(Node &node, const formats::Transform &transform);
    void setMatrix(Node &node, const glm::mat4 &matrix);

    // Recomputes every world matrix from the root down.
    void updateWorld();

    // Whether the node and every ancestor are active.
    bool activeInWorld(KvNode handle) const;

    // The model a node belongs to (itself, if it is one), or 0.
    KvNode owningModel(KvNode handle) const;

    template <class F> void forEach(F &&f) const { pool_.forEach(f); }

    enum class Walk { Into, Over, Stop };

    // Visits the nodes below top depth first, children in order, with a stack
    // of its own, so no depth a caller can build exhausts the thread's stack.
    // visit(handle, node, state) gets a copy of the state its parent passed
    // down (for top's children: state) and may change what its own children
    // get; it answers whether to go into the node's children, past them, or
    // to stop altogether. It must not add or remove nodes.
    template <class State, class F> void walk(const Node &top, State state, F &&visit) const;

private:
    // Frees the nodes and everything below them, in order and each node
    // after its children; their parents keep the handles in children.
    void destroy(std::vector<KvNode> nodes);

    HandlePool<Node> pool_;
};

template <class State, class F>
void SceneGraph::walk(const Node &top, State state, F &&visit) const {
    struct Level {
        const KvNode *next, *end;
        State state;
    };
    // The levels of an ordinary tree stay in this frame, so a walk costs no
    // allocation; deeper ones go on in a vector.
    constexpr size_t kShallowLevels = 32;
    Level shallow[kShallowLevels];
    std::vector<Level> deep;
    size_t depth = 0;
    Level *current = nullptr;
    auto enter = [&](const std::vector<KvNode> &children, State &&levelState) {
        if (depth < kShallowLevels) {
            current = &shallow[depth];
        } else {
            if (depth - kShallowLevels == deep.size())
                deep.emplace_back();
            current = &deep[depth - kShallowLevels];
        }
        ++depth;
        current->next = children.data();
        current->end = children.data() + children.size();
        current->state = std::move(levelState);
    };
    enter(top.children, std::move(state));
    while (true) {
        if (current->next == current->end) {
            if (--depth == 0)
                return;
            size_t i = depth - 1;
            current = i < kShallowLevels ? &shallow[i] : &deep[i - kShallowLevels];
            continue;
        }
        KvNode handle = *current->next++;
        Node *node = get(handle);
        if (!node)
            continue;
        State childState = current->state;
        Walk next = visit(handle, *node, childState);
        if (next == Walk::Stop)
            return;
        if (next == Walk::Into && !node->children.empty())
            enter(node->children, std::move(childState));
    }
}

// The relative matrix of a transform: T * Rz * Ry * Rx * S.
glm::mat4 localMatrix(const formats::Transform &transform);

}  // namespace kv
