// Korvane.dll or KorvaneUtils.dll as the binding sees them: the exported names
// of the engine binding, each recording the words it received. Built once per
// variant; a variant may leave out the names the binding must cope without.
#include <windows.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture_library.h"

// C linkage keeps C++ name mangling off the exports, so GetProcAddress finds each one under its
// plain name.
#define EXPORT extern "C" __declspec(dllexport)

#if defined(CAPTURE_ENGINE)
// Used in the event lines, for example "attach Korvane".
#define CAPTURE_LIBRARY_NAME "Korvane"
#elif defined(CAPTURE_UTILS)
#define CAPTURE_LIBRARY_NAME "KorvaneUtils"
#else
#error "define CAPTURE_ENGINE or CAPTURE_UTILS"
#endif

namespace {

// The one log that every capturing export writes and that captureLog hands out by address, so a
// test reads the library's memory directly, without a copy.
CaptureLog captured;
// What every capturing export returns, whatever its real result type. It stays in force until the
// next captureSetResult; captureClear leaves it alone.
uint32_t resultWord = 1;

// Fills one string slot from the word at index argument, read as a 32-bit address. A null address
// leaves the block size and bytes at the zeros capture() put there.
void keepString(CapturedCall &call, int slot, uint32_t argument) {
    auto &s = call.strings[slot];
    s.argument = argument;
    const char *text = reinterpret_cast<const char *>(static_cast<uintptr_t>(call.words[argument]));
    if (text == nullptr)
        return;
    // _msize accepts only the start of a block from the C runtime's heap, so a masked argument has
    // to be such a block. A literal or a pointer into the middle of a text would not do. The text
    // is read during the call because the caller may free it right afterwards.
    s.blockSize = static_cast<uint32_t>(_msize(const_cast<char *>(text)));
    // Text of up to 63 characters is kept together with its zero byte; of anything longer only the
    // first 64 bytes are kept.
    for (size_t i = 0; i < sizeof s.bytes; ++i) {
        s.bytes[i] = text[i];
        if (text[i] == '\0')
            break;
    }
}

// stringMask: bit i set when word i is the address of a string.
uint32_t capture(const char *name, uint32_t stringMask, const uint32_t *words) {
    // The log is a ring: call 64 (counting from 0) goes back to slot 0, while count keeps the
    // running total. After 101000 calls the next slot is 101000 % 64 = 8.
    CapturedCall &call = captured.calls[captured.count++ % CaptureLogSize];
    // A slot may still hold an older call, so it is wiped first; the zeros also end the name and
    // the string bytes.
    std::memset(&call, 0, sizeof call);
    // Has to follow the wipe, since 0 is a real word index: the string of init is word 0.
    for (auto &s : call.strings)
        s.argument = 0xFFFFFFFFu;
    // Keeps at most 31 characters, so the last byte stays zero.
    std::strncpy(call.name, name, sizeof call.name - 1);
    std::memcpy(call.words, words, sizeof call.words);
    int slot = 0;
    // Slots fill in rising word order. The mask 0x1A has bits 1, 3 and 4 set, so words 1, 3 and 4
    // go to slots 0, 1 and 2.
    for (uint32_t i = 0; i < CaptureWords && slot < CaptureStrings; ++i)
        if (stringMask & (1u << i))
            keepString(call, slot++, i);
    return resultWord;
}

// Without the environment variable, or when the file cannot be opened, the event is dropped
// silently. The file is opened for appending and closed at each event, so both libraries can share
// it and the lines keep their order.
void libraryEvent(const char *what) {
    const char *path = std::getenv("QUILLON_LIBRARY_EVENTS");
    if (path == nullptr || *path == '\0')
        return;
    if (FILE *f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", what, CAPTURE_LIBRARY_NAME);
        std::fclose(f);
    }
}

}  // namespace

EXPORT CaptureLog *captureLog() {
    return &captured;
}
// Only the count goes back to 0. The recorded calls stay until overwritten, so look at count
// before trusting a slot.
EXPORT void captureClear() {
    captured.count = 0;
}
EXPORT void captureSetResult(uint32_t word) {
    resultWord = word;
}

// Thread notices pass without an event; the TRUE result lets the load succeed.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        libraryEvent("attach");
    if (reason == DLL_PROCESS_DETACH)
        libraryEvent("detach");
    return TRUE;
}

