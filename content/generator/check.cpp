// The generator's own check: everything it writes must load with the
// engine's parsers and every reference must resolve inside the content set.
#include <cstdio>
#include <set>
#include <string>

#include "animation_format.h"
#include "character.h"
#include "content_set.h"
#include "formats.h"

namespace quillon::content {

namespace kf = kv::formats;

namespace {

// True when s ends in tail, or equals it.
bool endsWith(const std::string &s, const std::string &tail) {
    // The size test has to come first: the lengths are unsigned, so for "a" and ".geo" the
    // subtraction 1 - 4 would wrap to a huge position and compare would throw std::out_of_range.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Holds one run's tally. Each method reports what it finds and carries on where it can, so a
// single run lists many problems.
struct Checker {
    // A reference, so the set must outlive the checker.
    const ContentSet &set;
    int problems = 0;

    void problem(const std::string &file, const std::string &what) {
        std::fprintf(stderr, "content: %s: %s\n", file.c_str(), what.c_str());
        ++problems;
    }

    // Blames a missing file on from, the file that names it, but a parse failure on path itself.
    // Either way the caller gets nullopt with the problem already counted, so it just returns.
    template <typename T, typename Parse>
    std::optional<T> load(const std::string &path, Parse parse, const std::string &from) {
        const auto *bytes = set.find(path);
        if (!bytes) {
            problem(from, "refers to missing " + path);
            return std::nullopt;
        }
        kf::FormatError e = kf::FormatError::None;
        auto result = parse(bytes->data(), bytes->size(), &e);
        if (!result)
            problem(path, std::string("does not parse: ") + kf::formatErrorName(e));
        return result;
    }

    // Follows the chain from material to shader and textures. The loaded images are dropped, since
    // only the reports matter. A shader shared by two materials is checked once for each, so its
    // faults count again each time.
    void material(const std::string &path, const std::string &from) {
        const auto m = load<kf::MaterialDesc>(path, kf::parseMaterial, from);
        if (!m)
            return;
        shader(kShaders + m->shader, path);
        for (const auto &[uniform, map] : m->samplers)
            load<kf::Image>(kTextures + map, kf::parseTga, path);
    }

    void shader(const std::string &path, const std::string &from) {
        const auto s = load<kf::ShaderDesc>(path, kf::parseShader, from);
        if (!s)
            return;
        // Includes are only looked up here, not parsed.
        for (const auto &inc : s->includes)
            if (!set.find(kShaders + inc))
                problem(path, "includes missing " + inc);
        // One report per context, even if both of its sources lack the line.
        for (const auto &ctx : s->contexts)
            if (ctx.vertexSource.find("#version 110") == std::string::npos ||
                ctx.fragmentSource.find("#version 110") == std::string::npos)
                problem(path, "context " + ctx.id + " does not declare #version 110");
    }

    void scene(const std::string &path) {
        const auto scene = load<kf::SceneDesc>(path, kf::parseScene, path);
        if (!scene)
            return;
        for (size_t i = 0; i < scene->nodes.size(); ++i) {
            const auto &n = scene->nodes[i];
            if (n.kind == kf::SceneNodeKind::Model) {
                load<kf::GeometryData>(kModels + n.geometry, kf::parseGeometry, path);
            } else if (n.kind == kf::SceneNodeKind::Mesh || n.kind == kf::SceneNodeKind::Joint) {
                // The material comes before the model lookup, so a mesh outside a model still has
                // its material checked.
                if (n.kind == kf::SceneNodeKind::Mesh)
                    material(kMaterials + n.material, path);
                const int model = kf::owningModel(*scene, i);
                if (model < 0) {
                    problem(path, "node " + n.name + " outside a model");
                    continue;
                }
                const auto *bytes = set.find(kModels + scene->nodes[size_t(model)].geometry);
                // Parsed without an error pointer and without a report: load already reports a
                // missing or broken geometry when the loop reaches the model node.
                const auto g =
                    bytes ? kf::parseGeometry(bytes->data(), bytes->size()) : std::nullopt;
                if (g && !kf::nodeFitsGeometry(n, *g))
                    problem(path, "node " + n.name + " does not fit its geometry");
            }
        }
    }

    // The walk's tracks must name the person's joints, and the crowd stages
    // the walk on the node addNodes returns, the file's top node.
    void walk() {
        const auto anim =
            load<kf::AnimationData>(kModels + "man.anim", kf::parseAnimation, "man.anim");
        const auto man =
            load<kf::SceneDesc>(kModels + "man.scene.xml", kf::parseScene, "man.scene.xml");
        // The checks below compare the two files, so both must have loaded.
        if (!anim || !man)
            return;
        if (man->nodes.empty() || man->nodes[0].kind != kf::SceneNodeKind::Model)
            problem("man.scene.xml", "top node is not a model, so the walk cannot be staged on it");
        if (anim->frameCount != kWalkFrames)
            problem("man.anim", "cycle length differs from the walk's");
        std::set<std::string> joints;
        for (const auto &n : man->nodes)
            if (n.kind == kf::SceneNodeKind::Joint)
                joints.insert(n.name);
        // Works one way only: a joint without a track passes.
        for (const auto &t : anim->tracks)
            if (!joints.count(t.nodeName))
                problem("man.anim", "track for unknown joint " + t.nodeName);
    }
};

}  // namespace

int checkContent(const ContentSet &set) {
    Checker c{set};
    // Only presence is tested here; the loop below parses those that exist.
    for (const char *name :
         {"content/models/scene.scene.xml", "content/models/skybox.scene.xml",
          "content/models/man.scene.xml", "content/models/man.anim",
          "content/materials/font.material.xml", "content/materials/logo.material.xml",
          "content/materials/light.material.xml", "pipeline.xml"})
        if (!set.find(name))
            c.problem(name, "missing: the demo asks for it");
    // The map is sorted by path, so reports come in a stable order. A file whose name matches no
    // branch passes unchecked.
    for (const auto &[path, bytes] : set.files()) {
        if (endsWith(path, ".scene.xml"))
            c.scene(path);
        else if (endsWith(path, ".material.xml"))
            c.material(path, path);
        else if (endsWith(path, ".shader.xml"))
            c.shader(path, path);
        else if (endsWith(path, ".geo"))
            c.load<kf::GeometryData>(path, kf::parseGeometry, path);
        else if (endsWith(path, ".anim"))
            c.load<kf::AnimationData>(path, kf::parseAnimation, path);
        else if (endsWith(path, ".tga"))
            c.load<kf::Image>(path, kf::parseTga, path);
        else if (path == "pipeline.xml")
            c.load<kf::PipelineDesc>(path, kf::parsePipeline, path);
    }
    // Loads the walk and the person again, so a missing man.anim counts twice: once from the name
    // list, once here.
    c.walk();
    return c.problems;
}

}  // namespace quillon::content
