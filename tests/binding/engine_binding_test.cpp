// The engine binding against the capturing Korvane.dll and KorvaneUtils.dll
// beside the test program: the 57 names in order, and what each call routine
// hands the library.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Korvane.h"
#include "KorvaneUtils.h"
#include "binding_test_support.h"
#include "bound_names.h"
#include "capture_library.h"
#include "counting_heap.h"
#include "engine_binding.h"
#include "engine_calls.h"
#include "library_binding.h"

using namespace binding;
using binding_test::exported;
using binding_test::floatBits;

namespace {

// The control exports of one capture library, looked up by name. The log pointer aims into the
// library's own memory, so it shows new calls at once and holds only while the library stays
// loaded.
struct CaptureLibrary {
    CaptureLog *log;
    void (*clear)();
    void (*setResult)(uint32_t);
    // The library must already be open and export all three names: captureLog is called right
    // here, and no lookup is checked for null.
    explicit CaptureLibrary(uint32_t library)
        : log(exported<CaptureLog *(*)()>(library, "captureLog")()),
          clear(exported<void (*)()>(library, "captureClear")),
          setResult(exported<void (*)(uint32_t)>(library, "captureSetResult")) {}
};

// Binds the two capture libraries once for the process, then gives each test empty logs and a
// result word of 1. CallRoutine derives from this fixture and shares its static indices.
class EngineBinding : public testing::Test {
protected:
    // Other tests of the same process may have bound functions before.
    static inline size_t firstRoutine = 0;
    // Where this binding's entries start in the shared tables; the tests add their own index to
    // these.
    static inline size_t firstLibrary = 0;
    static void SetUpTestSuite() {
        // CallRoutine inherits this function, so it can run again for that suite. Returning early
        // keeps the indices noted the first time and avoids a second binding.
        if (engineLibrary != 0)
            return;
        // Both sizes are taken before loading, because the binding appends its entries behind
        // those already there.
        firstRoutine = routineTable.size();
        firstLibrary = openedLibraries.size();
        loadEngineBinding();
    }
    // The log and result word live in the libraries and outlast a test, so a result such as 0x100
    // set by one test would otherwise reach the next.
    void SetUp() override {
        engine.clear();
        utils.clear();
        engine.setResult(1);
        utils.setResult(1);
    }
    // Built anew for each test object, which is after SetUpTestSuite has run and the library
    // handles are set.
    CaptureLibrary engine{engineLibrary};
    CaptureLibrary utils{utilsLibrary};

