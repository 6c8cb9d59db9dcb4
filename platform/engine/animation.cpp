/*
 * Poses the joints of models and turns a pose into skinning matrices. For a model, the loaded
 * stage animations are picked out first, then its joints are gathered and their tracks sampled and
 * blended over the bind pose, and the result is written to the joint's relative matrix. Absolute
 * matrices are not touched here, so the scene's world update has to follow. The skinning pass
 * multiplies those relative matrices down the model's subtree and therefore has to run after the
 * posing.
 */
#include "animation.h"

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

namespace kv {

namespace {

// Nodes an animation may move: everything in the model's subtree that is not
// itself a model (a model inside a model animates on its own).
void collectJoints(const SceneGraph &scene, const Node &node, std::vector<KvNode> &out) {
    scene.walk(node, 0, [&](KvNode handle, const Node &child, int &) {
        if (child.type == KvNodeType_Model)
            return SceneGraph::Walk::Over;
        if (child.type == KvNodeType_Joint)
            out.push_back(handle);
        return SceneGraph::Walk::Into;
    });
}

// True when the node or one of its ancestors below the model bears the start name. The model's own
// name is not compared, and an empty start name covers the whole model.
bool isInside(const SceneGraph &scene, KvNode node, KvNode model, const std::string &startName) {
    if (startName.empty())
        return true;
    for (KvNode h = node; h && h != model;) {
        const Node *n = scene.get(h);
        if (!n)
            return false;
        if (n->name == startName)
            return true;
        h = n->parent;
    }
    return false;
}

const formats::AnimationTrack *findTrack(const formats::AnimationData &animation,
                                         const std::string &name) {
    for (const auto &track : animation.tracks)
        if (track.nodeName == name)
            return &track;
    return nullptr;
}

}  // namespace

// The transform's Euler angles become a quaternion, the form that blendFrames can interpolate.
formats::JointFrame frameOf(const formats::Transform &transform) {
    formats::JointFrame frame;
    auto q = formats::eulerToQuaternion(transform.r);
    for (int i = 0; i < 4; ++i)
        frame.rotation[i] = q[i];
    for (int i = 0; i < 3; ++i) {
        frame.translation[i] = transform.t[i];
        frame.scale[i] = transform.s[i];
    }
    return frame;
}

formats::JointFrame blendFrames(const formats::JointFrame &a, const formats::JointFrame &b,
                                float t) {
    formats::JointFrame out;
    float dot = 0;
    for (int i = 0; i < 4; ++i)
        dot += a.rotation[i] * b.rotation[i];
    // A quaternion and its negative are the same rotation. Flipping b when the dot product is
    // negative keeps the blend on the shorter arc.
    float sign = dot < 0 ? -1.0f : 1.0f;
    float length = 0;
    for (int i = 0; i < 4; ++i) {
        out.rotation[i] = a.rotation[i] * (1 - t) + b.rotation[i] * sign * t;
        length += out.rotation[i] * out.rotation[i];
    }
    length = std::sqrt(length);
    // The linear mix is shorter than unit length and has to be normalised. When the two sides
    // nearly cancel there is no direction left to normalise, so b's rotation is taken instead of
    // dividing by almost zero.
    if (length > 1e-12f)
        for (float &c : out.rotation)
            c /= length;
    else
        for (int i = 0; i < 4; ++i)
            out.rotation[i] = b.rotation[i];
    for (int i = 0; i < 3; ++i) {
        out.translation[i] = a.translation[i] * (1 - t) + b.translation[i] * t;
        out.scale[i] = a.scale[i] * (1 - t) + b.scale[i] * t;
    }
    return out;
}

void animateModels(SceneGraph &scene, const ResourceRegistry &resources, bool nearestFrame) {
    std::vector<KvNode> models;
    scene.forEach([&](KvNode handle, const Node &node) {
        if (node.type == KvNodeType_Model)
            models.push_back(handle);
    });
    std::vector<KvNode> joints;
    for (KvNode modelHandle : models) {
        Node *model = scene.get(modelHandle);
        // Stages without a usable animation stay null here, and the joint loop skips them. The
        // lookup is done once per model, not again for every joint.
        const formats::AnimationData *animations[kAnimStageCount] = {};
        bool any = false;
        for (uint32_t s = 0; s < kAnimStageCount; ++s) {
            const AnimStage &stage = model->stages[s];
            if (!stage.animation)
                continue;
            const Resource *res = resources.get(stage.animation);
            if (res && res->state == LoadState::Loaded && res->animation &&
                res->animation->frameCount > 0) {
                animations[s] = &*res->animation;
                any = true;
            }
        }
        // The vector is shared by all models to reuse its memory, so it must be emptied before the
        // next one.
        joints.clear();
        collectJoints(scene, *model, joints);
        for (KvNode jointHandle : joints) {
            Node *joint = scene.get(jointHandle);
            // Starts from the bind pose and not from the last relative matrix, so poses do not
            // pile up from call to call.
            formats::JointFrame pose = frameOf(joint->bindPose);
            if (any) {
                formats::JointFrame blended = pose;
                float total = 0;
                for (uint32_t s = 0; s < kAnimStageCount; ++s) {
                    const AnimStage &stage = model->stages[s];
                    // Written as a negated comparison so that a NaN weight is skipped too.
                    if (!animations[s] || !(stage.weight > 0))
                        continue;
                    if (!isInside(scene, jointHandle, modelHandle, stage.startNode))
                        continue;
                    const formats::AnimationTrack *track = findTrack(*animations[s], joint->name);
                    if (!track)
                        continue;
                    float weight = std::fmin(stage.weight, 1.0f);
                    formats::JointFrame frame = formats::sampleTrack(
                        *track, animations[s]->frameCount, stage.time, nearestFrame);
                    total += weight;
                    // A running weighted average: weights 0.5 and 0.25 blend with t = 0.5/0.5 = 1,
                    // then 0.25/0.75 = 1/3, which leaves the first stage two thirds. The first
                    // contributing stage thus replaces the bind pose completely.
                    blended = blendFrames(blended, frame, weight / total);
                }
                // Gives the bind pose back its share: a total of 0.75 leaves a quarter of it.
                // Totals above 1 are capped, as the average is already normalised.
                if (total > 0)
                    pose = blendFrames(pose, blended, std::fmin(total, 1.0f));
            }
            joint->relative = glm::make_mat4(
                formats::trsMatrix(pose.rotation, pose.translation, pose.scale).data());
        }
    }
}

namespace {

void skinSubtree(const SceneGraph &scene, const Node &node, const glm::mat4 &parentInModel,
                 const formats::GeometryData &geometry, std::vector<glm::mat4> &out) {
    scene.walk(node, parentInModel, [&](KvNode, const Node &child, glm::mat4 &inModel) {
        if (child.type == KvNodeType_Model)
            return SceneGraph::Walk::Over;
        // Accumulates relative matrices from the model downwards, through nodes of other types as
        // well. The model's own placement stays out, so the result is in model space.
        inModel = inModel * child.relative;
        // Joint indices come from the scene and may not fit this geometry. The bound also guards
        // inverseBindMatrices, since out was given the same size.
        if (child.type == KvNodeType_Joint && child.jointIndex < out.size())
            out[child.jointIndex] =
                inModel * glm::make_mat4(geometry.inverseBindMatrices[child.jointIndex].data());
        return SceneGraph::Walk::Into;
    });
}

}  // namespace

void skinningMatrices(const SceneGraph &scene, const Node &model,
                      const formats::GeometryData &geometry, std::vector<glm::mat4> &out) {
    out.assign(geometry.inverseBindMatrices.size(), glm::mat4(1.0f));
    skinSubtree(scene, model, glm::mat4(1.0f), geometry, out);
}

}  // namespace kv
