/*
 * Calls a DemoApp directly, with no window, and judges it by the engine calls that the recording
 * libraries write to a trace file. The fixture gives each test a fresh trace and app and resets
 * the program-wide state, which runFrame reads, before and after it. Most tests run init first and
 * then clear the trace, so that the frame or release under test stands alone in it. Whole lines
 * are compared where the arguments are known, through matchLines where handles may vary, and just
 * the call names elsewhere.
 */
#include "demo_app.h"
#include "program_state.h"

#include "recording_trace.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class DemoAppTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }

    // Declared before app, so it is built first and destroyed last: a call made by DemoApp's
    // constructor would land in this trace, which is what lets the first test show that there is
    // none.
    RecordingTrace trace;
    DemoApp app;
};

// Expected names for one step of a walking crowd: the transform, then the animation, member by
// member. 100 members give 200 names, so the frame's next call sits at index 200.
std::vector<std::string> memberCallNames(size_t members) {
    std::vector<std::string> names;
    for (size_t i = 0; i < members; ++i) {
        names.push_back("setNodeTransform");
        names.push_back("setModelAnimParams");
    }
    return names;
}

}  // namespace

TEST_F(DemoAppTest, ConstructorStartValuesAndNoEngineCall) {
    for (uint8_t k : app.keyDown)
        ASSERT_EQ(k, 0);
    EXPECT_EQ(app.camX, 0.0f);
    EXPECT_EQ(app.camY, 2.0f);
    EXPECT_EQ(app.camZ, 0.0f);
    EXPECT_EQ(app.camPitch, 0.0f);
    EXPECT_EQ(app.camYaw, 0.0f);
    EXPECT_EQ(app.walkSpeed, 0.3f);
    EXPECT_EQ(app.frameRate, 30.0f);
    ASSERT_NE(app.crowd, nullptr);
    EXPECT_TRUE(app.crowd->members.empty());
    EXPECT_TRUE(trace.calls().empty());
}

TEST_F(DemoAppTest, InitMakesEveryCallInOrder) {
    ASSERT_TRUE(app.init());
    const auto calls = trace.calls();
    // Floats appear with up to nine significant digits, enough to tell neighbouring values apart:
    // 0.98f reads 0.980000019. Equal text therefore means the very same float, not a close one.
    const std::vector<std::string> scene = {
        "init(\"pipeline.xml\") = 1",
        "setOption(3, 1) = 1",
        "setOption(2, 0) = 1",
        "setOption(1, 8) = 1",
        "setOption(6, 2048) = 1",
        "setResourcePath(0, \"models\")",
        "setResourcePath(1, \"models\")",
        "setResourcePath(2, \"models\")",
        "setResourcePath(3, \"materials\")",
        "setResourcePath(4, \"shaders\")",
        "setResourcePath(5, \"shaders\")",
        "setResourcePath(6, \"textures\")",
        "setResourcePath(7, \"textures\")",
        "addResource(3, \"font.material.xml\", 0) = $font",
        "addResource(3, \"logo.material.xml\", 0) = $logo",
        "addResource(3, \"light.material.xml\", 0) = $light",
        "addResource(0, \"scene.scene.xml\", 0) = $scene",
        "addResource(0, \"skybox.scene.xml\", 0) = $skybox",
        "loadResourcesFromDisk(\"content\") = 1",
        "addNodes(1, $scene) = $sceneNode",
        "addNodes(1, $skybox) = $skyboxNode",
        "setNodeTransform($skyboxNode, 0, 0, 0, 0, 0, 0, 500, 500, 500) = 1",
        "addLightNode(1, \"Light1\", $light, \"LIGHTING\", \"SHADOWMAP\") = $light1",
        "setNodeTransform($light1, 0, 25, -25, -120, 0, 0, 1, 1, 1) = 1",
        "setLightParam($light1, 0, 100) = 1",
        "setLightParam($light1, 1, 90) = 1",
        "setLightParam($light1, 5, 1) = 1",
        "setLightParam($light1, 2, 0.980000019) = 1",
        "setLightParam($light1, 3, 0.600000024) = 1",
        "setLightParam($light1, 4, 0.5) = 1",
        "addLightNode(1, \"Light2\", $light, \"LIGHTING\", \"SHADOWMAP\") = $light2",
        "setNodeTransform($light2, 0, 25, 30, -60, 0, 0, 1, 1, 1) = 1",
        "setLightParam($light2, 0, 50) = 1",
        "setLightParam($light2, 1, 90) = 1",
        "setLightParam($light2, 5, 1) = 1",
        "setLightParam($light2, 2, 0.5) = 1",
        "setLightParam($light2, 3, 0.600000024) = 1",
        "setLightParam($light2, 4, 0.980000019) = 1",
        // The crowd spawn closes the list.
        "addResource(0, \"man.scene.xml\", 0) = $man",
        "addResource(2, \"man.anim\", 0) = $walk",
        "loadResourcesFromDisk(\"content\") = 1",
    };
    std::map<std::string, std::string> handles;
    EXPECT_EQ(matchLines(calls, 0, scene, handles), "");
    // matchLines keeps the dollar sign in the names it binds. A name left unbound by an earlier
    // mismatch yields an empty string here, so these checks fail too.
    EXPECT_EQ(std::to_string(app.fontMaterial), handles["$font"]);
    EXPECT_EQ(std::to_string(app.logoMaterial), handles["$logo"]);

    // Each of the 100 members takes three calls to spawn, hence 300. The size must be asserted
    // before the loop, which reads up to two entries past i.
    ASSERT_EQ(calls.size(), scene.size() + 300);
    for (size_t i = scene.size(); i < calls.size(); i += 3) {
        EXPECT_EQ(calls[i].name, "addNodes");
        EXPECT_EQ(calls[i + 1].name, "setupModelAnimStage");
        EXPECT_EQ(calls[i + 2].name, "setNodeTransform");
    }
    EXPECT_EQ(app.crowd->members.size(), 100u);
}

