// *.anim: sampled local transforms of named nodes (joints), little-endian.
//
//   char[4]  magic "KVA1"
//   uint32   frameCount   (>= 1)
//   uint32   trackCount   (frameCount * trackCount <= kMaxFrameTrackProduct)
//   per track:
//     uint16   nameLength (1 to 255), then that many name bytes (see isPlainName)
//     per frame: float32 rotation[4] (unit quaternion x y z w), translation[3], scale[3]
//
// Time is measured in frames and loops over frameCount: time t shows frame
// floor(t) mod frameCount blended towards the next, and the last frame blends
// into the first, so a cycle of N frames has no duplicated end frame. A frame
// holds the node's whole local transform (T * R * S), replacing its bind pose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format_common.h"

namespace kv::formats {

inline constexpr uint32_t kMaxFrameTrackProduct = 100000;
inline constexpr uint32_t kMaxTracks = 1024;
// How far a rotation's squared length may stray from 1.
inline constexpr float kRotationLengthTolerance = 0.01f;

struct JointFrame {
    float rotation[4]{0, 0, 0, 1};
    float translation[3]{0, 0, 0};
    float scale[3]{1, 1, 1};
};

struct AnimationTrack {
    std::string nodeName;
    std::vector<JointFrame> frames;  // frameCount entries
};

struct AnimationData {
    uint32_t frameCount = 0;
    std::vector<AnimationTrack> tracks;
};

std::optional<AnimationData> parseAnimation(const uint8_t *data, size_t size,
                                            FormatError *error = nullptr);

// Empty result when the data breaks the rules above.
std::vector<uint8_t> writeAnimation(const AnimationData &animation);

// The track's frame at any time (looping, linear blend with normalised
// quaternion interpolation along the shorter arc); nearest frame when fast.
// Finite for every track the parser accepts.
JointFrame sampleTrack(const AnimationTrack &track, uint32_t frameCount, float time,
                       bool nearest = false);

}  // namespace kv::formats
