// *.tga: true-colour images, 24 or 32 bits per pixel, uncompressed (type 2) or
// run-length encoded (type 10), bottom-left or top-left origin. No colour map.
// Decoded to RGBA8 with the top row first; 24-bit pixels get alpha 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format_common.h"

namespace kv::formats {

inline constexpr uint32_t kMaxImageEdge = 8192;

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first
};

std::optional<Image> parseTga(const uint8_t *data, size_t size, FormatError *error = nullptr);

// Uncompressed 32-bit, top-left origin; empty result for an inconsistent image.
std::vector<uint8_t> writeTga(const Image &image);

// The one TGA encoder, behind writeTga and both builds' createTGAImage: raw
// BGR or BGRA rows, top row first, as an uncompressed true-colour file.
inline constexpr size_t kTgaHeaderBytes = 18;
// Screenshots and generated textures stay well below this.
inline constexpr size_t kMaxTgaPixelBytes = 256u << 20;

// The order of the rows in the file: bottom row first is the origin every
// reader knows; top row first is what the engine's own content uses.
enum class TgaRows { BottomFirst, TopFirst };

// Size of the encoded file, or 0 when the image can't be encoded: a zero or
// over-65535 edge, bpp other than 24 and 32, or more pixel bytes than the cap.
size_t tgaEncodedSize(uint32_t width, uint32_t height, uint32_t bpp);

// Writes tgaEncodedSize bytes to out.
void encodeTga(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t bpp, TgaRows rows,
               uint8_t *out);

}  // namespace kv::formats