TEST_F(DemoAppTest, FailedInitMakesNoFurtherCall) {
    // Must come before init, which runs into the switch; the destructor unsets it again, so later
    // tests start normally.
    RecordingSwitch failInit("KORVANE_FAIL_INIT");
    EXPECT_FALSE(app.init());
    const auto calls = trace.calls();
    // The failing call is itself recorded, with result 0. Any set-up that went on after it would
    // make the count larger than one.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line, "init(\"pipeline.xml\") = 0");
    EXPECT_TRUE(app.crowd->members.empty());
}

TEST_F(DemoAppTest, FrameShapeWithAndWithoutFreezeAndText) {
    ASSERT_TRUE(app.init());
    struct Case {
        bool frozen, text;
    };
    // All four cases run on the same app after a single init, so each sets every flag and camera
    // value it depends on. camY and camZ are left at their start values, 2 and 0, which the
    // expected camera line contains.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.frozen ? "frozen" : "walking") +
                     (c.text ? ", text" : ", no text"));
        crowdFrozen = c.frozen;
        fpsTextVisible = c.text;
        measuredFps = 59.94f;
        app.camX = 1.5f;
        app.camPitch = -12.0f;
        // Beyond a full turn on purpose: the camera line below expects 400 as it stands, not
        // wrapped to 40.
        app.camYaw = 400.0f;
        // A copy, since runFrame steps the members in place and the comparison at the end needs
        // the old state.
        const std::vector<CrowdMember> before = app.crowd->members;
        trace.clear();

        app.runFrame();

        EXPECT_EQ(app.frameRate, 59.94f);
        const auto calls = trace.calls();
        std::vector<std::string> expectedNames =
            c.frozen ? std::vector<std::string>() : memberCallNames(100);
        expectedNames.push_back("setNodeTransform");
        if (c.text)
            expectedNames.push_back("showText");
        expectedNames.push_back("showOverlay");
        expectedNames.push_back("render");
        ASSERT_EQ(trace::names(calls), expectedNames);

        // Index of the camera call, which follows the crowd's 200 calls or opens the frame when
        // there are none. With text shown it moves on by one, so at + 1 is the overlay in both
        // cases: walking with text gives camera 200, text 201, overlay 202 and render 203.
        size_t at = c.frozen ? 0 : 200;
        EXPECT_EQ(calls[at].line, "setNodeTransform(2, 1.5, 2, 0, -12, 400, 0, 1, 1, 1) = 1");
        if (c.text) {
            ++at;
            EXPECT_EQ(calls[at].line, "showText(\"FPS: 59.94\", 0, 0.949999988, 0.0299999993, 0, " +
                                          std::to_string(app.fontMaterial) + ")");
        }
        EXPECT_EQ(calls[at + 1].line,
                  "showOverlay(0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.200000003, 1, 1, 0.75, "
                  "0.200000003, 0, 1, 7, " +
                      std::to_string(app.logoMaterial) + ")");
        EXPECT_EQ(calls[at + 2].line, "render()");

        // Compares the raw bytes of all members: a frozen crowd may not differ in a single one,
        // while a walking crowd must differ somewhere.
        const bool unchanged = std::memcmp(before.data(), app.crowd->members.data(),
                                           before.size() * sizeof(CrowdMember)) == 0;
        EXPECT_EQ(unchanged, c.frozen);
    }
}

