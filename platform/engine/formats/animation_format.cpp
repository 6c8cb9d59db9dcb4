/*
 * Reads and writes joint animations in a small binary format and works out a joint's pose at a
 * given time. Parsing and writing apply the same limits on counts, names and frames, so data that
 * one accepts is meant to suit the other. The parser checks sizes against the bytes left before it
 * allocates, and returns either a whole animation or an error. Sampling works on the parsed
 * tracks, with time measured in frames.
 */
#include "animation_format.h"

#include <algorithm>
#include <cmath>

#include "byte_io.h"

namespace kv::formats {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'A', '1'};
// Four rotation, three translation and three scale floats of 4 bytes each: 40 bytes a frame.
constexpr size_t kFrameBytes = 10 * 4;
constexpr size_t kMaxNameLength = 255;

bool validName(const std::string &name) {
    return !name.empty() && name.size() <= kMaxNameLength && isPlainName(name);
}

// A rotation is a unit quaternion, give or take the rounding of whoever wrote
// it; anything else is refused rather than guessed at (and a huge one would
// overflow the blend).
bool unitRotation(const float q[4]) {
    // A NaN length fails the comparison below, and so does an infinite one, so both are refused
    // without a test of their own.
    const float len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return std::fabs(len2 - 1.0f) <= kRotationLengthTolerance;
}

// The writer's counterpart of the checks parseAnimation makes while reading a frame.
bool validFrame(const JointFrame &f) {
    return detail::allFinite(f.rotation, 4) && detail::allFinite(f.translation, 3) &&
           detail::allFinite(f.scale, 3) && unitRotation(f.rotation);
}

// a + (b - a) * t in float, the blend every pose is made with; in double only
// where two finite floats far apart overflow it, so a finite track never gives
// a non-finite pose.
float blend(float a, float b, float t) {
    // With a = 3e38, b = -3e38 and t = 0.5 the difference overflows to infinity in float; the
    // double path below gives 0.
    const float r = a + (b - a) * t;
    if (std::isfinite(r))
        return r;
    return static_cast<float>(double(a) + (double(b) - double(a)) * double(t));
}

bool countsFit(uint64_t frames, uint64_t tracks) {
    // tracks is bounded before it enters the product. The last test matters when tracks is 0: the
    // product is then 0 and would let any frame count through.
    return frames >= 1 && tracks <= kMaxTracks && frames * tracks <= kMaxFrameTrackProduct &&
           frames <= kMaxFrameTrackProduct;
}

}  // namespace

std::optional<AnimationData> parseAnimation(const uint8_t *data, size_t size, FormatError *error) {
    auto fail = [&](FormatError e) -> std::optional<AnimationData> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    detail::ByteReader in(data, size);
    if (const FormatError e = detail::readMagic(in, kMagic); e != FormatError::None)
        return fail(e);
    // The declarators run left to right, so the frame count is the first number in the file.
    const uint32_t frameCount = in.u32(), trackCount = in.u32();
    if (in.failed())
        return fail(FormatError::Truncated);
    if (frameCount == 0)
        return fail(FormatError::BadValue);
    if (!countsFit(frameCount, trackCount))
        return fail(FormatError::TooLarge);
    // Each track needs at least its name length, one name byte and its frames.
    if (!in.has(trackCount, 3 + uint64_t(frameCount) * kFrameBytes))
        return fail(FormatError::Truncated);

    AnimationData anim;
    anim.frameCount = frameCount;
    // The counts have been checked against the bytes present, so a tiny file cannot ask for a huge
    // allocation. With 100 frames a track needs at least 3 + 100 * 40 = 4003 bytes.
    anim.tracks.resize(trackCount);
    for (auto &track : anim.tracks) {
        const uint16_t nameLength = in.u16();
        if (in.failed())
            return fail(FormatError::Truncated);
        if (nameLength == 0 || nameLength > kMaxNameLength)
            return fail(FormatError::BadValue);
        if (!in.has(nameLength, 1))
            return fail(FormatError::Truncated);
        track.nodeName.resize(nameLength);
        in.bytes(track.nodeName.data(), nameLength);
        if (!validName(track.nodeName))
            return fail(FormatError::BadValue);
        if (!in.has(frameCount, kFrameBytes))
            return fail(FormatError::Truncated);
        track.frames.resize(frameCount);
        for (auto &f : track.frames) {
            // finiteFloats fails both for missing bytes and for a NaN or infinity; in.failed()
            // tells the two apart.
            if (!in.finiteFloats(f.rotation, 4) || !in.finiteFloats(f.translation, 3) ||
                !in.finiteFloats(f.scale, 3))
                return fail(in.failed() ? FormatError::Truncated : FormatError::BadValue);
            if (!unitRotation(f.rotation))
                return fail(FormatError::BadValue);
        }
    }
    if (in.remaining() != 0)
        return fail(FormatError::TrailingData);
    if (error)
        *error = FormatError::None;
    return anim;
}

