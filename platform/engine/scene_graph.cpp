/*
 * Holds the scene as a tree of nodes in a handle pool, where parent and child links are handles
 * looked up again on each use. Adding and removing keep both ends of a link in step. The setters
 * change a node's relative matrix only, so world matrices are stale until updateWorld walks down
 * from the root. Call reset first, because every added node needs an existing parent.
 */
#include "scene_graph.h"

#include <cstring>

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
    // Iterates over a copy because remove erases each child from root->children.
    std::vector<KvNode> children = root->children;
    for (KvNode child : children)
        if (child != KvDefaultCameraNode)
            remove(child);
    // The camera itself stays, so what hangs below it has to be removed separately.
    if (Node *camera = get(KvDefaultCameraNode)) {
        std::vector<KvNode> cameraChildren = camera->children;
        for (KvNode child : cameraChildren)
            remove(child);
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
    // Each recursive call erases its handle from node->children, hence the copy. Descendants go
    // before the node itself.
    std::vector<KvNode> children = node->children;
    for (KvNode child : children) {
        // The default camera may have been reparented nowhere: children are ours.
        if (child == KvDefaultCameraNode)
            continue;
        remove(child);
    }
    if (Node *parent = get(node->parent)) {
        auto &siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == handle) {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    return pool_.remove(handle);
}

// Depth-first search, testing a child before its descendants. index is shared by reference and
// counts down over the whole walk: with matches A, A's child B, then A's sibling C, index 2 drops
// to 1 at A and 0 at B, so C is found.
bool SceneGraph::findChild(const Node &node, const char *name, uint32_t &index, bool recursive,
                           KvNode &found) const {
    for (KvNode handle : node.children) {
        const Node *child = get(handle);
        if (!child)
            continue;
        if (!name || !*name || child->name == name) {
            if (index == 0) {
                found = handle;
                return true;
            }
            --index;
        }
        if (recursive && findChild(*child, name, index, recursive, found))
            return true;
    }
    return false;
}

KvNode SceneGraph::child(KvNode handle, const char *name, uint32_t index, bool recursive) const {
    const Node *node = get(handle);
    if (!node)
        return 0;
    KvNode found = 0;
    findChild(*node, name, index, recursive, found);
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

void SceneGraph::updateSubtree(Node &node, const glm::mat4 &parentWorld) {
    // The parent's world matrix must be final before the children use it: a child at x 2 under a
    // parent at x 5 ends at x 7 when neither is rotated or scaled.
    node.absolute = parentWorld * node.relative;
    for (KvNode handle : node.children)
        if (Node *child = get(handle))
            updateSubtree(*child, node.absolute);
}

void SceneGraph::updateWorld() {
    if (Node *root = get(KvRootNode))
        updateSubtree(*root, glm::mat4(1.0f));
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
