// The C functions of KorvaneUtils.dll; the work is done in the files they call.
#include "KorvaneUtils.h"

#include <windows.h>

#include <cstdlib>

#include "gl_context.h"
#include "resource_loader.h"
#include "text_layout.h"
#include "image_format.h"

namespace {

const char *KV_CALL engineResourceName(KvResource res) {
    return static_cast<const char *>(getResourceData(res, KvResourceData_Name));
}

}  // namespace

extern "C" {

KVU_API bool KV_CALL initOpenGL(int hDC) { return kvu::createGlContext(hDC); }

KVU_API void KV_CALL releaseOpenGL(void) { kvu::destroyGlContext(); }

KVU_API void KV_CALL swapBuffers(void) { kvu::presentFrame(); }

KVU_API void KV_CALL showText(const char *text, float x, float y, float size, uint32_t layer,
                              KvResource fontMaterial) {
    if (!text || fontMaterial == 0)
        return;
    for (const kvu::OverlayQuad &q :
         kvu::layoutTextLine(text, x, y, size, kvu::outputAspect())) {
        showOverlay(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10], q[11], q[12],
                    q[13], q[14], q[15], layer, fontMaterial);
    }
}

KVU_API bool KV_CALL loadResourcesFromDisk(const char *contentDir) {
    if (!contentDir)
        return false;
    kvu::EngineResourceApi api{&queryUnloadedResource, &getResourceType, &getResourcePath,
                               &engineResourceName, &loadResource};
    kvu::LoadSummary summary = kvu::loadUnloadedResources(api, contentDir);
    return summary.loaded == summary.tried;
}

KVU_API void KV_CALL freeMem(void *ptr) { std::free(ptr); }

KVU_API bool KV_CALL createTGAImage(const unsigned char *pixels, uint32_t width, uint32_t height,
                                    uint32_t bpp, char **outData, uint32_t *outSize) {
    if (outData)
        *outData = nullptr;
    if (outSize)
        *outSize = 0;
    size_t size = kv::formats::tgaEncodedSize(width, height, bpp);
    if (!pixels || !outData || !outSize || size == 0)
        return false;
    auto *buffer = static_cast<unsigned char *>(std::malloc(size));
    if (!buffer)
        return false;
    kv::formats::encodeTga(pixels, width, height, bpp, kv::formats::TgaRows::BottomFirst, buffer);
    *outData = reinterpret_cast<char *>(buffer);
    *outSize = static_cast<uint32_t>(size);
    return true;
}

}  // extern "C"
