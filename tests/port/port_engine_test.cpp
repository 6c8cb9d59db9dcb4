// The port's application logic against the recording engine libraries, bound at
// run time in this process exactly as QuillonPort binds them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app.h"
#include "bind_once.h"
#include "crowd_math.h"
#include "engine_binding.h"
#include "engine_calls.h"
#include "port_globals.h"
#include "trace_reader.h"
#include "win32_routines.h"

namespace port {
namespace {

// Each test writes a fresh trace file; the engine is released before it starts.
class PortEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // Tracing is switched off before the release, so that call is not recorded. The new file
        // is set only at the end, and a test's trace therefore starts with its own first call.
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        // Releasing starts the handle count over. The fixed handles in the expected lines, such as
        // node 5 for the first light, depend on it.
        binding::engine::release();
        initPortGlobals();
        appReset();
        // Together with the process id, the counter gives each test its own file name, and the
        // delete below removes a leftover from an earlier process with the same id.
        static int counter = 0;
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "port-trace-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter) + ".txt";
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        // Removes the switch that one test sets, so later start-ups succeed again.
        SetEnvironmentVariableA("KORVANE_FAIL_INIT", nullptr);
    }
    std::vector<trace::Call> calls() const { return trace::readFile(path_); }
    // Starts the trace afresh, e.g. after set-up calls that a test doesn't look at.
    void restartTrace() {
        // The library may still hold the old file open, so the trace moves to a new name instead
        // of emptying the old file.
        path_ += ".next";
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    }

    std::string path_;
};

TEST_F(PortEngine, ResizeSetsViewportAndTheRealAspectQuotient) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{800, 600}, Case{1023, 767}, Case{1280, 720}}) {
        restartTrace();
        appResize(c.width, c.height);
        const auto trace = calls();
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[0].line, "resize(0, 0, " + std::to_string(c.width) + ", " +
                                     std::to_string(c.height) + ")");
        ASSERT_EQ(trace[1].name, "setCameraParam");
        EXPECT_EQ(trace[1].arg(0).asInt(), 2);
        EXPECT_EQ(trace[1].arg(1).asInt(), 1);
        EXPECT_EQ(trace[1].arg(2).asFloat(),
                  static_cast<float>(static_cast<double>(c.width) / c.height))
            << trace[1];
    }
    restartTrace();
    appResize(800, 600);
    EXPECT_EQ(calls()[1].arg(2).asFloat(), 1.3333334f);
}

TEST_F(PortEngine, InitBuildsTheSceneThenTheCrowd) {
    ASSERT_TRUE(appInit());
    std::vector<std::string> expected = {"init"};
    for (int i = 0; i < 4; ++i)
        expected.push_back("setOption");
    for (int i = 0; i < 8; ++i)
        expected.push_back("setResourcePath");
    for (int i = 0; i < 5; ++i)
        expected.push_back("addResource");
    expected.insert(expected.end(),
                    {"loadResourcesFromDisk", "addNodes", "addNodes", "setNodeTransform"});
    for (int light = 0; light < 2; ++light) {
        expected.insert(expected.end(), {"addLightNode", "setNodeTransform"});
        for (int i = 0; i < 6; ++i)
            expected.push_back("setLightParam");
    }
    expected.insert(expected.end(), {"addResource", "addResource", "loadResourcesFromDisk"});
    for (int i = 0; i < crowdSize; ++i) {
        expected.insert(expected.end(), {"addNodes", "setupModelAnimStage", "setNodeTransform"});
    }
    const auto trace = calls();
    EXPECT_EQ(trace::names(trace), expected);
    ASSERT_EQ(trace.size(), expected.size());

    EXPECT_EQ(trace[0].line, "init(\"pipeline.xml\") = 1");
    EXPECT_EQ(trace[13].line, "addResource(3, \"font.material.xml\", 0) = 1");
    EXPECT_EQ(fontMaterial, 1);
    EXPECT_EQ(logoMaterial, 2);
    EXPECT_EQ(lightMaterial, 3);
    // The sky box is scaled through the node that its addNodes returned.
    EXPECT_EQ(trace[21].arg(0).asInt(), trace[20].result->asInt());
    EXPECT_EQ(trace[21].arg(7).asFloat(), 500.0f);
    EXPECT_EQ(trace[22].line, "addLightNode(1, \"Light1\", 3, \"LIGHTING\", \"SHADOWMAP\") = 5");
    EXPECT_EQ(trace[23].line, "setNodeTransform(5, 0, 25, -25, -120, 0, 0, 1, 1, 1) = 1");
    EXPECT_EQ(trace[27].line, "setLightParam(5, 2, 0.980000019) = 1");

    ASSERT_EQ(crowd.size(), 100u);
    const trace::Call &firstMember = trace[43];
    EXPECT_EQ(trace[42].line,
              "setupModelAnimStage(" + std::to_string(int(crowd[0].node)) + ", 0, 7, \"\", 0) = 1");
    EXPECT_EQ(firstMember.arg(0).asInt(), static_cast<int64_t>(crowd[0].node));
    EXPECT_EQ(firstMember.arg(1).asFloat(), static_cast<float>(1.255174585608595));
    EXPECT_EQ(firstMember.arg(2).asFloat(), 0.02f);
    EXPECT_EQ(firstMember.arg(3).asFloat(), static_cast<float>(19.960574559857797));
    EXPECT_EQ(firstMember.arg(5).asFloat(), 0.0f);  // unrotated until the first step
    for (const CrowdMember &m : crowd) {
        EXPECT_EQ(m.animTime, 0);
        EXPECT_EQ(m.headingX, 0);
    }
}

