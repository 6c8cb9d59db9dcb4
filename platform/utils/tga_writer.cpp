/*
 * Sizes and writes an image file in memory. Call tgaEncodedSize first: encodeTga checks nothing
 * and needs a non-zero size and a buffer that large.
 */
#include "tga_writer.h"

#include <cstring>

namespace kvu {

size_t tgaEncodedSize(uint32_t width, uint32_t height, uint32_t bpp) {
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    if (bpp != 24 && bpp != 32)
        return 0;
    // Widened first, because 65535 * 65535 * 4 doesn't fit in 32 bits.
    uint64_t pixelBytes = uint64_t(width) * height * (bpp / 8);
    if (pixelBytes > kMaxTgaPixelBytes)
        return 0;
    return kTgaHeaderBytes + static_cast<size_t>(pixelBytes);
}

void encodeTga(const unsigned char *pixels, uint32_t width, uint32_t height, uint32_t bpp,
               unsigned char *out) {
    // Header fields not set below must be zero, including the image origin.
    std::memset(out, 0, kTgaHeaderBytes);
    out[2] = 2;  // uncompressed true colour
    out[12] = static_cast<unsigned char>(width & 0xFF);
    out[13] = static_cast<unsigned char>(width >> 8);
    out[14] = static_cast<unsigned char>(height & 0xFF);
    out[15] = static_cast<unsigned char>(height >> 8);
    out[16] = static_cast<unsigned char>(bpp);
    out[17] = bpp == 32 ? 8 : 0;  // alpha bits; origin bottom-left

    const size_t row = size_t(width) * (bpp / 8);
    unsigned char *dst = out + kTgaHeaderBytes;
    // With height 3, source row 0 lands at offset 2 * row, the last row of the file.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(dst + size_t(height - 1 - y) * row, pixels + size_t(y) * row, row);
}

}  // namespace kvu