std::vector<uint8_t> writeAnimation(const AnimationData &anim) {
    // An empty vector means refusal. It cannot be confused with a written file, which has at least
    // 12 bytes: the magic and two counts.
    if (!countsFit(anim.frameCount, anim.tracks.size()))
        return {};
    for (const auto &t : anim.tracks)
        if (!validName(t.nodeName) || t.frames.size() != anim.frameCount)
            return {};
    detail::ByteWriter out;
    out.bytes(kMagic, 4);
    out.u32(anim.frameCount);
    out.u32(static_cast<uint32_t>(anim.tracks.size()));
    for (const auto &t : anim.tracks) {
        out.u16(static_cast<uint16_t>(t.nodeName.size()));
        out.bytes(t.nodeName.data(), t.nodeName.size());
        for (const auto &f : t.frames) {
            // A bad frame found midway drops everything written so far, so no partial file gets
            // out.
            if (!validFrame(f))
                return {};
            out.floats(f.rotation, 4);
            out.floats(f.translation, 3);
            out.floats(f.scale, 3);
        }
    }
    return out.take();
}

JointFrame sampleTrack(const AnimationTrack &track, uint32_t frameCount, float time, bool nearest) {
    // Takes the smaller count, so a track with fewer frames than announced is never read past its
    // end.
    const size_t n = std::min<size_t>(frameCount, track.frames.size());
    if (n == 0)
        return JointFrame{};
    if (!std::isfinite(time))
        time = 0;
    // fmod keeps the sign of time, so negative times are shifted up by n. With 4 frames, -0.5
    // becomes 3.5, halfway between frame 3 and frame 0.
    double t = std::fmod(double(time), double(n));
    if (t < 0)
        t += double(n);
    size_t i0 = static_cast<size_t>(t);
    if (i0 >= n)
        i0 = 0;  // fmod rounding can land exactly on n
    float frac = static_cast<float>(t - double(i0));
    if (nearest) {
        // The modulo makes the last frame lead back to the first: with 4 frames, time 3.6 gives
        // frame 0.
        return track.frames[frac < 0.5f ? i0 : (i0 + 1) % n];
    }
    const JointFrame &a = track.frames[i0];
    const JointFrame &b = track.frames[(i0 + 1) % n];
    JointFrame r;
    for (int k = 0; k < 3; ++k) {
        r.translation[k] = blend(a.translation[k], b.translation[k], frac);
        r.scale[k] = blend(a.scale[k], b.scale[k], frac);
    }
    float dot = 0;
    for (int k = 0; k < 4; ++k)
        dot += a.rotation[k] * b.rotation[k];
    // q and -q are the same rotation, so flipping b when the dot product is negative changes only
    // the path of the blend.
    const float sign = dot < 0 ? -1.0f : 1.0f;  // the shorter arc
    float len2 = 0;
    for (int k = 0; k < 4; ++k) {
        r.rotation[k] = blend(a.rotation[k], sign * b.rotation[k], frac);
        len2 += r.rotation[k] * r.rotation[k];
    }
    // A blend of unit quaternions is shorter than unit length between the ends, so it is scaled
    // back. A length near zero cannot be scaled, and then frame a is used whole, translation and
    // scale included.
    if (len2 > 1e-20f && std::isfinite(len2)) {
        const float inv = 1.0f / std::sqrt(len2);
        for (float &c : r.rotation)
            c *= inv;
    } else {
        r = a;
    }
    return r;
}

}  // namespace kv::formats
