// Geometry, animation and TGA: round trips, and malformed files refused with
// the right code (every truncation of a valid file included).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "animation_format.h"
#include "format_test_util.h"
#include "geometry_format.h"
#include "image_format.h"

using namespace kv::formats;
using formats_test::putF32;
using formats_test::putU32;

namespace {

// One skinned triangle on two joints.
GeometryData sampleGeometry() {
    // Vertex 0 follows joint 0, vertex 1 follows joint 1, and vertex 2 is shared half and half.
    // Each vertex has four joint slots, the unused ones with weight 0. The offsets below depend on
    // these array sizes.
    GeometryData g;
    g.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    g.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    g.texCoords = {0, 0, 1, 0, 0, 1};
    g.jointIndices = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    g.jointWeights = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    g.indices = {0, 1, 2};
    g.inverseBindMatrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}};
    return g;
}

// Byte offsets in the file of sampleGeometry().
constexpr size_t kVertexCountAt = 4, kIndexCountAt = 8, kJointCountAt = 12, kFlagsAt = 16;
// After 20 header bytes each vertex takes 32 bytes for position, normal and texture coordinates,
// so joint indices start at 20 + 96 = 116. Three vertices with 4 index bytes and 16 weight bytes
// each put the triangle indices at 176. A different vertex count in the sample needs new offsets
// here.
constexpr size_t kPositionsAt = 20, kJointIndicesAt = 20 + 3 * 32,
                 kIndicesAt = kJointIndicesAt + 3 * 4 + 3 * 16;

// The x translation equals the frame number, so a sampled x shows directly which frames were
// blended and by how much.
AnimationData sampleAnimation() {
    AnimationData a;
    a.frameCount = 4;
    // The first name must stay four bytes long: the malformed-file cases rely on the first frame
    // starting at byte 18.
    for (const char *name : {"hips", "spine"}) {
        AnimationTrack t;
        t.nodeName = name;
        for (int f = 0; f < 4; ++f) {
            JointFrame jf;
            jf.translation[0] = float(f);
            // A quarter turn about Y per frame, so frame 3 blends back into frame 0.
            const float half = 0.25f * 3.14159265f * float(f);
            // Quaternions are stored x, y, z, w and use half the turn. Frame 1 has a half angle of
            // 45 degrees, so y and w are both about 0.707.
            jf.rotation[1] = std::sin(half);
            jf.rotation[3] = std::cos(half);
            t.frames.push_back(jf);
        }
        a.tracks.push_back(t);
    }
    return a;
}

// All six pixels differ and alpha runs from 100 to 105, so swapped pixels or an alpha forced to
// 255 would show in the round trip.
Image sampleImage() {
    Image img;
    img.width = 3;
    img.height = 2;
    for (int i = 0; i < 6; ++i)
        img.rgba.insert(img.rgba.end(),
                        {uint8_t(i * 40), uint8_t(i), uint8_t(255 - i), uint8_t(100 + i)});
    return img;
}

// apply edits a valid file in place and may change its length. It is a plain function pointer, so
// the lambdas given to it cannot capture anything.
struct Mutation {
    const char *what;
    void (*apply)(std::vector<uint8_t> &);
    FormatError expected;
};

}  // namespace

TEST(GeometryFile, RoundTripKeepsEveryArray) {
    const GeometryData g = sampleGeometry();
    const auto bytes = writeGeometry(g);
    ASSERT_FALSE(bytes.empty());
    // Starts as an error, so the later check proves that a successful parse sets the code to None.
    FormatError e = FormatError::BadMagic;
    const auto parsed = parseGeometry(bytes.data(), bytes.size(), &e);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(e, FormatError::None);
    EXPECT_EQ(parsed->positions, g.positions);
    EXPECT_EQ(parsed->normals, g.normals);
    EXPECT_EQ(parsed->texCoords, g.texCoords);
    EXPECT_EQ(parsed->jointIndices, g.jointIndices);
    EXPECT_EQ(parsed->jointWeights, g.jointWeights);
    EXPECT_EQ(parsed->indices, g.indices);
    EXPECT_EQ(parsed->inverseBindMatrices, g.inverseBindMatrices);
    EXPECT_TRUE(parsed->skinned());
}

TEST(GeometryFile, UnskinnedHasNoJointArrays) {
    GeometryData g = sampleGeometry();
    // The three skinning arrays are cleared together so the mesh is consistently unskinned.
    g.jointIndices.clear();
    g.jointWeights.clear();
    g.inverseBindMatrices.clear();
    const auto bytes = writeGeometry(g);
    const auto parsed = parseGeometry(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->skinned());
    // 20 + 96 + 12 = 128 bytes: header, vertices and indices, with no room for joint data.
    EXPECT_EQ(bytes.size(), 20u + 3 * 32 + 3 * 4);
}