// Each export reads 18 words whatever its real argument count: the C
// convention leaves the clean-up to the caller, and the words past the real
// ones are only the caller's stack.
#define DEFINE_CAPTURE(name, mask)                                                                 \
    EXPORT uint32_t name(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,          \
                         uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9,          \
                         uint32_t a10, uint32_t a11, uint32_t a12, uint32_t a13, uint32_t a14,     \
                         uint32_t a15, uint32_t a16, uint32_t a17) {                               \
        const uint32_t words[CaptureWords] = {a0, a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,           \
                                              a9, a10, a11, a12, a13, a14, a15, a16, a17};         \
        return capture(#name, mask, words);                                                        \
    }

#define EXPORT_ALWAYS(name, mask) DEFINE_CAPTURE(name, mask)
#ifdef WITHOUT_OPTIONAL
// With WITHOUT_OPTIONAL the row expands to nothing, so the library lacks getVersionString or
// createTGAImage, depending on the variant.
#define EXPORT_OPTIONAL(name, mask)
#else
#define EXPORT_OPTIONAL(name, mask) DEFINE_CAPTURE(name, mask)
#endif
#ifdef WITHOUT_RENDER
#define EXPORT_RENDER(name, mask)
#else
#define EXPORT_RENDER(name, mask) DEFINE_CAPTURE(name, mask)
#endif
// The tag is pasted into a macro name: EXPORT_ENTRY(render, 0, RENDER) becomes
// EXPORT_RENDER(render, 0), which either defines the export or vanishes.
#define EXPORT_ENTRY(name, mask, tag) EXPORT_##tag(name, mask)

// name, string-argument mask, variant tag
#if defined(CAPTURE_ENGINE)
EXPORT_ENTRY(getVersionString, 0, OPTIONAL)
EXPORT_ENTRY(init, 0x1, ALWAYS)
EXPORT_ENTRY(release, 0, ALWAYS)
EXPORT_ENTRY(resize, 0, ALWAYS)
EXPORT_ENTRY(render, 0, RENDER)
EXPORT_ENTRY(clear, 0, ALWAYS)
EXPORT_ENTRY(setActiveCamera, 0, ALWAYS)
EXPORT_ENTRY(getOption, 0, ALWAYS)
EXPORT_ENTRY(setOption, 0, ALWAYS)
EXPORT_ENTRY(showOverlay, 0, ALWAYS)
EXPORT_ENTRY(getResourceType, 0, ALWAYS)
EXPORT_ENTRY(addResource, 0x2, ALWAYS)
EXPORT_ENTRY(removeResource, 0, ALWAYS)
EXPORT_ENTRY(loadResource, 0, ALWAYS)
EXPORT_ENTRY(getResourceData, 0, ALWAYS)
EXPORT_ENTRY(updateResourceData, 0, ALWAYS)
EXPORT_ENTRY(queryUnloadedResource, 0, ALWAYS)
EXPORT_ENTRY(getResourcePath, 0, ALWAYS)
EXPORT_ENTRY(setResourcePath, 0x2, ALWAYS)
EXPORT_ENTRY(releaseUnusedResources, 0, ALWAYS)
EXPORT_ENTRY(getNodeType, 0, ALWAYS)
EXPORT_ENTRY(getNodeName, 0, ALWAYS)
EXPORT_ENTRY(getNodeChild, 0, ALWAYS)
EXPORT_ENTRY(addNodes, 0, ALWAYS)
EXPORT_ENTRY(removeNode, 0, ALWAYS)
EXPORT_ENTRY(setNodeActivation, 0, ALWAYS)
EXPORT_ENTRY(getNodeTransform, 0, ALWAYS)
EXPORT_ENTRY(setNodeTransform, 0, ALWAYS)
EXPORT_ENTRY(getNodeTransformMatrices, 0, ALWAYS)
EXPORT_ENTRY(setNodeTransformMatrix, 0, ALWAYS)
EXPORT_ENTRY(addGroupNode, 0, ALWAYS)
EXPORT_ENTRY(getGroupParam, 0, ALWAYS)
EXPORT_ENTRY(setGroupParam, 0, ALWAYS)
EXPORT_ENTRY(addModelNode, 0, ALWAYS)
EXPORT_ENTRY(setupModelAnimStage, 0x8, ALWAYS)
EXPORT_ENTRY(setModelAnimParams, 0, ALWAYS)
EXPORT_ENTRY(setModelMorpher, 0, ALWAYS)
EXPORT_ENTRY(addMeshNode, 0, ALWAYS)
EXPORT_ENTRY(getMeshParam, 0, ALWAYS)
EXPORT_ENTRY(setMeshParam, 0, ALWAYS)
EXPORT_ENTRY(getMeshData, 0, ALWAYS)
EXPORT_ENTRY(setMeshUniform, 0, ALWAYS)
EXPORT_ENTRY(addJointNode, 0, ALWAYS)
EXPORT_ENTRY(addLightNode, 0x1A, ALWAYS)
EXPORT_ENTRY(getLightParam, 0, ALWAYS)
EXPORT_ENTRY(setLightParam, 0, ALWAYS)
EXPORT_ENTRY(addCameraNode, 0, ALWAYS)
EXPORT_ENTRY(getCameraParam, 0, ALWAYS)
EXPORT_ENTRY(setCameraParam, 0, ALWAYS)
EXPORT_ENTRY(overwriteCameraPlanes, 0, ALWAYS)
#else
EXPORT_ENTRY(loadResourcesFromDisk, 0x1, ALWAYS)
EXPORT_ENTRY(initOpenGL, 0, ALWAYS)
EXPORT_ENTRY(releaseOpenGL, 0, ALWAYS)
EXPORT_ENTRY(swapBuffers, 0, ALWAYS)
EXPORT_ENTRY(showText, 0x1, ALWAYS)
EXPORT_ENTRY(freeMem, 0, ALWAYS)
EXPORT_ENTRY(createTGAImage, 0, OPTIONAL)
#endif
