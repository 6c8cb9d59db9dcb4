#include <windows.h>

#include <Korvane.h>
#include <KorvaneUtils.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "trace_reader.h"

namespace {

// Binary mode keeps the line ends as the library wrote them. A file that doesn't exist reads as an
// empty string.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Comparing bits instead of values tells -0 from 0, which compare equal as floats.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Every test writes to fresh trace files and leaves the engine released. A
// trace file is never reused under the same name: the library keeps it open,
// and Windows deletes an open file only once it is closed.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        release();
        freshTrace();
    }
    void TearDown() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        release();
        SetEnvironmentVariableA("KORVANE_TRACE", nullptr);
        SetEnvironmentVariableA("KORVANE_FAIL_INIT", nullptr);
        SetEnvironmentVariableA("KORVANE_FAIL_OPENGL", nullptr);
        // Still open in the library: deleted when the process ends.
        for (const std::string &p : made_)
            DeleteFileA(p.c_str());
    }
    // Points the trace at a new file.
    void freshTrace() {
        path_ = newPath();
        SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    }
    std::string newPath() {
        static int counter = 0;
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        std::string path = std::string(dir) + "kvtrace-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(++counter) + ".txt";
        DeleteFileA(path.c_str());
        made_.push_back(path);
        return path;
    }
    std::string text() const { return readAll(path_); }
    std::vector<trace::Call> calls() const { return trace::readFile(path_); }

    std::string path_;
    std::vector<std::string> made_;
};

// A case may make several calls; its expected text then holds several lines, without the final
// line end.
struct LineCase {
    const char *what;
    std::function<void()> call;
    const char *line;
};

TEST_F(Recording, WritesOneLinePerCallInTheTraceFormat) {
    const LineCase cases[] = {
        {"string argument and bool result", [] { init("pipeline.xml"); },
         "init(\"pipeline.xml\") = 1"},
        {"floats print short when exact", [] { setNodeTransform(2, 0, 2, 0, 0, 0, 0, 1, 1, 1); },
         "setNodeTransform(2, 0, 2, 0, 0, 0, 0, 1, 1, 1) = 1"},
        {"floats print with nine digits", [] { showText("FPS: 30", 0, 0.95f, 0.03f, 0, 1); },
         "showText(\"FPS: 30\", 0, 0.949999988, 0.0299999993, 0, 1)"},
        {"no arguments, no result", [] { swapBuffers(); }, "swapBuffers()"},
        {"signed integers", [] { resize(-1, 0, 800, -2147483647 - 1); },
         "resize(-1, 0, 800, -2147483648)"},
        {"unsigned handles", [] { setActiveCamera(0xffffffffu); },
         "setActiveCamera(4294967295) = 1"},
        {"escapes", [] { setResourcePath(3, "a\"b\\c\n\x7f\xff~ "); },
         "setResourcePath(3, \"a\\\"b\\\\c\\x0A\\x7F\\xFF~ \")"},
        {"null string", [] { setResourcePath(-1, nullptr); }, "setResourcePath(-1, null)"},
        {"empty string", [] { setResourcePath(0, ""); }, "setResourcePath(0, \"\")"},
        {"booleans",
         [] {
             getNodeChild(1, "x", 2, true);
             setNodeActivation(5, false);
         },
         "getNodeChild(1, \"x\", 2, 1) = 0\nsetNodeActivation(5, 0) = 1"},
        {"output pointers",
         [] {
             float t;
             getNodeTransform(2, &t, nullptr, &t, nullptr, nullptr, nullptr, nullptr, nullptr, &t);
         },
         "getNodeTransform(2, ptr, null, ptr, null, null, null, null, null, ptr) = 1"},
        {"float result", [] { getOption(7); }, "getOption(7) = 0"},
        {"string result", [] { getVersionString(); }, "getVersionString() = \"Korvane recording\""},
        {"empty string result", [] { getNodeName(1); }, "getNodeName(1) = \"\""},
        {"pointer result", [] { getResourceData(1, 0); }, "getResourceData(1, 0) = null"},
        {"special floats",
         [] {
             setOption(1, std::numeric_limits<float>::infinity());
             setOption(2, -std::numeric_limits<float>::infinity());
             setOption(3, -0.0f);
             setOption(4, FLT_MAX);
         },
         "setOption(1, inf) = 1\nsetOption(2, -inf) = 1\nsetOption(3, -0) = 1\n"
         "setOption(4, 3.40282347e+38) = 1"},
        {"sixteen floats and two words",
         [] { showOverlay(0.75f, 0, 0, 1, 0.75f, 0.2f, 0, 0, 1, 0.2f, 1, 0, 1, 0, 1, 1, 7, 3); },
         "showOverlay(0.75, 0, 0, 1, 0.75, 0.200000003, 0, 0, 1, 0.200000003, 1, 0, 1, 0, 1, 1, 7, "
         "3)"},
    };
    for (const LineCase &c : cases) {
        freshTrace();
        c.call();
        EXPECT_EQ(text(), std::string(c.line) + "\n") << c.what;
    }
}