// The cuts include those that fall exactly between two arrays, where what remains looks well
// formed. Length 0 has its own code.
TEST(GeometryFile, EveryTruncationIsRefused) {
    const auto bytes = writeGeometry(sampleGeometry());
    for (size_t n = 0; n < bytes.size(); ++n) {
        FormatError e = FormatError::None;
        EXPECT_FALSE(parseGeometry(bytes.data(), n, &e)) << n;
        EXPECT_EQ(e, n == 0 ? FormatError::Empty : FormatError::Truncated) << n;
    }
}

TEST(GeometryFile, MalformedFilesAreRefused) {
    // The codes also fix the order of checks. Index count 0x40000003 is not a multiple of three,
    // yet must give TooLarge, so the limit comes before the triangle check. Times 4 bytes it wraps
    // in 32 bits to 12, the true size of the three indices, so a 32-bit size sum would look right.
    // Index 3 and joint 2 are the first values out of range for three vertices and two joints.
    const Mutation cases[] = {
        {"wrong magic", [](std::vector<uint8_t> &b) { b[3] = '2'; }, FormatError::BadMagic},
        {"more vertices than bytes", [](std::vector<uint8_t> &b) { putU32(b, kVertexCountAt, 4); },
         FormatError::Truncated},
        {"vertex count past the limit",
         [](std::vector<uint8_t> &b) { putU32(b, kVertexCountAt, 0xffffffffu); },
         FormatError::TooLarge},
        {"index count past the limit",
         [](std::vector<uint8_t> &b) { putU32(b, kIndexCountAt, 0x40000003u); },
         FormatError::TooLarge},
        {"joint count past the limit",
         [](std::vector<uint8_t> &b) { putU32(b, kJointCountAt, 257); }, FormatError::TooLarge},
        {"index count not whole triangles",
         [](std::vector<uint8_t> &b) { putU32(b, kIndexCountAt, 2); }, FormatError::BadValue},
        {"skinned without joints", [](std::vector<uint8_t> &b) { putU32(b, kJointCountAt, 0); },
         FormatError::BadValue},
        {"skinned without vertices",
         [](std::vector<uint8_t> &b) {
             // The vertex and index bytes are removed along with their counts, leaving the header
             // and two 64-byte matrices. The length then agrees with the header, and the refusal
             // comes from skinning without vertices, not from size.
             putU32(b, kVertexCountAt, 0);
             putU32(b, kIndexCountAt, 0);
             b.erase(b.begin() + kPositionsAt, b.end() - 2 * 64);
         },
         FormatError::BadValue},
        {"unknown flag", [](std::vector<uint8_t> &b) { putU32(b, kFlagsAt, 3); },
         FormatError::Unsupported},
        {"index past the vertices", [](std::vector<uint8_t> &b) { putU32(b, kIndicesAt + 4, 3); },
         FormatError::IndexOutOfRange},
        {"joint index past the joints", [](std::vector<uint8_t> &b) { b[kJointIndicesAt + 4] = 2; },
         FormatError::IndexOutOfRange},
        {"NaN position",
         [](std::vector<uint8_t> &b) {
             putF32(b, kPositionsAt, std::numeric_limits<float>::quiet_NaN());
         },
         FormatError::BadValue},
        {"infinite matrix entry",
         [](std::vector<uint8_t> &b) {
             // The matrices are last in the file, so its final four bytes are the last matrix
             // entry.
             putF32(b, b.size() - 4, std::numeric_limits<float>::infinity());
         },
         FormatError::BadValue},
        {"trailing byte", [](std::vector<uint8_t> &b) { b.push_back(0); },
         FormatError::TrailingData},
    };
    for (const auto &c : cases) {
        // Each case starts from a newly written valid file, so the mutation is its one difference.
        auto bytes = writeGeometry(sampleGeometry());
        c.apply(bytes);
        FormatError e = FormatError::None;
        EXPECT_FALSE(parseGeometry(bytes.data(), bytes.size(), &e)) << c.what;
        EXPECT_EQ(e, c.expected) << c.what << ": " << formatErrorName(e);
    }
}

