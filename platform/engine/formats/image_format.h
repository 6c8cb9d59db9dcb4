// *.tga: true-colour images, 24 or 32 bits per pixel, uncompressed (type 2) or
// run-length encoded (type 10), bottom-left or top-left origin. No colour map.
// Decoded to RGBA8 with the top row first; 24-bit pixels get alpha 255.
#pragma once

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

std::optional<Image> parseTga(const uint8_t* data, size_t size, FormatError* error = nullptr);

// Uncompressed 32-bit, top-left origin; empty result for an inconsistent image.
std::vector<uint8_t> writeTga(const Image& image);

}  // namespace kv::formats
