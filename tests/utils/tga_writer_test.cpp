/*
 * Encodes small images as TGA and checks the bytes three ways: through stb_image, through the
 * library's own parser and by reading header fields directly. The independent decoder matters
 * because a mistake shared by the encoder and parser would cancel out in a round trip between
 * them. Input is BGR(A) with the top row first, while both decoders give red first. Callers size
 * the buffer with tgaEncodedSize before encodeTga fills it, and a size of 0 means the image is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>

#include "image_format.h"

namespace {

// A w*h image whose every byte differs by position, so a flipped row or a
// swapped channel shows.
std::vector<unsigned char> patternPixels(uint32_t w, uint32_t h, uint32_t channels) {
    std::vector<unsigned char> px(size_t(w) * h * channels);
    // 7 shares no factor with 256, so values (3, 10, 17, ...) repeat only after 256 bytes, exactly
    // the size of the largest round-trip case, 64x1 at 32 bits.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>(i * 7 + 3);
    return px;
}

TEST(TgaWriter, RoundTripsThroughAnIndependentDecoder) {
    struct Case {
        uint32_t w, h, bpp;
    };
    const Case cases[] = {{1, 1, 24}, {3, 2, 24}, {5, 7, 32}, {64, 1, 32}, {1, 33, 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
        const uint32_t channels = c.bpp / 8;
        auto px = patternPixels(c.w, c.h, channels);
        size_t size = kv::formats::tgaEncodedSize(c.w, c.h, c.bpp);
        // An 18-byte header and unpadded rows: 3x2 at 24 bits takes 18 + 18 = 36 bytes.
        ASSERT_EQ(size, 18 + px.size());
        std::vector<unsigned char> file(size);
        kv::formats::encodeTga(px.data(), c.w, c.h, c.bpp, kv::formats::TgaRows::BottomFirst,
                               file.data());

        int w = 0, h = 0, n = 0;
        // The last argument sets the channels per decoded pixel, while n reports what the file
        // itself holds, so n still tests the header.
        unsigned char *decoded =
            stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, int(channels));
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(uint32_t(w), c.w);
        EXPECT_EQ(uint32_t(h), c.h);
        EXPECT_EQ(uint32_t(n), channels);
        // stb gives RGB(A), top row first; the input was BGR(A), top row first.
        bool same = true;
        // Stops at the first mismatch, giving one failure per image instead of one per pixel.
        for (size_t p = 0; p < size_t(c.w) * c.h && same; ++p) {
            const unsigned char *in = &px[p * channels];
            const unsigned char *out = &decoded[p * channels];
            same = out[0] == in[2] && out[1] == in[1] && out[2] == in[0] &&
                   (channels == 3 || out[3] == in[3]);
        }
        EXPECT_TRUE(same);
        stbi_image_free(decoded);
    }
}

TEST(TgaWriter, TheEnginesReaderDecodesItUpright) {
    // 3x2 BGRA, top row first: red, green, blue / white, black, half-transparent grey.
    const unsigned char bgra[] = {0,   0,   255, 255, 0, 255, 0, 255, 255, 0,   0,   255,
                                  255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
    std::vector<unsigned char> file(kv::formats::tgaEncodedSize(3, 2, 32));
    kv::formats::encodeTga(bgra, 3, 2, 32, kv::formats::TgaRows::BottomFirst, file.data());
    auto image = kv::formats::parseTga(file.data(), file.size());
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 3u);
    ASSERT_EQ(image->height, 2u);
    // The grey pixel keeps 128 in its colour channels, so alpha is not multiplied into them.
    const std::vector<uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                       255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
    EXPECT_EQ(image->rgba, rgba);
}

TEST(TgaWriter, HeaderDeclaresTrueColourAndAlphaBits) {
    // 300 needs both bytes of the little-endian width field: 44 | 1 << 8 = 300.
    auto px = patternPixels(300, 2, 4);
    std::vector<unsigned char> file(kv::formats::tgaEncodedSize(300, 2, 32));
    kv::formats::encodeTga(px.data(), 300, 2, 32, kv::formats::TgaRows::BottomFirst, file.data());
    EXPECT_EQ(file[2], 2);  // uncompressed true colour
    EXPECT_EQ(file[12] | file[13] << 8, 300);
    EXPECT_EQ(file[14] | file[15] << 8, 2);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 8);  // 8 alpha bits, bottom-left origin
}

TEST(TgaWriter, RefusesImagesItCannotEncode) {
    struct Case {
        const char *what;
        uint32_t w, h, bpp;
    };
    // 65536 is one more than a 16-bit size field holds. 65535x65535 fits both fields, so only the
    // limit on total pixels can refuse it.
    const Case cases[] = {{"zero width", 0, 4, 32},
                          {"zero height", 4, 0, 24},
                          {"8 bits", 4, 4, 8},
                          {"16 bits", 4, 4, 16},
                          {"bytes, not bits", 4, 4, 4},
                          {"edge over 16 bits", 65536, 1, 24},
                          {"pixels over the cap", 65535, 65535, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kv::formats::tgaEncodedSize(c.w, c.h, c.bpp), 0u);
    }
    // The widest edge still passes when the pixel count is small: 18 + 196605 = 196623 bytes.
    EXPECT_EQ(kv::formats::tgaEncodedSize(65535, 1, 24), 18u + 65535u * 3u);
}

}  // namespace
