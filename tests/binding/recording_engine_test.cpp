// The engine binding against the recording Korvane.dll and KorvaneUtils.dll,
// built from the public headers: every name binds, and each call routine's
// values reach the library as its C declaration reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_binding.h"
#include "engine_calls.h"
#include "library_binding.h"
#include "trace_reader.h"

using namespace binding;

namespace {

// A fresh trace file per call: the library keeps a file open once written.
std::string freshTrace() {
    // The counter outlives the call, so together with the process id each call in a run gets its
    // own name: the first ends in -1.txt, the next in -2.txt.
    static int counter = 0;
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "binding-trace-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(++counter) + ".txt";
    // A file left behind by an earlier process with the same id must not add its lines to this
    // trace. If there is none, the call just fails, which does no harm.
    DeleteFileA(path.c_str());
    SetEnvironmentVariableA("KORVANE_TRACE", path.c_str());
    return path;
}

// Results are held as double whatever the routine returns, so one table can hold them all.
struct Step {
    std::function<double()> call;
    const char *line;  // as the trace writes it
    double result;     // what the routine returns (0 for a procedure)
};

TEST(RecordingEngine, EveryNameBindsAndEachRoutineReachesTheLibraryAsDeclared) {
    loadEngineBinding();
    ASSERT_EQ(routineTable.size(), 57u);
    for (const BoundRoutine &entry : routineTable)
        EXPECT_NE(entry.entryAddress, nullptr);

    namespace e = engine;
    // Turns a void call into one that returns 0.0, to fit Step::call. The inner lambda copies f
    // because it outlives the parameter.
    auto none = [](auto f) {
        return [f] {
            f();
            return 0.0;
        };
    };
    // The order matters: the expected handles run on from step to step, 1 and 2 from addResource,
    // 3 from addNodes, 4 from addLightNode. Some arguments are picked to show the conversion:
    // 2147483648 + 0x1234 has the top bit set and reads as -2147478988 in a signed int, and 1e39
    // is past the float range and arrives as inf.
    const Step steps[] = {
        {none([] { e::resize(0, 0, 800, 600); }), "resize(0, 0, 800, 600)", 0},
        {[] { return e::initOpenGL(2147483648.0 + 0x1234); }, "initOpenGL(-2147478988) = 1", 1},
        {[] { return e::init("pipeline.xml"); }, "init(\"pipeline.xml\") = 1", 1},
        {[] { return e::setOption(2, 0); }, "setOption(2, 0) = 1", 1},
        {[] { return e::setOption(6, 2048); }, "setOption(6, 2048) = 1", 1},
        {none([] { e::setResourcePath(3, "materials"); }), "setResourcePath(3, \"materials\")", 0},
        {[] { return e::addResource(0, "scene.scene.xml", 0); },
         "addResource(0, \"scene.scene.xml\", 0) = 1", 1},
        {[] { return e::addResource(3, "light.material.xml", 0); },
         "addResource(3, \"light.material.xml\", 0) = 2", 2},
        {[] { return e::loadResourcesFromDisk("content"); },
         "loadResourcesFromDisk(\"content\") = 1", 1},
        {[] { return e::addNodes(1, 1); }, "addNodes(1, 1) = 3", 3},
        {[] { return e::setNodeTransform(3, 0, -0.5, 0, -90.5, 45, 0, 0.95, 1, 1e39); },
         "setNodeTransform(3, 0, -0.5, 0, -90.5, 45, 0, 0.949999988, 1, inf) = 1", 1},
        {[] { return e::addLightNode(1, "Light1", 2, "LIGHTING", "SHADOWMAP"); },
         "addLightNode(1, \"Light1\", 2, \"LIGHTING\", \"SHADOWMAP\") = 4", 4},
        {[] { return e::setLightParam(4, 1, 90); }, "setLightParam(4, 1, 90) = 1", 1},
        {[] { return e::setupModelAnimStage(3, 0, 2, "", 0); },
         "setupModelAnimStage(3, 0, 2, \"\", 0) = 1", 1},
        {[] { return e::setModelAnimParams(3, 0, 1234.5678, 1); },
         "setModelAnimParams(3, 0, 1234.56775, 1) = 1", 1},
        {[] { return e::setCameraParam(2, 1, 800.0 / 600.0); },
         "setCameraParam(2, 1, 1.33333337) = 1", 1},
        {none([] { e::showText("FPS: 29.97", 0, 0.95, 0.03, 0, 1); }),
         "showText(\"FPS: 29.97\", 0, 0.949999988, 0.0299999993, 0, 1)", 0},
        {none([] {
             // The sixteen list values are expected as separate arguments ahead of 7 and 2, so the
             // trace line has eighteen.
             e::showOverlay({0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.2, 1, 1, 0.75, 0.2, 0, 1}, 7, 2);
         }),
         "showOverlay(0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.200000003, 1, 1, 0.75, 0.200000003, 0, 1, 7, "
         "2)",
         0},
        {none([] { e::render(); }), "render()", 0},
        {none([] { e::swapBuffers(); }), "swapBuffers()", 0},
        {none([] { e::releaseOpenGL(); }), "releaseOpenGL()", 0},
        {none([] { e::release(); }), "release()", 0},
    };
    for (const Step &step : steps) {
        // Must come before the call, so that the file read back holds this step's line alone.
        const std::string path = freshTrace();
        EXPECT_EQ(step.call(), step.result) << step.line;
        const auto calls = trace::readFile(path);
        // Fatal, since calls[0] is read next. Both a call that never arrived and one that arrived
        // twice fail here.
        ASSERT_EQ(calls.size(), 1u) << step.line;
        EXPECT_EQ(calls[0].line, step.line);
    }
    // Takes the last step's path out of the environment, so later code in this process does not
    // inherit it.
    SetEnvironmentVariableA("KORVANE_TRACE", "");
}

}  // namespace
