// *.scene.xml: a tree of group, model, mesh and joint nodes.
//
//   <Scene name="world">                            <Model name="man" geometry="man.geo">
//     <Model name="ground" geometry="ground.geo">     <Joint name="hips" index="0" ty="0.95">
//       <Mesh name="grass" material="g.material.xml"    <Joint name="spine" index="1" .../>
//             batchStart="0" batchCount="600"         </Joint>
//             vertRStart="0" vertREnd="399"/>         <Group name="near" maxDist="10">
//     </Model>                                          <Mesh name="body" material="man.material.xml" .../>
//     <Group name="props" tx="3"/>                    </Group>
//   </Scene>                                        </Model>
//
// The top element is itself the top node, nodes[0]: <Scene> or <Group> makes a
// Group, <Model> makes the model (so a character file's top node is the model
// its animation stages apply to). Mesh and Joint nodes belong inside a Model,
// so neither can stand at the top; <Scene> stands only there. The writer
// writes a top Group as <Scene>.
// Every node takes optional tx ty tz rx ry rz sx sy sz attributes (see Transform).
// A Group may take minDist and maxDist: it and its subtree are drawn only while
// the camera is at least minDist and less than maxDist away from it (levels of
// detail: groups whose ranges meet at one distance).
// A Mesh draws indices [batchStart, batchStart + batchCount) of its model's
// geometry, all of which lie in the vertex range [vertRStart, vertREnd]
// (inclusive). A Joint's transform is its bind pose relative to its parent (the
// model or the parent joint); its index selects the geometry's joint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format_common.h"

namespace kv::formats {

struct GeometryData;

enum class SceneNodeKind { Group, Model, Mesh, Joint };

inline constexpr float kNoMaxDist = 1e30f;

struct SceneNodeDesc {
    SceneNodeKind kind = SceneNodeKind::Group;
    std::string name;
    int parent = -1;  // index into SceneDesc::nodes, -1 for the top node
    Transform transform;
    std::string geometry;  // Model: geometry resource name
    std::string material;  // Mesh: material resource name
    uint32_t batchStart = 0, batchCount = 0, vertRStart = 0, vertREnd = 0;  // Mesh
    uint32_t jointIndex = 0;                                                // Joint
    float minDist = 0, maxDist = kNoMaxDist;                                // Group
};

struct SceneDesc {
    std::vector<SceneNodeDesc> nodes;  // nodes[0] is the top node; parents come before children
};

inline constexpr size_t kMaxSceneNodes = 65536;

std::optional<SceneDesc> parseScene(const uint8_t *data, size_t size, FormatError *error = nullptr);

// Writes a scene the parser reads back as the same SceneDesc.
std::string writeScene(const SceneDesc &scene);

// The index of the Model node that a Mesh or Joint node belongs to, or -1.
int owningModel(const SceneDesc &scene, size_t nodeIndex);

// Whether a Mesh's batch and vertex range fit the geometry, and every index of
// its batch lies in its vertex range; a Joint's index fits the geometry's joints.
bool nodeFitsGeometry(const SceneNodeDesc &node, const GeometryData &geometry);

}  // namespace kv::formats
