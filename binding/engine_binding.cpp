/*
 * Loads the two DLLs at start-up and turns their exports into routine numbers that the call
 * wrappers pass to the typed call. loadEngineBinding opens a library, ends the program if that
 * fails, and otherwise hands the module to the matching bind function, which stores what
 * bindFunction returns. The numbers are positions in the shared routineTable, so they depend on
 * the binding order and on which names were found. Until loadEngineBinding has run, every number
 * is NotBound and no routine can be called.
 */
#include "engine_binding.h"

#include "console.h"
#include "library_binding.h"

namespace binding {

// The same handles are recorded in openedLibraries, and endProgram frees them from there. Freeing
// them through these variables as well would release each module twice.
uint32_t engineLibrary = 0;
uint32_t utilsLibrary = 0;

namespace routines {
// NotBound is -1, which the typed call compares as the unsigned 0xFFFFFFFF. That is past the end
// of any table, so a call made before binding, or of a name the DLL lacks, stops with a fatal
// error instead of jumping to a stray address.
RoutineNumber getVersionString = NotBound, init = NotBound, release = NotBound, resize = NotBound,
              render = NotBound, clear = NotBound, setActiveCamera = NotBound, getOption = NotBound,
              setOption = NotBound, showOverlay = NotBound, getResourceType = NotBound,
              addResource = NotBound, removeResource = NotBound, loadResource = NotBound,
              getResourceData = NotBound, updateResourceData = NotBound,
              queryUnloadedResource = NotBound, getResourcePath = NotBound,
              setResourcePath = NotBound, releaseUnusedResources = NotBound, getNodeType = NotBound,
              getNodeName = NotBound, getNodeChild = NotBound, addNodes = NotBound,
              removeNode = NotBound, setNodeActivation = NotBound, getNodeTransform = NotBound,
              setNodeTransform = NotBound, getNodeTransformMatrices = NotBound,
              setNodeTransformMatrix = NotBound, addGroupNode = NotBound, getGroupParam = NotBound,
              setGroupParam = NotBound, addModelNode = NotBound, setupModelAnimStage = NotBound,
              setModelAnimParams = NotBound, setModelMorpher = NotBound, addMeshNode = NotBound,
              getMeshParam = NotBound, setMeshParam = NotBound, getMeshData = NotBound,
              setMeshUniform = NotBound, addJointNode = NotBound, addLightNode = NotBound,
              getLightParam = NotBound, setLightParam = NotBound, addCameraNode = NotBound,
              getCameraParam = NotBound, setCameraParam = NotBound,
              overwriteCameraPlanes = NotBound;
// These share routineTable with the engine's numbers and continue after them; they do not start
// again at 0.
RoutineNumber loadResourcesFromDisk = NotBound, initOpenGL = NotBound, releaseOpenGL = NotBound,
              swapBuffers = NotBound, showText = NotBound, freeMem = NotBound,
              createTGAImage = NotBound;
}  // namespace routines

namespace {

// Does not return, so loadEngineBinding needs no else branch: past its check the handle is known
// to be non-zero.
[[noreturn]] void missingLibrary(const char *message) {
    // Writing comes before waiting because the first text creates the console. Without a console
    // CONIN$ can't be opened, and the wait would end at once.
    writeConsole(message);
    writeConsole("Press any key to exit.");
    waitForKeyPress();  // input that can't be read ends the wait at once
    // Also frees what was opened before the failure: when the second DLL is missing, the first is
    // already in openedLibraries.
    endProgram(1);
}

// Strings and output pointers are addresses, bound as UInt32; every name is
// exported with the C convention, hence the "+".
void bindEngine(uint32_t lib) {
    using enum TypeCode;
    using namespace routines;
    // If the table is empty before this and every name is found, this gets 0, init 1, and the last
    // engine function 49. A missing name appends nothing, so the routines after it move down by
    // one. Use the variables, never literal numbers.
    getVersionString = bindFunction(lib, "+getVersionString", {}, UInt32);
    // An Int8 result is read from the low byte of EAX alone. If the callee leaves 0x12345601
    // there, the caller gets 1; bound as Int32 it would get 305419777.
    init = bindFunction(lib, "+init", {UInt32}, Int8);
    release = bindFunction(lib, "+release", {}, NoResult);
    // The list must agree with the C declaration in count, order and type. Under the C convention
    // the caller removes exactly the words it pushed, so the stack check stays at zero even when
    // the list is wrong.
    resize = bindFunction(lib, "+resize", {Int32, Int32, Int32, Int32}, NoResult);
    render = bindFunction(lib, "+render", {}, NoResult);
    clear = bindFunction(lib, "+clear", {}, NoResult);
    setActiveCamera = bindFunction(lib, "+setActiveCamera", {UInt32}, Int8);
    // A Float32 result also makes the generic call pop the x87 stack. With an integer type the
    // number would be taken from EAX and the float left on that stack.
    getOption = bindFunction(lib, "+getOption", {Int32}, Float32);
    // The type decides how a number is converted: 0.5 passes 0x3F000000 as Float32 but would be
    // truncated to 0 as Int32.
    setOption = bindFunction(lib, "+setOption", {Int32, Float32}, Int8);
    // Sixteen floats and two whole numbers make 18 words, the longest list here. It stays below
    // the typed call's LocalWords of 32, so no call needs a heap block for its words.
    showOverlay = bindFunction(lib, "+showOverlay",
                               {Float32, Float32, Float32, Float32, Float32, Float32, Float32,
                                Float32, Float32, Float32, Float32, Float32, Float32, Float32,
                                Float32, Float32, UInt32, UInt32},
                               NoResult);
    // Signedness matters for results: EAX 0xFFFFFFFF reads as -1 with Int32 and as 4294967295 with
    // UInt32.
    getResourceType = bindFunction(lib, "+getResourceType", {UInt32}, Int32);
    addResource = bindFunction(lib, "+addResource", {Int32, UInt32, UInt32}, UInt32);
    removeResource = bindFunction(lib, "+removeResource", {UInt32}, Int8);
    loadResource = bindFunction(lib, "+loadResource", {UInt32, UInt32, UInt32}, Int8);
    getResourceData = bindFunction(lib, "+getResourceData", {UInt32, Int32}, UInt32);
    updateResourceData =
        bindFunction(lib, "+updateResourceData", {UInt32, Int32, UInt32, UInt32}, Int8);
    queryUnloadedResource = bindFunction(lib, "+queryUnloadedResource", {}, UInt32);
    getResourcePath = bindFunction(lib, "+getResourcePath", {Int32}, UInt32);
    setResourcePath = bindFunction(lib, "+setResourcePath", {Int32, UInt32}, NoResult);
    releaseUnusedResources = bindFunction(lib, "+releaseUnusedResources", {}, NoResult);
    getNodeType = bindFunction(lib, "+getNodeType", {UInt32}, Int32);
    getNodeName = bindFunction(lib, "+getNodeName", {UInt32}, UInt32);
    // The Int8 argument still takes a whole 32-bit word, so it does not shift what follows or
    // shrink the frame.
    getNodeChild = bindFunction(lib, "+getNodeChild", {UInt32, UInt32, UInt32, Int8}, UInt32);
    addNodes = bindFunction(lib, "+addNodes", {UInt32, UInt32}, UInt32);
    removeNode = bindFunction(lib, "+removeNode", {UInt32}, Int8);
    setNodeActivation = bindFunction(lib, "+setNodeActivation", {UInt32, Int8}, Int8);
    // Ten slots like setNodeTransform, but UInt32 throughout: an address sent as Float32 would
    // arrive as the bits of a float, not as the address.
    getNodeTransform = bindFunction(
        lib, "+getNodeTransform",
        {UInt32, UInt32, UInt32, UInt32, UInt32, UInt32, UInt32, UInt32, UInt32, UInt32}, Int8);
    setNodeTransform = bindFunction(
        lib, "+setNodeTransform",
        {UInt32, Float32, Float32, Float32, Float32, Float32, Float32, Float32, Float32, Float32},
        Int8);
    getNodeTransformMatrices =
        bindFunction(lib, "+getNodeTransformMatrices", {UInt32, UInt32, UInt32}, Int8);
    setNodeTransformMatrix = bindFunction(lib, "+setNodeTransformMatrix", {UInt32, UInt32}, Int8);
    addGroupNode = bindFunction(lib, "+addGroupNode", {UInt32, UInt32}, UInt32);
    getGroupParam = bindFunction(lib, "+getGroupParam", {UInt32, Int32}, Float32);
    setGroupParam = bindFunction(lib, "+setGroupParam", {UInt32, Int32, Float32}, Int8);
    addModelNode = bindFunction(lib, "+addModelNode", {UInt32, UInt32, UInt32}, UInt32);
    setupModelAnimStage =
        bindFunction(lib, "+setupModelAnimStage", {UInt32, UInt32, UInt32, UInt32, Int8}, Int8);
    setModelAnimParams =
        bindFunction(lib, "+setModelAnimParams", {UInt32, UInt32, Float32, Float32}, Int8);
    setModelMorpher = bindFunction(lib, "+setModelMorpher", {UInt32, UInt32, Float32}, Int8);
    addMeshNode = bindFunction(lib, "+addMeshNode",
                               {UInt32, UInt32, UInt32, UInt32, UInt32, UInt32, UInt32}, UInt32);
    getMeshParam = bindFunction(lib, "+getMeshParam", {UInt32, Int32}, Float32);
    setMeshParam = bindFunction(lib, "+setMeshParam", {UInt32, Int32, Float32}, Int8);
    getMeshData = bindFunction(lib, "+getMeshData", {UInt32, UInt32, UInt32, UInt32, UInt32}, Int8);
    setMeshUniform = bindFunction(lib, "+setMeshUniform",
                                  {UInt32, UInt32, Float32, Float32, Float32, Float32}, Int8);
    addJointNode = bindFunction(lib, "+addJointNode", {UInt32, UInt32, UInt32}, UInt32);
    addLightNode =
        bindFunction(lib, "+addLightNode", {UInt32, UInt32, UInt32, UInt32, UInt32}, UInt32);
    getLightParam = bindFunction(lib, "+getLightParam", {UInt32, Int32}, Float32);
    setLightParam = bindFunction(lib, "+setLightParam", {UInt32, Int32, Float32}, Int8);
    addCameraNode = bindFunction(lib, "+addCameraNode", {UInt32, UInt32}, UInt32);
    getCameraParam = bindFunction(lib, "+getCameraParam", {UInt32, Int32}, Float32);
    setCameraParam = bindFunction(lib, "+setCameraParam", {UInt32, Int32, Float32}, Int8);
    overwriteCameraPlanes =
        bindFunction(lib, "+overwriteCameraPlanes",
                     {UInt32, Float32, Float32, Float32, Float32, Float32, Float32}, Int8);
}

// Runs after bindEngine, so its entries follow the engine's in the table.
void bindUtils(uint32_t lib) {
    using enum TypeCode;
    using namespace routines;
    loadResourcesFromDisk = bindFunction(lib, "+loadResourcesFromDisk", {UInt32}, Int8);
    // As arguments, Int32 and UInt32 give the same word, so a handle with its top bit set gets
    // through: 2147483648 passes 0x80000000.
    initOpenGL = bindFunction(lib, "+initOpenGL", {Int32}, Int8);
    releaseOpenGL = bindFunction(lib, "+releaseOpenGL", {}, NoResult);
    swapBuffers = bindFunction(lib, "+swapBuffers", {}, NoResult);
    showText = bindFunction(lib, "+showText", {UInt32, Float32, Float32, Float32, UInt32, UInt32},
                            NoResult);
    freeMem = bindFunction(lib, "+freeMem", {UInt32}, NoResult);
    createTGAImage = bindFunction(lib, "+createTGAImage",
                                  {UInt32, UInt32, UInt32, UInt32, UInt32, UInt32}, Int8);
}

}  // namespace

// No routine number is tested here: a missing name only matters when its
// routine is called, and then the typed call reports it.
void loadEngineBinding() {
    // Meant to run once. A second run would append every entry again and give all routines new
    // numbers.
    engineLibrary = openLibrary("Korvane.dll");
    if (engineLibrary == 0)
        missingLibrary("Couldn't open the Korvane DLL\n");
    bindEngine(engineLibrary);
    // Opened second, and therefore also freed second by endProgram.
    utilsLibrary = openLibrary("KorvaneUtils.dll");
    if (utilsLibrary == 0)
        missingLibrary("Couldn't open the KorvaneUtils DLL\n");
    bindUtils(utilsLibrary);
}

}  // namespace binding