TEST_F(PortEngine, FailedInitMakesNoOtherCall) {
    SetEnvironmentVariableA("KORVANE_FAIL_INIT", "1");
    EXPECT_FALSE(appInit());
    const auto trace = calls();
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].line, "init(\"pipeline.xml\") = 0");
    // The crowd is a global that another test may have filled, so this holds only if it is emptied
    // before or during the failed start.
    EXPECT_TRUE(crowd.empty());
}

TEST_F(PortEngine, FrameStepsTheCrowdUnlessFrozen) {
    ASSERT_TRUE(appInit());
    struct Case {
        double rate;
        int frozen, text;
        const char *shown;  // nullptr: no text
    };
    const Case cases[] = {
        {30, 1, 1, "FPS: 30"},
        {1000.0 / 7, 0, 0, nullptr},
        {1000.0 / 7, 0, 1, "FPS: 142.8571429"},
        {62.5, 1, 0, nullptr},
    };
    for (const Case &c : cases) {
        restartTrace();
        appRunFrame(c.rate, c.frozen, c.text);
        EXPECT_EQ(frameRate, c.rate);
        const auto trace = calls();
        const size_t memberCalls = c.frozen ? 0 : 2 * crowd.size();
        ASSERT_EQ(trace.size(), memberCalls + (c.shown ? 4 : 3)) << c.rate;
        for (size_t i = 0; i < memberCalls; i += 2) {
            EXPECT_EQ(trace[i].name, "setNodeTransform");
            EXPECT_EQ(trace[i + 1].name, "setModelAnimParams");
            EXPECT_EQ(trace[i].arg(0).asInt(), trace[i + 1].arg(0).asInt());
            EXPECT_EQ(trace[i + 1].arg(3).asFloat(), 1.0f);
        }
        size_t at = memberCalls;
        EXPECT_EQ(trace[at++].line, "setNodeTransform(2, 0, 2, 0, 0, 0, 0, 1, 1, 1) = 1");
        if (c.shown) {
            EXPECT_EQ(trace[at].name, "showText");
            EXPECT_EQ(trace[at].arg(0).asString(), c.shown);
            EXPECT_EQ(trace[at].line.substr(trace[at].line.find("\", ")),
                      "\", 0, 0.949999988, 0.0299999993, 0, 1)");
            ++at;
        }
        EXPECT_EQ(trace[at++].line,
                  "showOverlay(0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.200000003, 1, 1, 0.75, "
                  "0.200000003, 0, 1, 7, 2)");
        EXPECT_EQ(trace[at++].line, "render()");
    }
}

TEST_F(PortEngine, Win32RoutinesReachTheBoundFunctions) {
    const double frequency = win32::QueryPerformanceFrequency();
    EXPECT_GT(frequency, 0);
    const double first = win32::QueryPerformanceCounter();
    Sleep(2);
    const double second = win32::QueryPerformanceCounter();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    LARGE_INTEGER direct;
    QueryPerformanceCounter(&direct);
    EXPECT_GE(static_cast<double>(direct.QuadPart), second);

    const int shown = win32::ShowCursor(1);
    EXPECT_EQ(win32::ShowCursor(0), shown - 1);
    EXPECT_EQ(win32::GetAsyncKeyState(0x57), 0);  // nobody holds W here
}

}  // namespace
}  // namespace port