// A resource is known by its type and name together, so repeating both returns the old handle.
// Nodes count separately from 3, and every kind of node draws on the same counter.
TEST_F(Recording, CountsHandlesAsASimpleEngine) {
    EXPECT_EQ(addResource(3, "font.material.xml", 0), 1u);
    EXPECT_EQ(addResource(3, "logo.material.xml", 0), 2u);
    EXPECT_EQ(addResource(3, "font.material.xml", 0), 1u) << "same name and type";
    EXPECT_EQ(addResource(0, "font.material.xml", 0), 3u) << "same name, other type";
    // A null name yields 0 and uses up no handle: the next new resource, after clear, gets 4.
    EXPECT_EQ(addResource(0, nullptr, 0), 0u);

    EXPECT_EQ(addNodes(1, 3), 3u);
    EXPECT_EQ(addLightNode(1, "light1", 2, "LIGHTING", "SHADOWMAP"), 4u);
    EXPECT_EQ(addGroupNode(1, "g"), 5u);
    EXPECT_EQ(addModelNode(1, "m", 1), 6u);
    EXPECT_EQ(addMeshNode(6, "mesh", 1, 0, 3, 0, 3), 7u);
    EXPECT_EQ(addJointNode(6, "j", 0), 8u);
    EXPECT_EQ(addCameraNode(1, "cam"), 9u);

    clear();
    EXPECT_EQ(addResource(3, "font.material.xml", 0), 4u) << "clear forgets names, keeps counting";
    release();
    EXPECT_EQ(addResource(3, "font.material.xml", 0), 1u) << "release starts over";
    EXPECT_EQ(addNodes(1, 1), 3u);

    auto added = trace::named(calls(), "addNodes");
    // Both addNodes calls are found, so releasing the engine in between didn't empty the trace
    // file.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].result->asInt(), 3);
}

TEST_F(Recording, SwitchesMakeStartUpFail) {
    EXPECT_TRUE(init("pipeline.xml"));
    EXPECT_TRUE(initOpenGL(42));
    SetEnvironmentVariableA("KORVANE_FAIL_INIT", "1");
    EXPECT_FALSE(init("pipeline.xml"));
    EXPECT_TRUE(initOpenGL(42));
    SetEnvironmentVariableA("KORVANE_FAIL_OPENGL", "1");
    EXPECT_FALSE(initOpenGL(42));
    SetEnvironmentVariableA("KORVANE_FAIL_INIT", "0");
    EXPECT_TRUE(init("pipeline.xml"));
    EXPECT_EQ(text(), "init(\"pipeline.xml\") = 1\ninitOpenGL(42) = 1\ninit(\"pipeline.xml\") = 0\n"
                      "initOpenGL(42) = 1\ninitOpenGL(42) = 0\ninit(\"pipeline.xml\") = 1\n");
}

TEST_F(Recording, FollowsTheTraceVariableAtEveryCall) {
    // Only a name at this point; its file appears once the variable points to it.
    std::string other = newPath();
    render();
    SetEnvironmentVariableA("KORVANE_TRACE", other.c_str());
    swapBuffers();  // the utility library writes to the same file
    render();
    SetEnvironmentVariableA("KORVANE_TRACE", "");
    render();
    swapBuffers();
    // Going back to the first file must append to it: the render() written before the switch is
    // still there at the end.
    SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    release();
    EXPECT_EQ(text(), "render()\nrelease()\n");
    EXPECT_EQ(readAll(other), "swapBuffers()\nrender()\n");
}

