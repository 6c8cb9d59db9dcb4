// The generated content loaded the way the disk loader does, then again with
// each file cut short or with bytes flipped: the damaged resource stays
// unloaded or loads something valid, and the frame goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content_files.h"
#include "engine_probe.h"

namespace {

using kvtest::readFile;

std::string binDir() {
    return KV_TEST_BIN_DIR;
}

using kv::LoadState;

// Holds one engine on a recording renderer together with what became of its content. Call load
// first and renderFrames after it, since the second uses the handles that the first stores. A
// Scene is made anew for each damaged load, so nothing a bad file leaves behind can reach the next
// case.
struct Scene {
    kv::EngineProbe engine{
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); }};
    // Keyed by resource name. A file that could not be read gets no entry, so a missing name means
    // it was never reached or not on disk.
    std::map<std::string, LoadState> states;

    using Damage = std::function<void(const std::string &name, std::vector<char> &bytes)>;

    // Starts the engine and loads the demo's content, passing each file
    // through damage first. False when the content is not there.
    bool load(const Damage &damage) {
        std::vector<char> bytes;
        if (!readFile(binDir() + "/pipeline.xml", bytes) ||
            !engine.initFromMemory(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()))
            return false;
        // The resource type is the index into the folder table, and several types share a folder.
        for (int t = 0; t < 8; ++t)
            engine.setResourcePath(t, kvtest::kContentFolders[t]);
        // Nothing but these calls asks for the materials by hand; renderFrames later looks up the
        // logo and light ones by name.
        const char *materials[] = {"font.material.xml", "logo.material.xml", "light.material.xml"};
        for (const char *m : materials)
            engine.addResource(KvResourceType_Material, m, 0);
        scene = engine.addResource(KvResourceType_SceneGraph, "scene.scene.xml", 0);
        sky = engine.addResource(KvResourceType_SceneGraph, "skybox.scene.xml", 0);
        man = engine.addResource(KvResourceType_SceneGraph, "man.scene.xml", 0);
        walk = engine.addResource(KvResourceType_Animation, "man.anim", 0);
        // Loading a resource can make the engine ask for the ones it refers to, so the list grows
        // while the loop runs. It ends when the engine has nothing left to ask for.
        for (KvResource res; (res = engine.queryUnloadedResource()) != 0;) {
            std::string name =
                static_cast<const char *>(engine.getResourceData(res, KvResourceData_Name));
            std::string path = binDir() + "/content/" +
                               engine.getResourcePath(engine.getResourceType(res)) + "/" + name;
            // An unreadable file is still answered, with null data, so that the engine does not
            // keep waiting for it and the loop can end.
            if (!readFile(path, bytes)) {
                engine.loadResource(res, nullptr, 0);
                continue;
            }
            // load(nullptr) makes an empty function, which tests false here and leaves the bytes
            // as read.
            if (damage)
                damage(name, bytes);
            // The result is not checked because a damaged file may rightly be refused; the state
            // read next tells how it went.
            engine.loadResource(res, bytes.data(), static_cast<uint32_t>(bytes.size()));
            states[name] = engine.resources().get(res)->state;
        }
        return true;
    }

    // Sets the scene up as the demo does and renders a few frames.
    size_t renderFrames() {
        engine.addNodes(KvRootNode, scene);
        KvNode skyNode = engine.addNodes(KvRootNode, sky);
        // Translation, rotation and scale, three floats each: the sky is blown up 500 times around
        // the origin.
        const float big[9] = {0, 0, 0, 0, 0, 0, 500, 500, 500};
        engine.setNodeTransform(skyNode, big);
        KvNode light = engine.addLightNode(
            KvRootNode, "Light1",
            engine.resources().find(KvResourceType_Material, "light.material.xml"), "LIGHTING",
            "SHADOWMAP");
        engine.setLightParam(light, KvLightParam_ShadowMapCount, 1);
        std::vector<KvNode> people;
        for (int i = 0; i < 3; ++i) {
            KvNode n = engine.addNodes(KvRootNode, man);
            engine.setupModelAnimStage(n, 0, walk, "", false);
            people.push_back(n);
        }
        for (int frame = 0; frame < 3; ++frame) {
            for (KvNode n : people)
                engine.setModelAnimParams(n, 0, frame * 10.0f, 1.0f);
            // Four corners as x, y, u, v. The quad is requested again in each round because render
            // uses up the pending overlays.
            const float logo[16] = {0.75f, 0, 0, 0, 1, 0, 1, 0, 1, 0.2f, 1, 1, 0.75f, 0.2f, 0, 1};
            engine.showOverlay(
                logo, 7, engine.resources().find(KvResourceType_Material, "logo.material.xml"));
            engine.render();
        }
        // Builds one more frame without drawing it, just to count its draw items.
        return engine.buildFrame().items.size();
    }

    KvResource scene = 0, sky = 0, man = 0, walk = 0;
};

