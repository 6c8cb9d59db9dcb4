/*
 * Reads, writes and samples per-node transform tracks. parseAnimation turns bytes into an
 * AnimationData and checks each count against the bytes left before it allocates, while
 * writeAnimation produces the same layout from one. The two share validName and countsFit, so they
 * keep the same limits on names and counts. sampleTrack then blends two neighbouring frames of a
 * single track. Nothing is remembered between calls.
 */
#include "animation_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_io.h"

namespace kv::formats {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'A', '1'};
// Four rotation, three translation and three scale floats, 40 bytes a frame.
constexpr size_t kFrameBytes = 10 * 4;
constexpr size_t kMaxNameLength = 255;

// A NUL is refused because std::string would keep it while code reading the name as a C string
// would stop there.
bool validName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string::npos;
}

// frames is also limited by itself, because with zero tracks the product is 0 and would let any
// frame count through. The 64-bit types keep the product of two 32-bit counts from wrapping. For
// example, 1000 frames of 100 tracks give exactly 100000 and pass; 101 tracks fail.
bool countsFit(uint64_t frames, uint64_t tracks) {
    return frames >= 1 && tracks <= kMaxTracks && frames * tracks <= kMaxFrameTrackProduct &&
           frames <= kMaxFrameTrackProduct;
}

}  // namespace

std::optional<AnimationData> parseAnimation(const uint8_t* data, size_t size, FormatError* error) {
    auto fail = [&](FormatError e) -> std::optional<AnimationData> {
        if (error) *error = e;
        return std::nullopt;
    };
    if (!data || size == 0) return fail(FormatError::Empty);
    if (size < 4) return fail(FormatError::Truncated);
    if (std::memcmp(data, kMagic, 4) != 0) return fail(FormatError::BadMagic);
    detail::ByteReader in(data + 4, size - 4);
    // The declarators run left to right, so frameCount is read first, as the layout requires.
    const uint32_t frameCount = in.u32(), trackCount = in.u32();
    // Must come before the zero test: a failed read yields 0, which would otherwise be reported as
    // BadValue instead of Truncated.
    if (in.failed()) return fail(FormatError::Truncated);
    if (frameCount == 0) return fail(FormatError::BadValue);
    if (!countsFit(frameCount, trackCount)) return fail(FormatError::TooLarge);
    // Each track needs at least its name length, one name byte and its frames.
    if (!in.has(trackCount, 3 + uint64_t(frameCount) * kFrameBytes)) return fail(FormatError::Truncated);

    AnimationData anim;
    anim.frameCount = frameCount;
    anim.tracks.resize(trackCount);
    for (auto& track : anim.tracks) {
        const uint16_t nameLength = in.u16();
        if (in.failed()) return fail(FormatError::Truncated);
        if (nameLength == 0 || nameLength > kMaxNameLength) return fail(FormatError::BadValue);
        if (!in.has(nameLength, 1)) return fail(FormatError::Truncated);
        track.nodeName.resize(nameLength);
        in.bytes(track.nodeName.data(), nameLength);
        if (!validName(track.nodeName)) return fail(FormatError::BadValue);
        if (!in.has(frameCount, kFrameBytes)) return fail(FormatError::Truncated);
        track.frames.resize(frameCount);
        for (auto& f : track.frames) {
            // finiteFloats returns false both for missing bytes and for a NaN or infinity; the
            // reader's failed flag tells the two apart.
            if (!in.finiteFloats(f.rotation, 4) || !in.finiteFloats(f.translation, 3) ||
                !in.finiteFloats(f.scale, 3))
                return fail(in.failed() ? FormatError::Truncated : FormatError::BadValue);
            const float len2 = f.rotation[0] * f.rotation[0] + f.rotation[1] * f.rotation[1] +
                               f.rotation[2] * f.rotation[2] + f.rotation[3] * f.rotation[3];
            // A quaternion of length 1e-6 or less gives no usable direction to normalise, so it is
            // refused.
            if (!(len2 > 1e-12f)) return fail(FormatError::BadValue);
        }
    }
    if (in.remaining() != 0) return fail(FormatError::TrailingData);
    if (error) *error = FormatError::None;
    return anim;
}

