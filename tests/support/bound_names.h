// The names QuillonPort binds, in binding order: the 50 functions of
// Korvane.dll, then the 7 of KorvaneUtils.dll. Written out here, apart from
// the binding's own table, so tests compare the libraries and the binding with
// an independent list.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace bound_names {

inline constexpr std::array<std::string_view, 57> inBindingOrder = {"getVersionString",
                                                                    "init",
                                                                    "release",
                                                                    "resize",
                                                                    "render",
                                                                    "clear",
                                                                    "setActiveCamera",
                                                                    "getOption",
                                                                    "setOption",
                                                                    "showOverlay",
                                                                    "getResourceType",
                                                                    "addResource",
                                                                    "removeResource",
                                                                    "loadResource",
                                                                    "getResourceData",
                                                                    "updateResourceData",
                                                                    "queryUnloadedResource",
                                                                    "getResourcePath",
                                                                    "setResourcePath",
                                                                    "releaseUnusedResources",
                                                                    "getNodeType",
                                                                    "getNodeName",
                                                                    "getNodeChild",
                                                                    "addNodes",
                                                                    "removeNode",
                                                                    "setNodeActivation",
                                                                    "getNodeTransform",
                                                                    "setNodeTransform",
                                                                    "getNodeTransformMatrices",
                                                                    "setNodeTransformMatrix",
                                                                    "addGroupNode",
                                                                    "getGroupParam",
                                                                    "setGroupParam",
                                                                    "addModelNode",
                                                                    "setupModelAnimStage",
                                                                    "setModelAnimParams",
                                                                    "setModelMorpher",
                                                                    "addMeshNode",
                                                                    "getMeshParam",
                                                                    "setMeshParam",
                                                                    "getMeshData",
                                                                    "setMeshUniform",
                                                                    "addJointNode",
                                                                    "addLightNode",
                                                                    "getLightParam",
                                                                    "setLightParam",
                                                                    "addCameraNode",
                                                                    "getCameraParam",
                                                                    "setCameraParam",
                                                                    "overwriteCameraPlanes",
                                                                    "loadResourcesFromDisk",
                                                                    "initOpenGL",
                                                                    "releaseOpenGL",
                                                                    "swapBuffers",
                                                                    "showText",
                                                                    "freeMem",
                                                                    "createTGAImage"};

inline constexpr std::span<const std::string_view> engine{inBindingOrder.data(), 50};
inline constexpr std::span<const std::string_view> utils{inBindingOrder.data() + 50, 7};

}  // namespace bound_names
