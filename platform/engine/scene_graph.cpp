#include "scene_graph.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <glm/gtc/type_ptr.hpp>

namespace kv {

glm::mat4 localMatrix(const formats::Transform &transform) {
    return glm::make_mat4(formats::transformMatrix(transform).data());
}

void SceneGraph::reset() {
    // Order matters: the new pool must hand out 1 for the root and 2 for the camera, the values of
    // KvRootNode and KvDefaultCameraNode.
    pool_ = HandlePool<Node>();
    auto root = std::make_unique<Node>();
    root->type = KvNodeType_Group;
    root->name = "RootNode";
    pool_.add(std::move(root));
    auto camera = std::make_unique<Node>();
    camera->type = KvNodeType_Camera;
    camera->name = "DefaultCamera";
    camera->parent = KvRootNode;
    pool_.add(std::move(camera));
    get(KvRootNode)->children.push_back(KvDefaultCameraNode);
}

void SceneGraph::clear() {
    Node *root = get(KvRootNode);
    if (!root)
        return;
    // Root and camera stay: their children lists are emptied at once rather
    // than each removed node searching them.
    std::vector<KvNode> children;
    children.swap(root->children);
    auto cameraEntry = std::find(children.begin(), children.end(), KvDefaultCameraNode);
    if (cameraEntry != children.end()) {
        children.erase(cameraEntry);
        root->children.push_back(KvDefaultCameraNode);
    }
    destroy(std::move(children));
    if (Node *camera = get(KvDefaultCameraNode)) {
        children.clear();
        children.swap(camera->children);
        destroy(std::move(children));
    }
}

KvNode SceneGraph::add(KvNode parent, KvNodeType type, const char *name) {
    Node *parentNode = get(parent);
    if (!parentNode || !name)
        return 0;
    auto node = std::make_unique<Node>();
    node->type = type;
    node->name = name;
    node->parent = parent;
    // With an identity relative matrix the parent's world matrix is already the right one, so the
    // node is usable before the next updateWorld.
    node->absolute = parentNode->absolute;
    KvNode handle = pool_.add(std::move(node));
    if (handle)
        get(parent)->children.push_back(handle);
    return handle;
}

bool SceneGraph::remove(KvNode handle) {
    if (handle == KvRootNode || handle == KvDefaultCameraNode)
        return false;
    Node *node = get(handle);
    if (!node)
        return false;
    // The one detach from a parent that stays; searched from the end, where
    // the most recently added (and most often removed) nodes are.
    if (Node *parent = get(node->parent)) {
        auto &siblings = parent->children;
        auto it = std::find(siblings.rbegin(), siblings.rend(), handle);
        if (it != siblings.rend())
            siblings.erase(std::next(it).base());
    }
    destroy({handle});
    return true;
}

void SceneGraph::destroy(std::vector<KvNode> pending) {
    // Listed parent first with children last to first, then freed from the
    // end of the list: children before parents, in order, as the slots were
    // always given back.
    std::vector<KvNode> order;
    while (!pending.empty()) {
        KvNode h = pending.back();
        pending.pop_back();
        const Node *node = get(h);
        if (!node)
            continue;
        order.push_back(h);
        for (KvNode child : node->children)
            // Only root has the default camera as a child, and root stays.
            if (child != KvDefaultCameraNode)
                pending.push_back(child);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        pool_.remove(*it);
}

KvNode SceneGraph::child(KvNode handle, const char *name, uint32_t index, bool recursive) const {
    const Node *node = get(handle);
    if (!node)
        return 0;
    bool anyName = !name || !*name;
    KvNode found = 0;
    walk(*node, 0, [&](KvNode h, const Node &child, int &) {
        if (anyName || child.name == name) {
            if (index == 0) {
                found = h;
                return Walk::Stop;
            }
            --index;
        }
        return recursive ? Walk::Into : Walk::Over;
    });
    return found;
}

void SceneGraph::setTransform(Node &node, const formats::Transform &transform) {
    node.transform = transform;
    node.relative = localMatrix(transform);
}

void SceneGraph::setMatrix(Node &node, const glm::mat4 &matrix) {
    node.relative = matrix;
    // Keep the translation readable through getNodeTransform; rotation and
    // scale of an arbitrary matrix are not taken apart.
    node.transform = formats::Transform{};
    // glm indexes by column, so matrix[3] is the translation column.
    node.transform.t[0] = matrix[3][0];
    node.transform.t[1] = matrix[3][1];
    node.transform.t[2] = matrix[3][2];
}

void SceneGraph::updateWorld() {
    Node *root = get(KvRootNode);
    if (!root)
        return;
    root->absolute = glm::mat4(1.0f) * root->relative;
    const glm::mat4 *rootWorld = &root->absolute;
    walk(*root, rootWorld, [](KvNode, Node &node, const glm::mat4 *&parentWorld) {
        node.absolute = *parentWorld * node.relative;
        parentWorld = &node.absolute;
        return Walk::Into;
    });
}

bool SceneGraph::activeInWorld(KvNode handle) const {
    for (const Node *node = get(handle); node; node = get(node->parent))
        if (!node->active)
            return false;
    // An unknown handle skips the loop entirely; this check makes it inactive.
    return get(handle) != nullptr;
}

KvNode SceneGraph::owningModel(KvNode handle) const {
    // Starts at the node itself, so the nearest model wins when models are nested.
    for (KvNode h = handle; const Node *node = get(h); h = node->parent)
        if (node->type == KvNodeType_Model)
            return h;
    return 0;
}

}  // namespace kv