std::vector<uint8_t> writeAnimation(const AnimationData& anim) {
    // A default AnimationData has no frames and so comes back as an empty result.
    if (!countsFit(anim.frameCount, anim.tracks.size())) return {};
    for (const auto& t : anim.tracks)
        if (!validName(t.nodeName) || t.frames.size() != anim.frameCount) return {};
    detail::ByteWriter out;
    out.bytes(kMagic, 4);
    out.u32(anim.frameCount);
    out.u32(static_cast<uint32_t>(anim.tracks.size()));
    for (const auto& t : anim.tracks) {
        out.u16(static_cast<uint16_t>(t.nodeName.size()));
        out.bytes(t.nodeName.data(), t.nodeName.size());
        for (const auto& f : t.frames) {
            if (!detail::allFinite(f.rotation, 4) || !detail::allFinite(f.translation, 3) ||
                !detail::allFinite(f.scale, 3))
                return {};
            out.floats(f.rotation, 4);
            out.floats(f.translation, 3);
            out.floats(f.scale, 3);
        }
    }
    return out.take();
}

JointFrame sampleTrack(const AnimationTrack& track, uint32_t frameCount, float time, bool nearest) {
    // Taking the smaller count keeps the indices inside the vector even when a track holds fewer
    // frames than frameCount says. With none at all, the result is the identity transform.
    const size_t n = std::min<size_t>(frameCount, track.frames.size());
    if (n == 0) return JointFrame{};
    // fmod of an infinity or NaN is NaN, and converting that to size_t is undefined.
    if (!std::isfinite(time)) time = 0;
    double t = std::fmod(double(time), double(n));
    // fmod keeps the sign of its input. With 4 frames, time -0.25 becomes 3.75, which blends frame
    // 3 three quarters of the way into frame 0.
    if (t < 0) t += double(n);
    size_t i0 = static_cast<size_t>(t);
    if (i0 >= n) i0 = 0;  // fmod rounding can land exactly on n
    float frac = static_cast<float>(t - double(i0));
    if (nearest) {
        // Halfway rounds up and wraps: with 4 frames, time 3.5 picks frame 0.
        return track.frames[frac < 0.5f ? i0 : (i0 + 1) % n];
    }
    const JointFrame& a = track.frames[i0];
    const JointFrame& b = track.frames[(i0 + 1) % n];
    JointFrame r;
    for (int k = 0; k < 3; ++k) {
        r.translation[k] = a.translation[k] + (b.translation[k] - a.translation[k]) * frac;
        r.scale[k] = a.scale[k] + (b.scale[k] - a.scale[k]) * frac;
    }
    // A quaternion and its negative describe the same rotation. A negative dot product means that
    // b lies on the far side, so its sign is flipped before blending.
    float dot = 0;
    for (int k = 0; k < 4; ++k) dot += a.rotation[k] * b.rotation[k];
    const float sign = dot < 0 ? -1.0f : 1.0f;  // the shorter arc
    float len2 = 0;
    for (int k = 0; k < 4; ++k) {
        r.rotation[k] = a.rotation[k] + (sign * b.rotation[k] - a.rotation[k]) * frac;
        len2 += r.rotation[k] * r.rotation[k];
    }
    // A straight blend of two unit quaternions comes out shorter than 1, so it is scaled back. If
    // it is too short to divide by, frame a is returned whole, translation and scale included.
    if (len2 > 1e-20f) {
        const float inv = 1.0f / std::sqrt(len2);
        for (float& c : r.rotation) c *= inv;
    } else {
        r = a;
    }
    return r;
}

}  // namespace kv::formats
