// Encoding raw pixels as an uncompressed true-colour TGA file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvu {

constexpr size_t kTgaHeaderBytes = 18;
// Screenshots and generated textures stay well below this.
constexpr size_t kMaxTgaPixelBytes = 256u << 20;

// Size of the encoded file, or 0 when the image can't be encoded: a zero or
// over-65535 edge, bpp other than 24 and 32, or more pixel bytes than the cap.
size_t tgaEncodedSize(uint32_t width, uint32_t height, uint32_t bpp);

// Writes tgaEncodedSize bytes to out. pixels are BGR or BGRA rows, top row
// first; the file stores them bottom row first, the origin every reader knows.
void encodeTga(const unsigned char *pixels, uint32_t width, uint32_t height, uint32_t bpp,
               unsigned char *out);

}  // namespace kvu
