// KorvaneUtils.dll as a recording: every call is traced; initOpenGL makes no
// context, swapBuffers presents nothing, and createTGAImage really encodes so
// that callers can inspect what they would write.
#include <KorvaneUtils.h>

#include <cstdlib>

#include "image_format.h"
#include "trace_writer.h"

using recording::switchOn;
using recording::TraceLine;

extern "C" {

bool KV_CALL initOpenGL(int hDC) {
    // KORVANE_FAIL_OPENGL set to anything but empty or 0 makes the call report failure, so a test
    // can drive a program's error path.
    return TraceLine("initOpenGL").i(hDC).ret(!switchOn("KORVANE_FAIL_OPENGL"));
}

void KV_CALL releaseOpenGL(void) {
    TraceLine("releaseOpenGL").done();
}

void KV_CALL swapBuffers(void) {
    TraceLine("swapBuffers").done();
}

void KV_CALL showText(const char *text, float x, float y, float size, uint32_t layer,
                      KvResource fontMaterial) {
    TraceLine("showText").s(text).f(x).f(y).f(size).u(layer).u(fontMaterial).done();
}

bool KV_CALL loadResourcesFromDisk(const char *contentDir) {
    return TraceLine("loadResourcesFromDisk").s(contentDir).ret(true);
}

void KV_CALL freeMem(void *ptr) {
    TraceLine("freeMem").p(ptr).done();
    // Matches the malloc in createTGAImage; free does nothing for null.
    std::free(ptr);
}

bool KV_CALL createTGAImage(const unsigned char *pixels, uint32_t width, uint32_t height,
                            uint32_t bpp, char **outData, uint32_t *outSize) {
    TraceLine line("createTGAImage");
    line.p(pixels).u(width).u(height).u(bpp).p(outData).p(outSize);
    const size_t size = kv::formats::tgaEncodedSize(width, height, bpp);
    if (!pixels || !outData || !outSize || size == 0)
        return line.ret(false);
    char *data = static_cast<char *>(std::malloc(size));
    if (!data)
        return line.ret(false);
    // Rows as given, top first, so a test finds its pixels right after the header.
    kv::formats::encodeTga(pixels, width, height, bpp, kv::formats::TgaRows::TopFirst,
                           reinterpret_cast<unsigned char *>(data));
    *outData = data;
    *outSize = static_cast<uint32_t>(size);
    return line.ret(true);
}

}  // extern "C"