    // The one call since SetUp, in whichever library took it.
    const CapturedCall &onlyCall() {
        // Adding both counts also catches a call that reached the wrong library or both. Since
        // SetUp resets the counts, the one call sits in slot 0. The reference points into the
        // ring, so a later call after a clear overwrites it.
        EXPECT_EQ(engine.log->count + utils.log->count, 1u);
        return engine.log->count ? engine.log->calls[0] : utils.log->calls[0];
    }
};

// Checks the table by position: the engine library first, then the utilities, and all 57 routines
// in one unbroken run.
TEST_F(EngineBinding, BindsAll57InTableOrderWithTheCConvention) {
    ASSERT_EQ(openedLibraries.size(), firstLibrary + 2);
    EXPECT_EQ(openedLibraries[firstLibrary], engineLibrary);
    EXPECT_EQ(openedLibraries[firstLibrary + 1], utilsLibrary);
    // An assertion rather than an expectation, because the loop below indexes 57 entries.
    ASSERT_EQ(routineTable.size(), firstRoutine + 57);
    for (size_t i = 0; i < 57; ++i) {
        // The table keeps each name with a leading plus, as in "+init", while bound_names lists it
        // bare.
        std::string bound = "+";
        bound += bound_names::inBindingOrder[i];
        EXPECT_EQ(routineTable[firstRoutine + i].name, bound);
        EXPECT_TRUE(routineTable[firstRoutine + i].cConvention);
    }
    // The numbers the call routines use, listed by hand in binding order. They are checked apart
    // from the names, since a number assigned to the wrong variable would leave the table itself
    // correct.
    const RoutineNumber numbers[] = {routines::getVersionString,
                                     routines::init,
                                     routines::release,
                                     routines::resize,
                                     routines::render,
                                     routines::clear,
                                     routines::setActiveCamera,
                                     routines::getOption,
                                     routines::setOption,
                                     routines::showOverlay,
                                     routines::getResourceType,
                                     routines::addResource,
                                     routines::removeResource,
                                     routines::loadResource,
                                     routines::getResourceData,
                                     routines::updateResourceData,
                                     routines::queryUnloadedResource,
                                     routines::getResourcePath,
                                     routines::setResourcePath,
                                     routines::releaseUnusedResources,
                                     routines::getNodeType,
                                     routines::getNodeName,
                                     routines::getNodeChild,
                                     routines::addNodes,
                                     routines::removeNode,
                                     routines::setNodeActivation,
                                     routines::getNodeTransform,
                                     routines::setNodeTransform,
                                     routines::getNodeTransformMatrices,
                                     routines::setNodeTransformMatrix,
                                     routines::addGroupNode,
                                     routines::getGroupParam,
                                     routines::setGroupParam,
                                     routines::addModelNode,
                                     routines::setupModelAnimStage,
                                     routines::setModelAnimParams,
                                     routines::setModelMorpher,
                                     routines::addMeshNode,
                                     routines::getMeshParam,
                                     routines::setMeshParam,
                                     routines::getMeshData,
                                     routines::setMeshUniform,
                                     routines::addJointNode,
                                     routines::addLightNode,
                                     routines::getLightParam,
                                     routines::setLightParam,
                                     routines::addCameraNode,
                                     routines::getCameraParam,
                                     routines::setCameraParam,
                                     routines::overwriteCameraPlanes,
                                     routines::loadResourcesFromDisk,
                                     routines::initOpenGL,
                                     routines::releaseOpenGL,
                                     routines::swapBuffers,
                                     routines::showText,
                                     routines::freeMem,
                                     routines::createTGAImage};
    // Numbers count from the start of the whole table: if 3 routines were bound earlier, init at
    // index 1 must have number 4.
    for (RoutineNumber i = 0; i < 57; ++i)
        EXPECT_EQ(numbers[i], static_cast<RoutineNumber>(firstRoutine) + i)
            << bound_names::inBindingOrder[i];
}

// The libraries' C interface, as the compiler reads it: each parameter and
// result type of every bound function becomes the type code it must be bound
// with, so a row of the binding that disagrees with the header fails here.
template <class T> constexpr TypeCode codeOf() {
    // Pointers are tested first, so a const char * and a float * both become 32-bit addresses. The
    // types are matched exactly, and the last branch depends on T, so it stops the build only when
    // a declaration really uses a type without a code.
    if constexpr (std::is_pointer_v<T>)
        return TypeCode::UInt32;  // an address
    else if constexpr (std::is_same_v<T, bool>)
        return TypeCode::Int8;
    else if constexpr (std::is_same_v<T, float>)
        return TypeCode::Float32;
    else if constexpr (std::is_same_v<T, int>)
        return TypeCode::Int32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return TypeCode::UInt32;  // handles and sizes
    else
        static_assert(sizeof(T) == 0, "a C type the binding has no code for");
}

// A void result needs its own branch because codeOf has no code for void. The return type is a
// plain number so that it can hold NoResult as well as a type code.
template <class T> constexpr uint32_t resultCodeOf() {
    if constexpr (std::is_void_v<T>)
        return NoResult;
    else
        return static_cast<uint32_t>(codeOf<T>());
}

// What the C header says about one function. The name is a view of the literal made by the row
// macro, which lasts for the whole program.
struct HeaderRow {
    std::string_view name;
    std::vector<TypeCode> arguments;
    uint32_t result;
};

// Only the type of the function pointer matters: the compiler deduces the result and argument
// types from it, and the function is never called. A declaration void f(int, bool) gives the
// arguments Int32 and Int8 with NoResult.
template <class Result, class... Arguments>
HeaderRow headerRow(std::string_view name, Result (*)(Arguments...)) {
    return {name, {codeOf<Arguments>()...}, resultCodeOf<Result>()};
}

// In binding order, from the declarations of Korvane.h and KorvaneUtils.h.
#define QUILLON_HEADER_ROW(name) headerRow(#name, &::name)
// The order must follow bound_names::inBindingOrder; the test below compares names row by row, so
// a misplaced line is reported as such.
std::vector<HeaderRow> headerRows() {
    return {
        QUILLON_HEADER_ROW(getVersionString),
        QUILLON_HEADER_ROW(init),
        QUILLON_HEADER_ROW(release),
        QUILLON_HEADER_ROW(resize),
        QUILLON_HEADER_ROW(render),
        QUILLON_HEADER_ROW(clear),
        QUILLON_HEADER_ROW(setActiveCamera),
        QUILLON_HEADER_ROW(getOption),
        QUILLON_HEADER_ROW(setOption),
        QUILLON_HEADER_ROW(showOverlay),
        QUILLON_HEADER_ROW(getResourceType),
        QUILLON_HEADER_ROW(addResource),
        QUILLON_HEADER_ROW(removeResource),
        QUILLON_HEADER_ROW(loadResource),
        QUILLON_HEADER_ROW(getResourceData),
        QUILLON_HEADER_ROW(updateResourceData),
        QUILLON_HEADER_ROW(queryUnloadedResource),
        QUILLON_HEADER_ROW(getResourcePath),
        QUILLON_HEADER_ROW(setResourcePath),
        QUILLON_HEADER_ROW(releaseUnusedResources),
        QUILLON_HEADER_ROW(getNodeType),
        QUILLON_HEADER_ROW(getNodeName),
        QUILLON_HEADER_ROW(getNodeChild),
        QUILLON_HEADER_ROW(addNodes),
        QUILLON_HEADER_ROW(removeNode),
        QUILLON_HEADER_ROW(setNodeActivation),
        QUILLON_HEADER_ROW(getNodeTransform),
        QUILLON_HEADER_ROW(setNodeTransform),
        QUILLON_HEADER_ROW(getNodeTransformMatrices),
        QUILLON_HEADER_ROW(setNodeTransformMatrix),
        QUILLON_HEADER_ROW(addGroupNode),
        QUILLON_HEADER_ROW(getGroupParam),
        QUILLON_HEADER_ROW(setGroupParam),
        QUILLON_HEADER_ROW(addModelNode),
        QUILLON_HEADER_ROW(setupModelAnimStage),
        QUILLON_HEADER_ROW(setModelAnimParams),
        QUILLON_HEADER_ROW(setModelMorpher),
        QUILLON_HEADER_ROW(addMeshNode),
        QUILLON_HEADER_ROW(getMeshParam),
        QUILLON_HEADER_ROW(setMeshParam),
        QUILLON_HEADER_ROW(getMeshData),
        QUILLON_HEADER_ROW(setMeshUniform),
        QUILLON_HEADER_ROW(addJointNode),
        QUILLON_HEADER_ROW(addLightNode),
        QUILLON_HEADER_ROW(getLightParam),
        QUILLON_HEADER_ROW(setLightParam),
        QUILLON_HEADER_ROW(addCameraNode),
        QUILLON_HEADER_ROW(getCameraParam),
        QUILLON_HEADER_ROW(setCameraParam),
        QUILLON_HEADER_ROW(overwriteCameraPlanes),
        QUILLON_HEADER_ROW(loadResourcesFromDisk),
        QUILLON_HEADER_ROW(initOpenGL),
        QUILLON_HEADER_ROW(releaseOpenGL),
        QUILLON_HEADER_ROW(swapBuffers),
        QUILLON_HEADER_ROW(showText),
        QUILLON_HEADER_ROW(freeMem),
        QUILLON_HEADER_ROW(createTGAImage),
    };
}
#undef QUILLON_HEADER_ROW

// Turns a signature into text, so that a single comparison covers count, order and types and a
// failure prints both sides in full. Codes 1 and 2 with result 3 give "(0x00000001, 0x00000002) ->
// 0x00000003".
std::string describe(const std::vector<TypeCode> &arguments, uint32_t result) {
    std::string text = "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Needs 13 bytes at most: a comma and space, 0x, eight digits and the zero byte.
        char code[16];
        std::snprintf(code, sizeof code, "%s0x%08lx", i ? ", " : "",
                      static_cast<unsigned long>(arguments[i]));
        text += code;
    }
    // Filled exactly: five characters of arrow text, ten of number and the zero byte make 16. A
    // longer prefix would be cut off.
    char code[16];
    std::snprintf(code, sizeof code, ") -> 0x%08lx", static_cast<unsigned long>(result));
    return text + code;
}