TEST(DamagedContent, TheGeneratedContentLoadsWholeAndDraws) {
    Scene s;
    ASSERT_TRUE(s.load(nullptr)) << "no generated content in " << binDir();
    for (const auto &[name, state] : s.states)
        EXPECT_EQ(state, LoadState::Loaded) << name;
    // Only seven resources are added by hand, so reaching 20 shows that references inside the
    // files were followed.
    EXPECT_GE(s.states.size(), 20u);
    EXPECT_GT(s.renderFrames(), 4u);
}

// Runs each file through six kinds of damage, each in a fresh engine. The damaged file's own state
// is not checked, since a changed byte may still leave something valid; what counts is that
// rendering completes and the other files load.
TEST(DamagedContent, EachFileCutShortOrFlippedLeavesTheFrameGoingOn) {
    Scene whole;
    ASSERT_TRUE(whole.load(nullptr)) << "no generated content in " << binDir();
    size_t wholeItems = whole.renderFrames();
    for (const auto &entry : whole.states) {
        const std::string &target = entry.first;
        struct Variant {
            const char *label;
            std::function<void(std::vector<char> &)> apply;
        };
        const Variant variants[] = {
            {"empty", [](std::vector<char> &b) { b.clear(); }},
            {"one byte", [](std::vector<char> &b) { b.resize(1); }},
            {"half", [](std::vector<char> &b) { b.resize(b.size() / 2); }},
            {"last byte cut", [](std::vector<char> &b) { b.pop_back(); }},
            {"header flipped",
             [](std::vector<char> &b) {
                 // Inverts all bits of the first 24 bytes, or of the whole file when it is
                 // shorter.
                 for (size_t i = 0; i < b.size() && i < 24; ++i)
                     b[i] = static_cast<char>(~b[i]);
             }},
            {"sizes inflated",
             [](std::vector<char> &b) {
                 // Overwrites the words at offsets 4, 8, 12 and 16 with 0x7f7f7f7f, which is large
                 // and positive even as a signed number. The first four bytes stay intact. A
                 // 10-byte file has only offset 4 changed, as 8 + 4 would run past its end.
                 for (size_t i = 4; i + 4 <= b.size() && i < 20; i += 4)
                     std::memset(&b[i], 0x7f, 4);
             }},
        };
        for (const Variant &v : variants) {
            SCOPED_TRACE(target + ", " + v.label);
            Scene s;
            ASSERT_TRUE(s.load([&](const std::string &name, std::vector<char> &bytes) {
                if (name == target)
                    v.apply(bytes);
            }));
            size_t items = s.renderFrames();
            // Damage may remove items from the frame but must not add any.
            EXPECT_LE(items, wholeItems);
            // Everything else that was reached still loads.
            for (const auto &[name, state] : s.states) {
                // Goes over what this run reached, not over the whole run's names: a broken scene
                // never asks for the files it would have named.
                if (name != target) {
                    EXPECT_EQ(state, LoadState::Loaded) << name;
                }
            }
        }
    }
}

}  // namespace
