// Animation of models: the pose of every joint from the model's stages
// (sampled, looping, blended by weight), and the skinning matrices of a pose.
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

#include "resources.h"
#include "scene_graph.h"

namespace kv {

// Blends b into a by t (0: a, 1: b); rotations along the shorter arc.
formats::JointFrame blendFrames(const formats::JointFrame &a, const formats::JointFrame &b,
                                float t);
formats::JointFrame frameOf(const formats::Transform &transform);

// Sets the relative matrix of every joint under every model from its bind
// pose and the model's animation stages. A stage with weight 0 or no loaded
// animation is left out; weights below 1 in total blend towards the bind pose.
void animateModels(SceneGraph &scene, const ResourceRegistry &resources, bool nearestFrame);

// The matrices that take a vertex of the model's geometry from its bind pose
// to its posed place in model space, one per joint of the geometry; joints
// without a node stay identity. World matrices must be up to date.
void skinningMatrices(const SceneGraph &scene, const Node &model,
                      const formats::GeometryData &geometry, std::vector<glm::mat4> &out);

}  // namespace kv
