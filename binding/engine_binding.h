// The engine binding: Korvane.dll and KorvaneUtils.dll opened by file name at
// start-up and their 50 + 7 functions bound with the C convention.
#pragma once

#include <cstdint>

#include "type_code.h"

namespace binding {

// Module handles of the two libraries (0 when the open failed); written once.
extern uint32_t engineLibrary;
extern uint32_t utilsLibrary;

// Opens Korvane.dll, binds its 50 functions, opens KorvaneUtils.dll, binds its
// 7. A library that can't be opened is reported on the console and, after a
// key press, ends the program with status 1.
void loadEngineBinding();

// One routine number per bound function, in binding order; -1 when the
// library does not export the name. Written by loadEngineBinding only.
namespace routines {
// Korvane.dll
extern RoutineNumber getVersionString, init, release, resize, render, clear, setActiveCamera,
    getOption, setOption, showOverlay, getResourceType, addResource, removeResource, loadResource,
    getResourceData, updateResourceData, queryUnloadedResource, getResourcePath, setResourcePath,
    releaseUnusedResources, getNodeType, getNodeName, getNodeChild, addNodes, removeNode,
    setNodeActivation, getNodeTransform, setNodeTransform, getNodeTransformMatrices,
    setNodeTransformMatrix, addGroupNode, getGroupParam, setGroupParam, addModelNode,
    setupModelAnimStage, setModelAnimParams, setModelMorpher, addMeshNode, getMeshParam,
    setMeshParam, getMeshData, setMeshUniform, addJointNode, addLightNode, getLightParam,
    setLightParam, addCameraNode, getCameraParam, setCameraParam, overwriteCameraPlanes;
// KorvaneUtils.dll
extern RoutineNumber loadResourcesFromDisk, initOpenGL, releaseOpenGL, swapBuffers, showText,
    freeMem, createTGAImage;
}  // namespace routines

}  // namespace binding