// Sets what the binding declared for each routine against what the compiler read from the C
// headers.
TEST_F(EngineBinding, EveryRowHasTheArgumentAndResultTypesOfItsCDeclaration) {
    const std::vector<HeaderRow> rows = headerRows();
    ASSERT_EQ(rows.size(), 57u);
    // At least, not exactly: other tests in the process may have bound more routines behind these.
    ASSERT_GE(routineTable.size(), firstRoutine + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Stops at the first name out of place, since every type comparison after it would be
        // between different functions.
        ASSERT_EQ(rows[i].name, bound_names::inBindingOrder[i]) << "the header table's order";
        const BoundRoutine &entry = routineTable[firstRoutine + i];
        EXPECT_EQ(describe(entry.argumentTypes, entry.resultType),
                  describe(rows[i].arguments, rows[i].result))
            << entry.name << ": bound as on the left, declared as on the right";
    }
}

// ---- The call routines, each with the values the port gives it. ----

struct RoutineCase {
    // Serves both as the expected export name and as the name of the generated test, so it has to
    // be unique and a plain identifier.
    const char *function;
    // A plain function pointer, so the lambdas in the table cannot capture anything and carry
    // their arguments as constants.
    void (*call)();
    // Only the words listed here are compared; the rest of the 18 captured words are stack
    // contents with no fixed value.
    std::vector<uint32_t> words;        // the argument words; strings are checked apart
    std::vector<const char *> strings;  // in argument order
};

