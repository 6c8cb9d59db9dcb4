// The call routines: one per engine function the demo uses, named after it.
// Numbers are port numbers (double) converted by the typed call; each string
// is passed as the address of a zero-terminated copy that lives for the call.
#pragma once

#include <array>
#include <string_view>

namespace binding::engine {

// Korvane.dll
double init(std::string_view pipelineFile);
void release();
void resize(double x, double y, double width, double height);
void render();
double setOption(double optionId, double value);
void showOverlay(const std::array<double, 16> &corners, double layer, double materialRes);
double addResource(double resType, std::string_view resName, double flags);
void setResourcePath(double resType, std::string_view path);
double addNodes(double parentNode, double sceneRes);
double setNodeTransform(double node, double tx, double ty, double tz, double rx, double ry,
                        double rz, double sx, double sy, double sz);
double setupModelAnimStage(double node, double stage, double animRes, std::string_view stageString,
                           double stageFlag);
double setModelAnimParams(double node, double stage, double time, double weight);
double addLightNode(double parentNode, std::string_view nodeName, double materialRes,
                    std::string_view lightingName, std::string_view shadowMapName);
double setLightParam(double node, double paramId, double value);
double setCameraParam(double node, double paramId, double value);

// KorvaneUtils.dll
double loadResourcesFromDisk(std::string_view contentDir);
double initOpenGL(double deviceContext);
void releaseOpenGL();
void swapBuffers();
void showText(std::string_view text, double x, double y, double size, double layer,
              double fontMaterial);

}  // namespace binding::engine
