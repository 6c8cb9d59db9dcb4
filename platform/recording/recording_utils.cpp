// KorvaneUtils.dll as a recording: every call is traced; initOpenGL makes no
// context, swapBuffers presents nothing, and createTGAImage really encodes so
// that callers can inspect what they would write.
#include <KorvaneUtils.h>

#include <cstdlib>
#include <cstring>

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
    // Filled before the checks so that a refused call is traced too.
    line.p(pixels).u(width).u(height).u(bpp).p(outData).p(outSize);
    if (!pixels || !outData || !outSize || (bpp != 24 && bpp != 32) || width == 0 ||
        height == 0 || width > 0xffff || height > 0xffff)
        return line.ret(false);

    const uint32_t headerSize = 18;
    // Worked out in 64 bits because 65535 * 65535 * 4 doesn't fit in 32. The limit below leaves
    // room for the header, so neither the narrowing nor the sum after it can overflow.
    const uint64_t bytes = uint64_t{width} * height * (bpp / 8);
    if (bytes > 0x7fffffff - headerSize) return line.ret(false);
    const uint32_t pixelBytes = static_cast<uint32_t>(bytes);
    char *data = static_cast<char *>(std::malloc(headerSize + pixelBytes));
    if (!data) return line.ret(false);

    unsigned char header[headerSize] = {};
    header[2] = 2;  // uncompressed true colour
    // Low byte first: a width of 300 is stored as 44 and 1. Edges above 0xffff were refused
    // because they would not fit these two bytes.
    header[12] = width & 0xff;
    header[13] = width >> 8;
    header[14] = height & 0xff;
    header[15] = height >> 8;
    header[16] = static_cast<unsigned char>(bpp);
    header[17] = 0x20 | (bpp == 32 ? 8 : 0);  // top row first; alpha bits
    std::memcpy(data, header, headerSize);
    // The header declares the top row first, so the rows are copied in the caller's order without
    // turning them over.
    std::memcpy(data + headerSize, pixels, pixelBytes);
    *outData = data;
    *outSize = headerSize + pixelBytes;
    return line.ret(true);
}

}  // extern "C"