// Floats arrive as raw words, so they are compared bit for bit; the bits of 0.0f are all zero,
// hence the plain 0. These constants must stand above routineCases, because they are initialised
// at run time in the order written.
const uint32_t f0_75 = floatBits(0.75f), f0_2 = floatBits(0.2f), f1 = floatBits(1.0f), f0 = 0;
// Any expected word equal to this is checked as a string, so no numeric argument in the table may
// have this value.
const uint32_t Str = 0xDEADBEEFu;  // stands for a string's address

// The calls pass ordinary numbers and the words show what the library's parameter type makes of
// them: setOption's 8 arrives as the bits of 8.0f, while resize's 800 stays an integer. The
// initOpenGL row uses a handle above the signed 32-bit range, which must arrive as 0x80001234.
const RoutineCase routineCases[] = {
    {"init", [] { engine::init("pipeline.xml"); }, {Str}, {"pipeline.xml"}},
    {"release", [] { engine::release(); }, {}, {}},
    {"resize", [] { engine::resize(0, 0, 800, 600); }, {0, 0, 800, 600}, {}},
    {"render", [] { engine::render(); }, {}, {}},
    {"setOption", [] { engine::setOption(1, 8); }, {1, floatBits(8.0f)}, {}},
    {"showOverlay",
     [] {
         // The sixteen numbers and two trailing arguments make 18 words, the full width that the
         // capture library records.
         engine::showOverlay({0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.2, 1, 1, 0.75, 0.2, 0, 1}, 7, 3);
     },
     {f0_75, f0, f0, f0, f1, f0, f1, f0, f1, f0_2, f1, f1, f0_75, f0_2, f0, f1, 7, 3},
     {}},
    {"addResource",
     [] { engine::addResource(3, "font.material.xml", 0); },
     {3, Str, 0},
     {"font.material.xml"}},
    {"setResourcePath", [] { engine::setResourcePath(6, "textures"); }, {6, Str}, {"textures"}},
    {"addNodes", [] { engine::addNodes(1, 4); }, {1, 4}, {}},
    {"setNodeTransform",
     [] { engine::setNodeTransform(5, 1.5, -2, 0.95, 30, -45, 0, 1, 1, 1); },
     {5, floatBits(1.5f), floatBits(-2.0f), floatBits(0.95f), floatBits(30.0f), floatBits(-45.0f),
      f0, f1, f1, f1},
     {}},
    {"setupModelAnimStage",
     [] { engine::setupModelAnimStage(7, 0, 9, "", 0); },
     {7, 0, 9, Str, 0},
     {""}},
    {"setModelAnimParams",
     [] { engine::setModelAnimParams(7, 0, 123.25, 1); },
     {7, 0, floatBits(123.25f), f1},
     {}},
    {"addLightNode",
     [] { engine::addLightNode(1, "Light1", 6, "LIGHTING", "SHADOWMAP"); },
     {1, Str, 6, Str, Str},
     {"Light1", "LIGHTING", "SHADOWMAP"}},
    {"setLightParam", [] { engine::setLightParam(8, 2, 0.95); }, {8, 2, floatBits(0.95f)}, {}},
    {"setCameraParam",
     [] { engine::setCameraParam(2, 1, 800.0 / 600.0); },
     {2, 1, floatBits(1.3333334f)},
     {}},
    {"loadResourcesFromDisk", [] { engine::loadResourcesFromDisk("content"); }, {Str}, {"content"}},
    {"initOpenGL", [] { engine::initOpenGL(2147483648.0 + 0x1234); }, {0x80001234u}, {}},
    {"releaseOpenGL", [] { engine::releaseOpenGL(); }, {}, {}},
    {"swapBuffers", [] { engine::swapBuffers(); }, {}, {}},
    {"showText",
     [] { engine::showText("FPS: 30", 0, 0.95, 0.03, 0, 2); },
     {Str, f0, floatBits(0.95f), floatBits(0.03f), 0, 2},
     {"FPS: 30"}},
};