// The writer reports refusal by returning no bytes. Index 7 names no vertex and also leaves four
// indices, which is not whole triangles.
TEST(GeometryFile, WriterRefusesInconsistentData) {
    GeometryData g = sampleGeometry();
    g.indices.push_back(7);
    EXPECT_TRUE(writeGeometry(g).empty());
    // Rebuilt so that the second refusal can come from the short normals array alone.
    g = sampleGeometry();
    g.normals.pop_back();
    EXPECT_TRUE(writeGeometry(g).empty());
}

TEST(AnimationFile, RoundTripAndEveryTruncation) {
    const auto bytes = writeAnimation(sampleAnimation());
    ASSERT_FALSE(bytes.empty());
    const auto parsed = parseAnimation(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->tracks.size(), 2u);
    EXPECT_EQ(parsed->frameCount, 4u);
    EXPECT_EQ(parsed->tracks[1].nodeName, "spine");
    // Compared exactly: storing and reading back must not change the float.
    EXPECT_EQ(parsed->tracks[1].frames[3].translation[0], 3.0f);
    for (size_t n = 0; n < bytes.size(); ++n) {
        FormatError e = FormatError::None;
        EXPECT_FALSE(parseAnimation(bytes.data(), n, &e)) << n;
        EXPECT_EQ(e, n == 0 ? FormatError::Empty : FormatError::Truncated) << n;
    }
}

TEST(AnimationFile, MalformedFilesAreRefused) {
    // Frame count is at byte 4, track count at 8, the two-byte length of the first name at 12 and
    // "hips" at 14 to 17. The first frame follows with its rotation at 18 and translation at 34.
    // That rotation is the identity, so byte 30 is w. Squaring -1.7e38 overflows a float to
    // infinity, and the length check must refuse that result too.
    const Mutation cases[] = {
        {"wrong magic", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, FormatError::BadMagic},
        {"no frames", [](std::vector<uint8_t> &b) { putU32(b, 4, 0); }, FormatError::BadValue},
        {"frames times tracks past the limit", [](std::vector<uint8_t> &b) { putU32(b, 4, 60000); },
         FormatError::TooLarge},
        {"more tracks than bytes", [](std::vector<uint8_t> &b) { putU32(b, 8, 1000); },
         FormatError::Truncated},
        {"empty track name",
         [](std::vector<uint8_t> &b) {
             // Only the length is zeroed; the letters stay in place. The reader must refuse on the
             // length before it goes on to the frames.
             b[12] = 0;
             b[13] = 0;
         },
         FormatError::BadValue},
        {"NUL in a track name", [](std::vector<uint8_t> &b) { b[15] = 0; }, FormatError::BadValue},
        {"zero quaternion",
         [](std::vector<uint8_t> &b) {
             for (int i = 0; i < 4; ++i)
                 putF32(b, 18 + 4 * i, 0);
         },
         FormatError::BadValue},
        {"quaternion far from unit length",
         [](std::vector<uint8_t> &b) { putF32(b, 18 + 12, 1.1f); }, FormatError::BadValue},
        {"huge finite quaternion", [](std::vector<uint8_t> &b) { putF32(b, 18, -1.7e38f); },
         FormatError::BadValue},
        {"NaN translation", [](std::vector<uint8_t> &b) { putF32(b, 18 + 16, std::nanf("")); },
         FormatError::BadValue},
        {"trailing byte", [](std::vector<uint8_t> &b) { b.push_back(1); },
         FormatError::TrailingData},
    };
    for (const auto &c : cases) {
        auto bytes = writeAnimation(sampleAnimation());
        c.apply(bytes);
        FormatError e = FormatError::None;
        EXPECT_FALSE(parseAnimation(bytes.data(), bytes.size(), &e)) << c.what;
        EXPECT_EQ(e, c.expected) << c.what << ": " << formatErrorName(e);
    }
}

TEST(AnimationFile, WriterRefusesRotationsFarFromUnitLength) {
    AnimationData a = sampleAnimation();
    // Frame 0 is the identity, so w alone is the quaternion's length: 2 is refused here and 1.004
    // accepted below, while the reader's cases refuse 1.1.
    a.tracks[0].frames[0].rotation[3] = 2;
    EXPECT_TRUE(writeAnimation(a).empty());
    a.tracks[0].frames[0].rotation[3] = 1.004f;  // rounding of a written unit quaternion, and more
    EXPECT_FALSE(writeAnimation(a).empty());
}

