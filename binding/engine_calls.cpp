/*
 * Gives each engine function a plain C++ signature over the typed call. A wrapper gathers its
 * arguments as doubles in the order of the bound list and passes them with its routine number;
 * texts go through StringCopy, which supplies an address. Type conversion and the checks of count
 * and kind happen in the typed call, so a wrapper and its line in the binding have to change
 * together. loadEngineBinding must have run first.
 */
#include "engine_calls.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_binding.h"
#include "typed_call.h"

namespace binding::engine {

namespace {

// A zero-terminated byte copy of a text, alive for one engine call. When the
// heap has no room the address is 0 and nothing is written.
class StringCopy {
public:
    // A string_view need not end in a zero byte, so its own data can't be passed on. A text of 3
    // bytes gets a block of 4, with the zero at index 3.
    explicit StringCopy(std::string_view text)
        : block_(static_cast<char *>(std::malloc(text.size() + 1))) {
        if (block_ == nullptr)
            return;
        std::memcpy(block_, text.data(), text.size());
        block_[text.size()] = '\0';
    }
    ~StringCopy() { std::free(block_); }
    // A copied object would hold the same block, and both destructors would free it.
    StringCopy(const StringCopy &) = delete;
    StringCopy &operator=(const StringCopy &) = delete;

    // The UInt32 argument: the block's address as a port number.
    double address() const { return static_cast<double>(reinterpret_cast<uintptr_t>(block_)); }

private:
    char *block_;
};

}  // namespace

double init(std::string_view pipelineFile) {
    // A named local lives until the call has returned and its result is taken. The address is dead
    // after that, so it suits only callees that do not keep it.
    const StringCopy file(pipelineFile);
    return callFunction(routines::init, {file.address()});
}

// Bound with NoResult, hence callProcedure; callFunction on such a routine ends the program with a
// fatal error.
void release() {
    callProcedure(routines::release, {});
}

void resize(double x, double y, double width, double height) {
    callProcedure(routines::resize, {x, y, width, height});
}

void render() {
    callProcedure(routines::render, {});
}

// The id is truncated toward zero, so 3.9 passes 3, while the value is rounded to the nearest
// float.
double setOption(double optionId, double value) {
    return callFunction(routines::setOption, {optionId, value});
}

void showOverlay(const std::array<double, 16> &corners, double layer, double materialRes) {
    // The size must equal the 18 types bound for showOverlay, since the typed call compares the
    // two counts. The corners fill 0 to 15 as floats; the last two become whole numbers.
    double arguments[18];
    std::memcpy(arguments, corners.data(), sizeof(double) * 16);
    arguments[16] = layer;
    arguments[17] = materialRes;
    callProcedure(routines::showOverlay, std::span<const double>(arguments));
}

double addResource(double resType, std::string_view resName, double flags) {
    const StringCopy name(resName);
    return callFunction(routines::addResource, {resType, name.address(), flags});
}

void setResourcePath(double resType, std::string_view path) {
    const StringCopy copy(path);
    callProcedure(routines::setResourcePath, {resType, copy.address()});
}

// The result is a UInt32. A double holds every 32-bit integer exactly, so the number can be passed
// back to other calls unchanged.
double addNodes(double parentNode, double sceneRes) {
    return callFunction(routines::addNodes, {parentNode, sceneRes});
}

double setNodeTransform(double node, double tx, double ty, double tz, double rx, double ry,
                        double rz, double sx, double sy, double sz) {
    return callFunction(routines::setNodeTransform, {node, tx, ty, tz, rx, ry, rz, sx, sy, sz});
}

double setupModelAnimStage(double node, double stage, double animRes, std::string_view stageString,
                           double stageFlag) {
    const StringCopy copy(stageString);
    return callFunction(routines::setupModelAnimStage,
                        {node, stage, animRes, copy.address(), stageFlag});
}

double setModelAnimParams(double node, double stage, double time, double weight) {
    return callFunction(routines::setModelAnimParams, {node, stage, time, weight});
}

double addLightNode(double parentNode, std::string_view nodeName, double materialRes,
                    std::string_view lightingName, std::string_view shadowMapName) {
    // All copies before the call, in argument order; all released after it.
    const StringCopy name(nodeName);
    // Each text needs its own object, because all three addresses must be valid at the same time.
    const StringCopy lighting(lightingName);
    const StringCopy shadowMap(shadowMapName);
    return callFunction(routines::addLightNode, {parentNode, name.address(), materialRes,
                                                 lighting.address(), shadowMap.address()});
}

double setLightParam(double node, double paramId, double value) {
    return callFunction(routines::setLightParam, {node, paramId, value});
}

double setCameraParam(double node, double paramId, double value) {
    return callFunction(routines::setCameraParam, {node, paramId, value});
}

double loadResourcesFromDisk(std::string_view contentDir) {
    const StringCopy dir(contentDir);
    return callFunction(routines::loadResourcesFromDisk, {dir.address()});
}

double initOpenGL(double deviceContext) {
    return callFunction(routines::initOpenGL, {deviceContext});
}

void releaseOpenGL() {
    callProcedure(routines::releaseOpenGL, {});
}

void swapBuffers() {
    callProcedure(routines::swapBuffers, {});
}

void showText(std::string_view text, double x, double y, double size, double layer,
              double fontMaterial) {
    const StringCopy copy(text);
    callProcedure(routines::showText, {copy.address(), x, y, size, layer, fontMaterial});
}

}  // namespace binding::engine