// GoogleTest finds this through the type's namespace; without it a failure would print the raw
// bytes of the case.
void PrintTo(const RoutineCase &c, std::ostream *os) {
    *os << c.function;
}

// Takes the logs and onlyCall from the fixture and adds one RoutineCase as the test's parameter.
class CallRoutine : public EngineBinding, public testing::WithParamInterface<RoutineCase> {};

// Makes one call and walks its expected words from left to right, comparing numbers directly and
// strings through the copies the library kept.
TEST_P(CallRoutine, HandsTheLibraryTheseWordsAndStringCopies) {
    const RoutineCase &c = GetParam();
    c.call();
    const CapturedCall &call = onlyCall();
    EXPECT_STREQ(call.name, c.function);
    // Steps through the expected texts and the captured slots together, which works because both
    // are in argument order. For addLightNode, words 1, 3 and 4 meet slots 0, 1 and 2.
    size_t nextString = 0;
    for (size_t i = 0; i < c.words.size(); ++i) {
        if (c.words[i] != Str) {
            EXPECT_EQ(call.words[i], c.words[i]) << c.function << " word " << i;
            continue;
        }
        // Guards the indexing when a row has more string markers than texts.
        ASSERT_LT(nextString, c.strings.size());
        const auto &s = call.strings[nextString];
        const char *expected = c.strings[nextString++];
        EXPECT_EQ(s.argument, i);
        EXPECT_STREQ(s.bytes, expected) << c.function << " word " << i;
        // A heap block of the text's length plus one, not the caller's own text.
        EXPECT_EQ(s.blockSize, std::strlen(expected) + 1) << c.function << " word " << i;
        // The address handed over must differ from that of the table's literal, narrowed to 32
        // bits as the library sees it.
        EXPECT_NE(call.words[i], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(expected)));
    }
    // Catches the opposite slip, a row that lists a text without a marker for it.
    EXPECT_EQ(nextString, c.strings.size());
}

INSTANTIATE_TEST_SUITE_P(Engine, CallRoutine, testing::ValuesIn(routineCases),
                         [](const testing::TestParamInfo<RoutineCase> &info) {
                             // GoogleTest wants names of letters, digits and underscores without
                             // repeats, which the function names satisfy.
                             return std::string(info.param.function);
                         });

// Uses one text three times on purpose. If a copy were released before the next was made, the
// allocator could hand out the same block again; three different addresses show that the copies
// exist side by side.
TEST_F(EngineBinding, AllStringCopiesOfOneCallLiveTogether) {
    engine::addLightNode(1, "same", 6, "same", "same");
    const CapturedCall &call = onlyCall();
    EXPECT_NE(call.words[1], call.words[3]);
    EXPECT_NE(call.words[3], call.words[4]);
    EXPECT_NE(call.words[1], call.words[4]);
}

TEST_F(EngineBinding, TextBytesPassUnchanged) {
    // Covers a control byte, 0xFF, a quote, a backslash and bytes above 0x7F, none of which may be
    // escaped or re-encoded. A hex escape swallows every hex digit after it, so mind the next
    // character when changing this text.
    const std::string text = "a\x01\xff\"\\ b\xe9t\xe9";
    engine::showText(text, 0, 0, 0.03, 0, 1);
    EXPECT_EQ(std::string(onlyCall().strings[0].bytes), text);
}