TEST(AnimationFile, SamplingFarApartFiniteValuesStaysFinite) {
    AnimationTrack t;
    t.nodeName = "hips";
    t.frames.resize(2);
    for (int k = 0; k < 3; ++k) {
        // The gap between the two frames is 6e38, beyond the float maximum of about 3.4e38. A
        // blend written as a + (b - a) * t would become infinite, so each end has to be weighted
        // separately.
        t.frames[0].translation[k] = -3e38f;
        t.frames[1].translation[k] = 3e38f;
        t.frames[0].scale[k] = 3.4e38f;
        t.frames[1].scale[k] = -3.4e38f;
    }
    // 1.5 lies past the last frame and blends frame 1 back into frame 0, so the wrapped pair is
    // covered as well.
    for (float time : {0.0f, 0.25f, 0.5f, 0.999f, 1.5f}) {
        const JointFrame f = sampleTrack(t, 2, time);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(f.translation[k])) << time;
            EXPECT_TRUE(std::isfinite(f.scale[k])) << time;
        }
        for (float c : f.rotation)
            EXPECT_TRUE(std::isfinite(c)) << time;
    }
    EXPECT_NEAR(sampleTrack(t, 2, 0.5f).translation[0], 0.0f, 1e32f);
    // A quarter of -3e38 plus three quarters of 3e38 is 1.5e38. Neighbouring floats are about 2e31
    // apart at this size, hence the large tolerance.
    EXPECT_NEAR(sampleTrack(t, 2, 0.75f).translation[0], 1.5e38f, 1e32f);
}

TEST(AnimationFile, SamplingLoopsAndBlendsTheLastFrameIntoTheFirst) {
    const AnimationData a = sampleAnimation();
    const AnimationTrack &t = a.tracks[0];
    // Time wraps over four frames: 4 gives frame 0, 9 gives 1 and -1 gives 3. At 3.5 the blend is
    // between frame 3 and frame 0, so x is (3 + 0) / 2 = 1.5. Infinity and NaN fall back to frame
    // 0.
    struct Case {
        float time;
        float translation;  // x translation expected
    } cases[] = {{0, 0},
                 {1, 1},
                 {2.5f, 2.5f},
                 {4, 0},
                 {9, 1},
                 {-1, 3},
                 {3.5f, 1.5f},
                 {std::numeric_limits<float>::infinity(), 0},
                 {std::nanf(""), 0}};
    for (const auto &c : cases) {
        const JointFrame f = sampleTrack(t, a.frameCount, c.time);
        EXPECT_NEAR(f.translation[0], c.translation, 1e-4f) << c.time;
        // A plain component blend shortens a quaternion: halfway between two quarter turns its
        // length is about 0.92. The sampler has to return unit length.
        const float len = std::hypot(std::hypot(f.rotation[0], f.rotation[1]),
                                     std::hypot(f.rotation[2], f.rotation[3]));
        EXPECT_NEAR(len, 1.0f, 1e-5f) << c.time;
    }
    // Halfway from frame 3 (270 degrees) to frame 0 goes the short way, through 315.
    const JointFrame wrap = sampleTrack(t, a.frameCount, 3.5f);
    // Recovers the turn about Y from y and w. Adding 720 makes it positive before fmod, so -45
    // becomes 315, and a quaternion and its negation, 360 degrees apart here, agree. The long way
    // round would give 135.
    const float angle = 2 * std::atan2(wrap.rotation[1], wrap.rotation[3]) * 180 / 3.14159265f;
    EXPECT_NEAR(std::fmod(angle + 720, 360), 315, 0.5f);
    // With the last argument true there is no blending and the nearest frame is taken: 1.4 gives
    // frame 1, and 3.6 rounds to 4, which wraps to frame 0.
    EXPECT_EQ(sampleTrack(t, a.frameCount, 1.4f, true).translation[0], 1.0f);
    EXPECT_EQ(sampleTrack(t, a.frameCount, 3.6f, true).translation[0], 0.0f);
}

namespace {

// The fixed 18-byte TGA header: type at byte 2, width at 12 and height at 14, both low byte first,
// then bits per pixel and the descriptor. Type 2 is raw true colour and 10 is run-length coded. In
// the descriptor 0x20 means top row first, 0x10 right to left, and the low four bits count alpha
// bits.
std::vector<uint8_t> tgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t bpp,
                               uint8_t descriptor) {
    return {0,          0,
            type,       0,
            0,          0,
            0,          0,
            0,          0,
            0,          0,
            uint8_t(w), uint8_t(w >> 8),
            uint8_t(h), uint8_t(h >> 8),
            bpp,        descriptor};
}

}  // namespace

