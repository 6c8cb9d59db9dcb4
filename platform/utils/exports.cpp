// The C functions of KorvaneUtils.dll; the work is done in the files they call.
#include "KorvaneUtils.h"

#include <windows.h>

#include <cstdlib>

#include "export_guard.h"
#include "gl_context.h"
#include "resource_loader.h"
#include "text_layout.h"
#include "image_format.h"

namespace {

// Adapts getResourceData to the one-argument shape of EngineResourceApi's getResourceName; KV_CALL
// has to stay so that the pointer types match.
const char *KV_CALL engineResourceName(KvResource res) {
    return static_cast<const char *>(getResourceData(res, KvResourceData_Name));
}

void drawTextLine(const char *text, float x, float y, float size, uint32_t layer,
                  KvResource fontMaterial) {
    // layoutTextLine takes a string_view, which can't be built from a null pointer, so null has to
    // be turned away first.
    if (!text || fontMaterial == 0)
        return;
    // The aspect is asked for again on each call, so a resized window counts from the next line
    // drawn; a size or position the layout refuses gives no quads and draws nothing.
    for (const kvu::OverlayQuad &q : kvu::layoutTextLine(text, x, y, size, kvu::outputAspect())) {
        showOverlay(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11], q[12],
                    q[13], q[14], q[15], layer, fontMaterial);
    }
}

bool loadFromDisk(const char *contentDir) {
    if (!contentDir)
        return false;
    kvu::EngineResourceApi api{&queryUnloadedResource, &getResourceType, &getResourcePath,
                               &engineResourceName, &loadResource};
    kvu::LoadSummary summary = kvu::loadUnloadedResources(api, contentDir);
    // With nothing pending this is 0 == 0 and so true; 3 tried and 2 loaded gives false, though
    // one failure doesn't keep the others from being tried.
    return summary.loaded == summary.tried;
}

bool encodeTgaImage(const unsigned char *pixels, uint32_t width, uint32_t height, uint32_t bpp,
                    char **outData, uint32_t *outSize) {
    // Cleared ahead of the argument check, each under its own null test, so even a call that fails
    // for one null pointer resets the other output.
    if (outData)
        *outData = nullptr;
    if (outSize)
        *outSize = 0;
    size_t size = kv::formats::tgaEncodedSize(width, height, bpp);
    if (!pixels || !outData || !outSize || size == 0)
        return false;
    // Ownership passes to the caller, who gives the buffer back through freeMem; malloc here has
    // to match std::free there.
    auto *buffer = static_cast<unsigned char *>(std::malloc(size));
    if (!buffer)
        return false;
    kv::formats::encodeTga(pixels, width, height, bpp, kv::formats::TgaRows::BottomFirst, buffer);
    *outData = reinterpret_cast<char *>(buffer);
    *outSize = static_cast<uint32_t>(size);
    return true;
}

}  // namespace

extern "C" {

KVU_API bool KV_CALL initOpenGL(int hDC) {
    KV_EXPORT_BODY(false, kvu::createGlContext(hDC))
}

KVU_API void KV_CALL releaseOpenGL(void) {
    KV_EXPORT_BODY(void(), kvu::destroyGlContext())
}

KVU_API void KV_CALL swapBuffers(void) {
    KV_EXPORT_BODY(void(), kvu::presentFrame())
}

KVU_API void KV_CALL showText(const char *text, float x, float y, float size, uint32_t layer,
                              KvResource fontMaterial) {
    KV_EXPORT_BODY(void(), drawTextLine(text, x, y, size, layer, fontMaterial))
}

KVU_API bool KV_CALL loadResourcesFromDisk(const char *contentDir) {
    KV_EXPORT_BODY(false, loadFromDisk(contentDir))
}

KVU_API void KV_CALL freeMem(void *ptr) {
    // Freeing null does nothing, so the output of a failed createTGAImage can be passed in.
    KV_EXPORT_BODY(void(), std::free(ptr))
}

// The outputs are null and 0 before anything that can fail.
KVU_API bool KV_CALL createTGAImage(const unsigned char *pixels, uint32_t width, uint32_t height,
                                    uint32_t bpp, char **outData, uint32_t *outSize) {
    KV_EXPORT_BODY(false, encodeTgaImage(pixels, width, height, bpp, outData, outSize))
}

}  // extern "C"