// One raw result word is read differently by each routine's result type. The result set here holds
// for all following calls into that library until it is set again.
TEST_F(EngineBinding, ResultsComeBackAsTheTypedCallConvertsThem) {
    // 257 is 0x101 and 256 is 0x100; an Int8 result keeps only the low byte, so they come back as
    // 1 and 0.
    engine.setResult(257);
    EXPECT_EQ(engine::init("pipeline.xml"), 1);
    engine.setResult(256);
    EXPECT_EQ(engine::init("pipeline.xml"), 0);
    // With all bits set, an unsigned handle comes back as 4294967295, not as -1, while the Int8
    // result of setNodeTransform is sign-extended to -1.
    engine.setResult(0xFFFFFFFFu);
    EXPECT_EQ(engine::addResource(0, "scene.scene.xml", 0), 4294967295.0);
    EXPECT_EQ(engine::addNodes(1, 2), 4294967295.0);
    EXPECT_EQ(engine::addLightNode(1, "l", 2, "LIGHTING", "SHADOWMAP"), 4294967295.0);
    EXPECT_EQ(engine::setNodeTransform(2, 0, 0, 0, 0, 0, 0, 1, 1, 1), -1);  // Int8 of 0xFF
    // The utilities library has a result word of its own, so it has to be set separately.
    utils.setResult(0x100);
    EXPECT_EQ(engine::initOpenGL(1), 0);
    EXPECT_EQ(engine::loadResourcesFromDisk("content"), 0);
}

// ---- Memory: copies are released, number-only calls take no heap. ----

// Bytes in use in every heap of the process.
size_t heapBytesInUse() {
    // A fixed array on the stack, so that taking the measurement does not itself add to any heap.
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t used = 0;
    for (DWORD h = 0; h < count && h < 64; ++h) {
        // HeapWalk starts at the beginning of a heap only when the entry's data pointer is null,
        // so the entry is cleared anew for each heap.
        PROCESS_HEAP_ENTRY entry{};
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked is left out of the sum.
        if (!HeapLock(heaps[h]))
            continue;
        while (HeapWalk(heaps[h], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                used += entry.cbData;
        HeapUnlock(heaps[h]);
    }
    return used;
}

TEST_F(EngineBinding, MemoryStaysLevelOverAHundredThousandShowTextCalls) {
    // Warm-up calls, so that memory taken once and then kept is already part of the first
    // measurement.
    for (int i = 0; i < 1000; ++i)
        engine::showText("FPS: 29.9700003", 0, 0.95, 0.03, 0, 1);
    const size_t before = heapBytesInUse();
    for (int i = 0; i < 100000; ++i)
        engine::showText("FPS: 29.9700003", 0, 0.95, 0.03, 0, 1);
    const size_t after = heapBytesInUse();
    // 1000 warm-up calls plus 100000 measured ones. The count goes far beyond the 64 kept calls,
    // since only the slot index wraps.
    EXPECT_EQ(utils.log->count, 101000u);
    // A leaked copy of 16 bytes a call would be over 1.6 MB.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
}

TEST_F(EngineBinding, CallsWithoutStringsTakeNoHeap) {
    // Counting lasts as long as this object: its constructor redirects the program's allocation
    // imports and its destructor puts them back.
    HeapCount heap;
    // If no import was redirected, a count of zero would prove nothing, so the test stops here.
    ASSERT_GT(heap.hookedImports(), 0) << "no C-runtime allocation import to count";
    // The count sees a malloc, and a string call's copy.
    std::free(HeapCount::mallocForTest(8));
    engine::showText("FPS: 30", 0, 0.95, 0.03, 0, 1);
    // One from mallocForTest and one from the copy of the showText string. This shows that the
    // counter works before the test relies on it not moving.
    ASSERT_EQ(heap.allocations(), 2) << "the count misses allocations";

    // The baselines are taken after the two deliberate allocations, so the loop has to add nothing
    // at all.
    const long before = heap.allocations();
    const long newBefore = newCalls.load();
    for (int i = 0; i < 1000; ++i) {
        engine::setNodeTransform(3, i, 0, 2, 0, 90, 0, 1, 1, 1);
        engine::setModelAnimParams(3, 0, i * 0.5, 1);
        // The overlay's numbers go in as a braced list; a parameter type that stored them on the
        // heap would show up in the counts.
        engine::showOverlay({0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.2, 1, 1, 0.75, 0.2, 0, 1}, 7, 3);
        engine::render();
        engine::swapBuffers();
    }
    EXPECT_EQ(heap.allocations(), before) << "malloc, calloc, realloc or _strdup";
    // Counted by the program's own operator new, independently of the redirected imports.
    EXPECT_EQ(newCalls.load(), newBefore) << "operator new";
}

}  // namespace
