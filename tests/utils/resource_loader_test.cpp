#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resource_loader.h"

namespace fs = std::filesystem;

namespace {

// A registry with the engine's query rules: the first resource not yet tried
// is offered; any load attempt marks it tried. Loading a "material" whose
// bytes are "uses <name>" adds that texture, as a real material adds its
// shader and textures. Bytes that don't start with "good" or "uses" are malformed.
struct FakeResource {
    int type;
    std::string name;
    bool tried = false;
    bool loaded = false;
    std::string bytes;
};
struct FakeEngine {
    std::vector<FakeResource> resources;
    // Indexed by resource type. fakePath repeats the 8 in its range check, so the two must change
    // together.
    std::vector<std::string> folders = std::vector<std::string>(8);
    bool offerFirstForever = false;  // a broken engine that never marks anything tried

    // The handle is the index plus one: the first resource gets 1, which leaves 0 free to mean
    // "none". The push may move the vector, so a pointer from find must not be used after an add.
    KvResource add(int type, const std::string &name) {
        resources.push_back({type, name, false, false, {}});
        return KvResource(resources.size());
    }
    FakeResource *find(KvResource res) {
        return res >= 1 && res <= resources.size() ? &resources[res - 1] : nullptr;
    }
};
FakeEngine *g_engine = nullptr;

KvResource KV_CALL fakeQuery() {
    // Handle 1 comes back on every query here, even after fakeLoad has marked it tried, so a loop
    // that only waits for 0 would never end.
    if (g_engine->offerFirstForever)
        return g_engine->resources.empty() ? 0 : 1;
    for (size_t i = 0; i < g_engine->resources.size(); ++i)
        if (!g_engine->resources[i].tried)
            return KvResource(i + 1);
    return 0;
}
int KV_CALL fakeType(KvResource res) {
    FakeResource *r = g_engine->find(res);
    return r ? r->type : -1;
}
const char *KV_CALL fakePath(int type) {
    return type >= 0 && type < 8 ? g_engine->folders[type].c_str() : "";
}
const char *KV_CALL fakeName(KvResource res) {
    FakeResource *r = g_engine->find(res);
    return r ? r->name.c_str() : nullptr;
}
bool KV_CALL fakeLoad(KvResource res, const char *data, uint32_t size) {
    FakeResource *r = g_engine->find(res);
    if (!r)
        return false;
    // Set before the data is looked at, so a call with null data also takes the resource out of
    // fakeQuery's offers.
    r->tried = true;
    if (!data)
        return false;
    // Stored before the content is judged, so the bytes of a malformed file can be seen too.
    r->bytes.assign(data, size);
    // "uses t.tga" has its name after five characters, so substr(5) gives "t.tga", which joins the
    // registry untried and is offered by a later query.
    if (r->bytes.rfind("uses ", 0) == 0) {
        g_engine->add(KvResourceType_Texture, r->bytes.substr(5));
        r = g_engine->find(res);  // the vector may have moved
    } else if (r->bytes.rfind("good", 0) != 0) {
        return false;
    }
    r->loaded = true;
    return true;
}
const kvu::EngineResourceApi kFakeApi{&fakeQuery, &fakeType, &fakePath, &fakeName, &fakeLoad};

class ResourceLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("kvu-loader-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        content = root / "content";
        fs::create_directories(content);
        engine.folders[KvResourceType_Material] = "materials";
        engine.folders[KvResourceType_Texture] = "textures";
        engine.folders[KvResourceType_Geometry] = "models";
        g_engine = &engine;
    }
    void TearDown() override {
        g_engine = nullptr;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const fs::path &file, const std::string &bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    kvu::LoadSummary load() { return kvu::loadUnloadedResources(kFakeApi, content.string()); }

    fs::path root, content;
    FakeEngine engine;
};

TEST_F(ResourceLoaderTest, LoadsFromEachTypesFolderAndGoesOnPastFailures) {
    write(content / "materials" / "a.material.xml", "good material");
    write(content / "models" / "sub" / "b.geo", "good geometry");
    write(content / "models" / "bad.geo", "garbage");
    // Files a refused name would reach if it were used as it stands.
    write(root / "secret.tga", "good secret");
    write(content / "textures" / "missing.tga.bak", "good but not this one");

    KvResource a = engine.add(KvResourceType_Material, "a.material.xml");
    KvResource missing = engine.add(KvResourceType_Texture, "missing.tga");
    KvResource bad = engine.add(KvResourceType_Geometry, "bad.geo");
    KvResource escape = engine.add(KvResourceType_Texture, "../../secret.tga");
    KvResource absolute = engine.add(KvResourceType_Texture, (root / "secret.tga").string());
    // Added last on purpose: it can load only if the four failures before it did not end the loop.
    // That makes 6 tried and 2 loaded.
    KvResource b = engine.add(KvResourceType_Geometry, "sub/b.geo");

    kvu::LoadSummary s = load();
    EXPECT_EQ(s.tried, 6u);
    EXPECT_EQ(s.loaded, 2u);
    EXPECT_TRUE(engine.find(a)->loaded);
    EXPECT_EQ(engine.find(a)->bytes, "good material");
    EXPECT_TRUE(engine.find(b)->loaded);
    for (KvResource r : {missing, bad, escape, absolute}) {
        SCOPED_TRACE(engine.find(r)->name);
        EXPECT_TRUE(engine.find(r)->tried);
        EXPECT_FALSE(engine.find(r)->loaded);
    }
    // The file both names point to exists and starts with "good", so a loader that opened it would
    // leave "good secret" here. Empty bytes show that its content never reached the engine.
    EXPECT_EQ(engine.find(escape)->bytes, "");
    EXPECT_EQ(engine.find(absolute)->bytes, "");
}

TEST_F(ResourceLoaderTest, LoadsWhatLoadingAddsInTheSameCall) {
    write(content / "materials" / "m.material.xml", "uses t.tga");
    write(content / "textures" / "t.tga", "good texture");
    // Only the material is registered by hand. fakeLoad adds the texture as the second resource
    // while the material loads, and the same call must go on to it, hence 2 tried.
    KvResource m = engine.add(KvResourceType_Material, "m.material.xml");

    kvu::LoadSummary s = load();
    EXPECT_EQ(s.tried, 2u);
    EXPECT_EQ(s.loaded, 2u);
    // An assertion that stops the test, because resources[1] is read below.
    ASSERT_EQ(engine.resources.size(), 2u);
    EXPECT_TRUE(engine.find(m)->loaded);
    EXPECT_TRUE(engine.resources[1].loaded);
}

TEST_F(ResourceLoaderTest, LeavesEarlierResourcesAloneOnASecondCall) {
    write(content / "textures" / "one.tga", "good 1");
    write(content / "textures" / "two.tga", "good 2");
    engine.add(KvResourceType_Texture, "one.tga");
    EXPECT_EQ(load().loaded, 1u);
    engine.add(KvResourceType_Texture, "two.tga");
    // one.tga is already marked tried, so this summary counts two.tga alone: the numbers are per
    // call, not running totals.
    kvu::LoadSummary s = load();
    EXPECT_EQ(s.tried, 1u);
    EXPECT_EQ(s.loaded, 1u);
}

TEST_F(ResourceLoaderTest, StopsWhenTheEngineOffersAHandleAgain) {
    // The first offer counts as one try; the second offer of the same handle must end the loop
    // uncounted.
    engine.offerFirstForever = true;
    engine.add(KvResourceType_Texture, "missing.tga");
    EXPECT_EQ(load().tried, 1u);
}

TEST_F(ResourceLoaderTest, TypeWithoutFolderLoadsFromTheContentFolderItself) {
    write(content / "x.glsl", "good code");
    // SetUp gives this type no folder, so fakePath returns an empty string and the file is looked
    // for directly in content.
    KvResource code = engine.add(KvResourceType_Code, "x.glsl");
    EXPECT_EQ(load().loaded, 1u);
    EXPECT_TRUE(engine.find(code)->loaded);
}

TEST_F(ResourceLoaderTest, RefusesAFolderThatLeavesTheContentFolder) {
    write(root / "textures" / "t.tga", "good outside");
    // From content this leads to root/textures, where a good t.tga lies, so a count of 0 comes
    // from refusing the folder and not from a missing file. The resource must still be marked
    // tried.
    engine.folders[KvResourceType_Texture] = "../textures";
    KvResource t = engine.add(KvResourceType_Texture, "t.tga");
    EXPECT_EQ(load().loaded, 0u);
    EXPECT_TRUE(engine.find(t)->tried);
}

TEST(ResourceLoader, DoesNothingWithoutAnEngineCall) {
    // No fixture has set g_engine, so it is null here. The loader has to notice the missing
    // function before its first query, since fakeQuery would dereference that null pointer.
    kvu::EngineResourceApi api = kFakeApi;
    api.getResourceName = nullptr;
    kvu::LoadSummary s = kvu::loadUnloadedResources(api, "content");
    EXPECT_EQ(s.tried, 0u);
}

TEST(ResourceFilePath, JoinsTheNonEmptyParts) {
    struct Case {
        const char *dir, *folder, *name, *want;
    };
    // A part that already ends in a slash or backslash gets no second separator, and an empty part
    // adds none. Separators inside a part stay as they are, so "content\" keeps its backslash
    // while the joins that are added use a slash.
    const Case cases[] = {
        {"content", "textures", "a.tga", "content/textures/a.tga"},
        {"content/", "textures", "a.tga", "content/textures/a.tga"},
        {"content\\", "textures", "a.tga", "content\\textures/a.tga"},
        {"content", "", "a.tga", "content/a.tga"},
        {"", "textures", "a.tga", "textures/a.tga"},
        {"", "", "a.tga", "a.tga"},
        {"C:/data", "models/people", "man/man.geo", "C:/data/models/people/man/man.geo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        auto path = kvu::resourceFilePath(c.dir, c.folder, c.name);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, c.want);
    }
}

}  // namespace
