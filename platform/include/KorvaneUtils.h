/*
 * KorvaneUtils.h: the C interface of KorvaneUtils.dll, the engine's utilities:
 * the OpenGL context, the buffer swap, text and loading resources from disk.
 * Calling rules as in Korvane.h.
 */
#ifndef KORVANE_UTILS_H
#define KORVANE_UTILS_H

#include <stdbool.h>
#include <stdint.h>

#include "Korvane.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KORVANE_UTILS_BUILD)
#define KVU_API __declspec(dllexport)
#else
#define KVU_API __declspec(dllimport)
#endif

/* Creates an OpenGL 2.0 context on the window's device context (an HDC passed
 * as a 32-bit word) with a double-buffered RGBA pixel format with depth and
 * stencil, and makes it current. False, with nothing left behind, when it can't:
 * a DC that is not a window's, or a context below OpenGL 2.0. A window keeps
 * its pixel format once set, so a later call on the same window reuses it.
 * A call while a context exists releases that context first. */
KVU_API bool KV_CALL initOpenGL(int hDC);
/* Releases the context of initOpenGL; harmless when there is none, and twice. */
KVU_API void KV_CALL releaseOpenGL(void);
/* Presents the frame that render drew; nothing without a context. */
KVU_API void KV_CALL swapBuffers(void);

/* One line of text for the next render only. (x, y) is the top-left corner of
 * the first character in screen units (Korvane.h) and size the character
 * height as a fraction of the viewport height; a character is half as wide as
 * it is high, in pixels, so text keeps its proportions at any aspect. The font
 * material's texture holds 16 by 16 cells, one per byte value, row by row from
 * the top; a character is drawn from the middle of its cell, an eighth of the
 * cell in from each side, and the font leaves that border empty so that its
 * mipmaps keep the characters apart. One overlay quad per byte, line breaks
 * included (one line only); lines beyond 4096 bytes are cut. The aspect is
 * that of the context's window's client area (the last known one while it
 * has none; 4:3 before any). Null text, fontMaterial 0, or a size that is not
 * positive draws nothing. */
KVU_API void KV_CALL showText(const char *text, float x, float y, float size, uint32_t layer,
                              KvResource fontMaterial);

/* Loads every resource added and not yet tried from
 * contentDir/<its type's folder>/<its name> (getResourcePath gives the folder;
 * an empty folder or contentDir is left out of the path). Resources that
 * loading adds (a material's shader and textures) are loaded by the same call.
 * A file that is missing, over 64 MiB or does not parse leaves that resource
 * unloaded and the rest go on; so does a folder or name that is absolute or
 * has a ".." component. The name comes from getResourceData with
 * KvResourceData_Name. True when every resource tried loaded; false for a null
 * contentDir. */
KVU_API bool KV_CALL loadResourcesFromDisk(const char *contentDir);

/* Frees memory handed out by this library (createTGAImage). Null is harmless. */
KVU_API void KV_CALL freeMem(void *ptr);
/* Encodes width*height pixels of bpp bits (24: BGR, 32: BGRA, top row first) as
 * an uncompressed TGA file in memory (stored bottom row first, the default
 * origin); *outData is released with freeMem. False, with *outData null and
 * *outSize 0, for a null pointer, an edge of 0 or over 65535, bpp other than
 * 24 or 32, or over 256 MiB of pixels. */
KVU_API bool KV_CALL createTGAImage(const unsigned char *pixels, uint32_t width, uint32_t height,
                                    uint32_t bpp, char **outData, uint32_t *outSize);

#ifdef __cplusplus
}
#endif

#endif