TEST(TgaFile, RoundTripTopLeftOrigin) {
    const Image img = sampleImage();
    const auto bytes = writeTga(img);
    const auto parsed = parseTga(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->width, 3u);
    EXPECT_EQ(parsed->height, 2u);
    EXPECT_EQ(parsed->rgba, img.rgba);
}

TEST(TgaFile, BottomUpRleTwentyFourBitDecodesTopRowFirst) {
    // 2 by 2, stored bottom row first: a run of two blue pixels, then a raw
    // packet with one red and one green pixel.
    auto b = tgaHeader(10, 2, 2, 24, 0);
    // The high bit of a packet byte marks a run, and the low seven bits hold the pixel count less
    // one, so 0x81 is a run of two and 0x01 two raw pixels. Colours are stored blue, green, red,
    // and 24-bit pixels get alpha 255.
    b.insert(b.end(), {0x81, 255, 0, 0, 0x01, 0, 0, 255, 0, 255, 0});
    const auto img = parseTga(b.data(), b.size());
    ASSERT_TRUE(img);
    const std::vector<uint8_t> expected = {
        255, 0, 0,   255, 0, 255, 0,   255,   // top: red, green
        0,   0, 255, 255, 0, 0,   255, 255};  // bottom: blue, blue
    EXPECT_EQ(img->rgba, expected);
}

TEST(TgaFile, RightToLeftIsMirrored) {
    // Stored pixel 1, 2, 3, 4 is blue, green, red, alpha, so it decodes to 3, 2, 1, 4. It comes
    // first in the file but lands on the right.
    auto b = tgaHeader(2, 2, 1, 32, 0x20 | 0x10 | 8);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    const auto img = parseTga(b.data(), b.size());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->rgba, (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));
}

TEST(TgaFile, MalformedFilesAreRefused) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        FormatError expected;
    };
    // Takes the header by value, so appending the body leaves the caller's header unchanged.
    auto with = [](std::vector<uint8_t> h, std::vector<uint8_t> body) {
        h.insert(h.end(), body.begin(), body.end());
        return h;
    };
    auto colourMapped = tgaHeader(1, 1, 1, 8, 0);
    // Sets the colour map flag to match type 1, so the file is refused for being colour mapped and
    // not for a header that contradicts itself.
    colourMapped[1] = 1;
    // 8192 by 8192 is within the limit but would need 256 MiB decoded, while its one packet covers
    // just 128 pixels. Packet 0x82 is a run of three in a two-pixel image. Packet 0x02 promises
    // three raw pixels, nine bytes, and seven follow.
    const Case cases[] = {
        {"empty", {}, FormatError::Empty},
        {"header cut", {0, 0, 2, 0, 0}, FormatError::Truncated},
        {"colour map", with(colourMapped, {0}), FormatError::Unsupported},
        {"grey scale", with(tgaHeader(3, 1, 1, 8, 0), {0}), FormatError::Unsupported},
        {"16 bits", with(tgaHeader(2, 1, 1, 16, 0), {0, 0}), FormatError::Unsupported},
        {"zero width", tgaHeader(2, 0, 1, 32, 0), FormatError::BadValue},
        {"wider than the limit", tgaHeader(2, 9000, 1, 32, 0), FormatError::TooLarge},
        {"pixels missing", with(tgaHeader(2, 2, 2, 24, 0), {1, 2, 3}), FormatError::Truncated},
        {"large image from a few bytes", with(tgaHeader(10, 8192, 8192, 32, 0), {0xff, 1, 2, 3, 4}),
         FormatError::Truncated},
        {"run past the last pixel", with(tgaHeader(10, 2, 1, 24, 0), {0x82, 1, 2, 3}),
         FormatError::BadValue},
        {"raw packet cut", with(tgaHeader(10, 3, 1, 24, 0), {0x02, 1, 2, 3, 4, 5, 6, 7}),
         FormatError::Truncated},
        {"image id cut",
         [] {
             auto h = tgaHeader(2, 1, 1, 24, 0);
             // The header claims a 40-byte id but three bytes follow. Those three would exactly
             // fill the single 24-bit pixel, so a reader that ignored the id length would accept
             // the file.
             h[0] = 40;
             h.insert(h.end(), {1, 2, 3});
             return h;
         }(),
         FormatError::Truncated},
    };
    for (const auto &c : cases) {
        FormatError e = FormatError::None;
        EXPECT_FALSE(parseTga(c.bytes.data(), c.bytes.size(), &e)) << c.what;
        EXPECT_EQ(e, c.expected) << c.what << ": " << formatErrorName(e);
    }
}