TEST_F(Recording, WithoutTheVariableWritesInTheCurrentFolder) {
    char oldDir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, oldDir);
    // A folder of its own keeps the default trace file away from whatever folder the tests are run
    // in.
    std::string dir = newPath() + ".dir";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    SetCurrentDirectoryA(dir.c_str());
    // Unset is not the same as empty: without the variable the library falls back to its default
    // file, while an empty value writes nothing.
    SetEnvironmentVariableA("KORVANE_TRACE", nullptr);
    render();
    SetEnvironmentVariableA("KORVANE_TRACE", path_.c_str());
    release();  // closes korvane-trace.txt
    // Must come before the folder is removed, because Windows doesn't remove a folder that is a
    // process's current one.
    SetCurrentDirectoryA(oldDir);
    std::string file = dir + "\\korvane-trace.txt";
    EXPECT_EQ(readAll(file), "render()\n");
    EXPECT_EQ(text(), "release()\n");
    DeleteFileA(file.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST_F(Recording, FloatsReadBackExactly) {
    const float values[] = {0.95f,       0.03f,   1.0f / 3.0f,  -123.456f,
                            FLT_MIN,     FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN * 3,
                            16777217.0f, 1e-7f,   -0.0f,        2048.0f};
    for (float v : values)
        setLightParam(4, 1, v);
    auto lines = trace::named(calls(), "setLightParam");
    ASSERT_EQ(lines.size(), std::size(values));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(bitsOf(lines[i].arg(2).asFloat()), bitsOf(values[i])) << lines[i];
}

TEST_F(Recording, ReaderParsesEveryKindOfValue) {
    setupModelAnimStage(3, 0, 2, "Bip01 \"x\"\\\x01", false);
    setResourcePath(1, nullptr);
    getNodeTransformMatrices(1, nullptr, nullptr);
    auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(trace::names(c), (std::vector<std::string>{"setupModelAnimStage", "setResourcePath",
                                                         "getNodeTransformMatrices"}));
    EXPECT_EQ(c[0].arg(3).asString(), "Bip01 \"x\"\\\x01");
    EXPECT_FALSE(c[0].arg(4).asBool());
    EXPECT_TRUE(c[0].result->asBool());
    EXPECT_EQ(c[0].arg(0).asInt(), 3);
    EXPECT_TRUE(c[1].arg(1).isNull());
    EXPECT_FALSE(c[2].result->isNull());
    EXPECT_THROW(c[0].arg(3).asInt(), std::runtime_error);
    EXPECT_THROW(c[0].arg(0).asString(), std::runtime_error);
    EXPECT_THROW(c[0].arg(5), std::out_of_range);
}

TEST(TraceReader, RefusesMalformedLines) {
    const char *bad[] = {
        "",
        "(1)",
        "render",
        "render(",
        "init(\"pipeline.xml) = 1",
        "init(\"a\\q\") = 1",
        "init(\"a\\x4\")",
        "resize(1,2)",
        "resize(1, )",
        "resize(1, 2) =",
        "resize(1, 2) = 1 2",
        "resize(abc)",
        "render() extra",
    };
    for (const char *line : bad)
        EXPECT_FALSE(trace::parseLine(line).has_value()) << line;
    EXPECT_TRUE(trace::parseLine("render()\r").has_value());
    EXPECT_THROW(trace::parse("render()\nrender(\n"), std::runtime_error);
    EXPECT_TRUE(trace::readFile("no such trace file").empty());
}

TEST_F(Recording, TgaImageEncodesHeaderAndPixels) {
    // Two pixels of four bytes each, all different, so a swapped or shifted byte would show.
    const unsigned char pixels[2 * 1 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    char *data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(createTGAImage(pixels, 2, 1, 32, &data, &size));
    // The header takes 18 bytes and the pixels 2 * 1 * 4 = 8. The low bytes of width and height
    // are at 12 and 14, and the bits per pixel at 16.
    ASSERT_EQ(size, 18u + 8u);
    EXPECT_EQ(data[2], 2);
    EXPECT_EQ(data[12], 2);
    EXPECT_EQ(data[14], 1);
    EXPECT_EQ(data[16], 32);
    EXPECT_EQ(std::memcmp(data + 18, pixels, 8), 0);
    // The image buffer belongs to the caller and goes back through freeMem, which also accepts
    // null.
    freeMem(data);
    freeMem(nullptr);
    EXPECT_FALSE(createTGAImage(pixels, 2, 1, 16, &data, &size));
    EXPECT_FALSE(createTGAImage(nullptr, 2, 1, 32, &data, &size));
    // The header has 16 bits for each side, so 0x10000 is the first width that doesn't fit.
    EXPECT_FALSE(createTGAImage(pixels, 0x10000, 1, 32, &data, &size));
    // Both sides fit the header here, but 65535 * 65535 * 4 is about 17.2e9 bytes, more than a
    // 32-bit size can hold. The refusal must come before any pixel is read, since the array has
    // only 8 bytes.
    EXPECT_FALSE(createTGAImage(pixels, 0xffff, 0xffff, 32, &data, &size)) << "too large";
}

}  // namespace
