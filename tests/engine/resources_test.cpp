// The resource registry as the programs and the disk loader use it.
#include "engine_test_support.h"

#include <cstring>

namespace kvtest {
namespace {

using ResourceTest = EngineTest;

// Checks the resource registry through the engine's public calls: adding, querying, loading,
// replacing, removing and releasing, and then starting and stopping the engine itself. The
// ResourceTest cases work on the fixture's running engine and its recording renderer, while the
// EngineLifetime cases build their own engines, because they need one that has not been started.
// Refused calls are checked by their return value (0, false, -1 or null), in places also by
// lastError. A resource is identified by type and name together, which the first test shows by
// adding one name under two types.
TEST_F(ResourceTest, AddingTheSameNameTwiceGivesTheSameHandle) {
    KvResource a = engine.addResource(KvResourceType_Material, "font.material.xml", 0);
    KvResource b = engine.addResource(KvResourceType_Material, "font.material.xml", 0);
    KvResource other = engine.addResource(KvResourceType_Shader, "font.material.xml", 0);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(engine.getResourceType(a), KvResourceType_Material);
    EXPECT_STREQ(static_cast<const char *>(engine.getResourceData(a, KvResourceData_Name)),
                 "font.material.xml");
}

TEST_F(ResourceTest, RefusesNamesOutsideTheFolderAndUnknownTypes) {
    struct Case {
        int type;
        const char *name;
        kv::EngineError error;
    };
    // The unsafe names cover climbing out at once, climbing out after entering a folder, a rooted
    // path, a drive letter, a network share and the empty name. Null has its own error, apart from
    // the empty string. Types -1 and 8 lie just outside the valid range of 0 to 7.
    const Case cases[] = {
        {KvResourceType_Texture, "../secret.tga", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, "a/../../b.tga", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, "/etc/passwd", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, "C:\\windows\\win.ini", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, "\\\\server\\share.tga", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, "", kv::EngineError::UnsafeName},
        {KvResourceType_Texture, nullptr, kv::EngineError::NullArgument},
        {-1, "a.tga", kv::EngineError::UnknownResourceType},
        {8, "a.tga", kv::EngineError::UnknownResourceType},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(engine.addResource(c.type, c.name, 0), 0u) << (c.name ? c.name : "(null)");
        // lastError is read straight after the refused call, before another engine call could
        // replace it.
        EXPECT_EQ(engine.lastError(), c.error) << (c.name ? c.name : "(null)");
    }
    // A name with forward slashes that stays below the folder is still accepted, so the check must
    // not simply refuse separators.
    EXPECT_NE(engine.addResource(KvResourceType_Texture, "sub/dir/ok.tga", 0), 0u);
}

TEST_F(ResourceTest, QueryOffersEachUnloadedResourceOnceInOrderOfAdding) {
    KvResource a = engine.addResource(KvResourceType_Code, "a.glsl", 0);
    // A resource with this flag gets a valid handle but is left out of the query, so the loader
    // goes from a straight to b below.
    KvResource hidden =
        engine.addResource(KvResourceType_Code, "hidden.glsl", KvResourceFlag_NoQuery);
    KvResource b = engine.addResource(KvResourceType_Code, "b.glsl", 0);
    ASSERT_NE(hidden, 0u);
    EXPECT_EQ(engine.queryUnloadedResource(), a);
    // The size is passed separately: the text has 11 characters and its terminator is not counted.
    EXPECT_TRUE(engine.loadResource(a, "void f() {}", 11));
    EXPECT_EQ(engine.queryUnloadedResource(), b);
    // A failed load is a tried load: the loader must not be offered it again.
    EXPECT_FALSE(engine.loadResource(b, nullptr, 0));
    EXPECT_EQ(engine.queryUnloadedResource(), 0u);
    EXPECT_EQ(engine.getResourceData(b, KvResourceData_FileBytes), nullptr);
}

TEST_F(ResourceTest, LoadingAMaterialAddsItsShaderAndTexturesForTheSameLoadingLoop) {
    KvResource material =
        addLoaded(KvResourceType_Material, "m.material.xml", std::string(kMaterial));
    // Nobody added this resource by hand; loading the material did. A loading loop that keeps
    // asking until it gets 0 therefore also picks up what earlier loads brought in.
    KvResource shader = engine.queryUnloadedResource();
    ASSERT_NE(shader, 0u);
    EXPECT_EQ(engine.getResourceType(shader), KvResourceType_Shader);
    EXPECT_STREQ(static_cast<const char *>(engine.getResourceData(shader, KvResourceData_Name)),
                 "lit.shader.xml");
    // find looks up by type and name and adds nothing, so a non-zero result proves that the load
    // registered the texture.
    EXPECT_NE(engine.resources().find(KvResourceType_Texture, "skin.tga"), 0u);
    EXPECT_NE(material, shader);
}

TEST_F(ResourceTest, MalformedDataLeavesTheResourceUnloadedAndABadReloadKeepsTheOldData) {
    const std::string good = kMaterial;
    // Four ways to fail: an element left open, no markup at all, a shader name that leaves the
    // folder, and a zero byte inside a tag. The last needs the explicit length 12, because
    // building the string from the pointer alone would stop after "<Mat".
    const std::string bad[] = {"<Material>", "not xml at all",
                               "<Material><Shader source=\"../x\"/></Material>",
                               std::string("<Mat\0erial/>", 12)};
    for (const std::string &text : bad) {
        KvResource res = engine.addResource(KvResourceType_Material, "bad.material.xml", 0);
        EXPECT_FALSE(engine.loadResource(res, text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_EQ(engine.getResourceData(res, KvResourceData_FileBytes), nullptr);
        // Without the removal, the next round's addResource would return this same handle instead
        // of a fresh, unloaded resource.
        engine.removeResource(res);
    }
    KvResource res = addLoaded(KvResourceType_Material, "m.material.xml", good);
    // On a resource that is already loaded, neither malformed text nor a null load may touch what
    // is there.
    EXPECT_FALSE(engine.loadResource(res, bad[0].data(), static_cast<uint32_t>(bad[0].size())));
    EXPECT_FALSE(engine.loadResource(res, nullptr, 0));
    const char *bytes =
        static_cast<const char *>(engine.getResourceData(res, KvResourceData_FileBytes));
    ASSERT_NE(bytes, nullptr);
    // The comparison is bounded by the known size, so it does not rely on a terminator after the
    // file bytes.
    EXPECT_EQ(std::string(bytes, good.size()), good);
    // The parsed material must survive as well as the raw bytes; keeping one without the other
    // would leave the two out of step.
    EXPECT_TRUE(engine.resources().get(res)->material.has_value());
}

TEST_F(ResourceTest, TextureDataCanBeReadAndReplacedAtItsOwnSize) {
    kv::formats::Image image;
    image.width = 2;
    image.height = 1;
    // Two pixels of four bytes each, so the pixel data is 8 bytes long.
    image.rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    KvResource tex = addLoaded(KvResourceType_Texture, "t.tga", kv::formats::writeTga(image));
    EXPECT_EQ(
        *static_cast<const uint32_t *>(engine.getResourceData(tex, KvResourceData_TextureWidth)),
        2u);
    EXPECT_EQ(
        *static_cast<const uint32_t *>(engine.getResourceData(tex, KvResourceData_TextureHeight)),
        1u);
    const uint8_t replacement[8] = {9, 9, 9, 9, 8, 8, 8, 8};
    // The size must match the texture exactly: 4 bytes, half of the image, are refused and 8 are
    // taken. Index 4 below is the first byte of the second pixel, which goes from 5 to 8.
    EXPECT_FALSE(engine.updateResourceData(tex, KvResourceData_TexturePixels, replacement, 4));
    EXPECT_TRUE(engine.updateResourceData(tex, KvResourceData_TexturePixels, replacement, 8));
    EXPECT_EQ(
        static_cast<const uint8_t *>(engine.getResourceData(tex, KvResourceData_TexturePixels))[4],
        8);
    // The renderer is told to drop its copy.
    EXPECT_EQ(recorder().forgotten.back(), tex);
}

TEST_F(ResourceTest, ARemovedHandleStaysDeadWhenItsSlotIsReused) {
    KvResource old = engine.addResource(KvResourceType_Code, "a.glsl", 0);
    ASSERT_TRUE(engine.removeResource(old));
    KvResource fresh = engine.addResource(KvResourceType_Code, "b.glsl", 0);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(engine.getResourceType(old), -1);
    EXPECT_FALSE(engine.removeResource(old));
    // A load through the dead handle must fail too, or the bytes could land in the resource that
    // now has the slot.
    EXPECT_FALSE(engine.loadResource(old, "x", 1));
    EXPECT_EQ(engine.getResourceType(fresh), KvResourceType_Code);
    // 0 is the value that failed calls return, and the other number was never handed out here.
    // Both give -1, like a removed handle.
    EXPECT_EQ(engine.getResourceType(0), -1);
    EXPECT_EQ(engine.getResourceType(0xdeadbeef), -1);
}

TEST_F(ResourceTest, FoldersArePerTypeAndUnknownTypesHaveNone) {
    engine.setResourcePath(KvResourceType_Texture, "textures");
    // A null folder reads back as an empty string, and so does an unknown type, so callers can
    // join the result into a path without a null check.
    engine.setResourcePath(KvResourceType_Code, nullptr);
    engine.setResourcePath(99, "x");
    EXPECT_STREQ(engine.getResourcePath(KvResourceType_Texture), "textures");
    EXPECT_STREQ(engine.getResourcePath(KvResourceType_Code), "");
    EXPECT_STREQ(engine.getResourcePath(99), "");
}

TEST_F(ResourceTest, ReleaseUnusedResourcesKeepsWhatNodesUse) {
    KvResource figure = loadFigure();
    // This animation is loaded but never staged on a node, which makes it the one to go.
    KvResource unusedAnim = loadTurn();
    ASSERT_NE(engine.addNodes(KvRootNode, figure), 0u);
    engine.releaseUnusedResources();
    // The nodes came from the scene, yet the geometry they use must stay as well. If it had gone,
    // find would give 0 and the type would be -1.
    EXPECT_EQ(engine.getResourceType(unusedAnim), -1);
    EXPECT_EQ(
        engine.getResourceType(engine.resources().find(KvResourceType_Geometry, "figure.geo")),
        KvResourceType_Geometry);
}

TEST(EngineLifetime, CallsBeforeInitAndAfterReleaseFailCleanly) {
    kv::EngineProbe engine(
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); });
    // Releasing an engine that was never started must do nothing harmful; the calls after it fail
    // or return without effect.
    engine.release();
    EXPECT_EQ(engine.addResource(KvResourceType_Code, "a.glsl", 0), 0u);
    EXPECT_EQ(engine.getNodeType(KvRootNode), KvNodeType_Undefined);
    engine.render();
    // An early release does not spoil the engine: it can still be started, and root and camera are
    // there again.
    ASSERT_TRUE(engine.initFromMemory(reinterpret_cast<const uint8_t *>(kPipeline),
                                      std::strlen(kPipeline)));
    EXPECT_EQ(engine.getNodeType(KvRootNode), KvNodeType_Group);
    EXPECT_EQ(engine.getNodeType(KvDefaultCameraNode), KvNodeType_Camera);
    engine.release();
    // The second release finds nothing left to free and must be harmless.
    engine.release();
    EXPECT_EQ(engine.getNodeType(KvRootNode), KvNodeType_Undefined);
}

TEST(EngineLifetime, InitFailsWithoutARendererOrAPipeline) {
    kv::EngineProbe noContext([](kv::EngineError *e) {
        *e = kv::EngineError::NoGlContext;
        // The factory reports its reason through the pointer and returns no renderer; init then
        // fails and lastError passes that reason on.
        return std::unique_ptr<kv::RenderBackend>();
    });
    EXPECT_FALSE(noContext.initFromMemory(reinterpret_cast<const uint8_t *>(kPipeline),
                                          std::strlen(kPipeline)));
    EXPECT_EQ(noContext.lastError(), kv::EngineError::NoGlContext);
    EXPECT_FALSE(noContext.running());

    kv::EngineProbe engine(
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); });
    EXPECT_FALSE(engine.init(nullptr));
    EXPECT_FALSE(engine.init("no such pipeline.xml"));
    EXPECT_EQ(engine.lastError(), kv::EngineError::PipelineUnreadable);
    const char broken[] = "<Pipeline><Stage>";
    // sizeof counts the terminating zero, so one is subtracted to pass just the 17 characters of
    // text.
    EXPECT_FALSE(
        engine.initFromMemory(reinterpret_cast<const uint8_t *>(broken), sizeof broken - 1));
    EXPECT_EQ(engine.lastError(), kv::EngineError::PipelineMalformed);
    EXPECT_FALSE(engine.running());
}

}  // namespace
}  // namespace kvtest