TEST_F(DemoAppTest, FirstFramesUseThirtyAndMembersGetTheirOwnNodes) {
    ASSERT_TRUE(app.init());
    fpsTextVisible = true;
    trace.clear();
    app.runFrame();
    const auto calls = trace.calls();
    // 200 crowd calls plus camera, text, overlay and render. The text is thus at 201, and as no
    // rate has been set, it must show the starting 30.
    ASSERT_EQ(calls.size(), 204u);
    EXPECT_EQ(calls[201].arg(0).asString(), "FPS: 30");
    // Member i owns calls 2i and 2i + 1. The members are read after the frame, so the calls must
    // carry the values already stepped, not those from before it.
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(calls[2 * i].arg(0).asInt(), app.crowd->members[i].node);
        EXPECT_EQ(calls[2 * i].arg(1).asFloat(), app.crowd->members[i].posX);
        EXPECT_EQ(calls[2 * i + 1].arg(2).asFloat(), app.crowd->members[i].animTime);
    }
}

TEST_F(DemoAppTest, ResizeSetsViewportAndAspect) {
    struct Case {
        int width, height;
        std::vector<std::string> lines;
    };
    // The aspect is a floating-point width / height: 1280 / 720 gives 1.77777779, where
    // whole-number division would give 1. No init is needed for any of these calls.
    const Case cases[] = {
        {800, 600, {"resize(0, 0, 800, 600)", "setCameraParam(2, 1, 1.33333337) = 1"}},
        {1280, 720, {"resize(0, 0, 1280, 720)", "setCameraParam(2, 1, 1.77777779) = 1"}},
        {1024, 768, {"resize(0, 0, 1024, 768)", "setCameraParam(2, 1, 1.33333337) = 1"}},
        {784, 562, {"resize(0, 0, 784, 562)", "setCameraParam(2, 1, 1.39501774) = 1"}},
        // Minimised: the viewport follows, the aspect keeps its last value.
        {0, 0, {"resize(0, 0, 0, 0)"}},
        {640, 0, {"resize(0, 0, 640, 0)"}},
    };
    for (const Case &c : cases) {
        trace.clear();
        app.resize(c.width, c.height);
        std::map<std::string, std::string> none;
        EXPECT_EQ(matchLines(trace.calls(), 0, c.lines, none), "") << c.width << " by " << c.height;
        // matchLines ignores calls beyond the expected ones, so this count is what catches an
        // aspect sent after a resize to zero height.
        EXPECT_EQ(trace.calls().size(), c.lines.size());
    }
}

TEST_F(DemoAppTest, ReleaseFreesTheCrowdThenTheEngine) {
    ASSERT_TRUE(app.init());
    trace.clear();
    app.release();
    EXPECT_EQ(app.crowd, nullptr);
    const auto calls = trace.calls();
    // Freeing the crowd makes no engine call of its own, so the engine's release is the single
    // line left.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].line, "release()");
}
