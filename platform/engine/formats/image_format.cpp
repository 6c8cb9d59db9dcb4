/*
 * Decodes true-colour TGA into top-first RGBA and encodes raw rows back to TGA. parseTga checks
 * the header, unpacks the pixels in file order into one buffer, then copies them to their final
 * places by the origin bits. writeTga gets its buffer size from tgaEncodedSize, lets encodeTga
 * fill it and swaps the colour channels in place. encodeTga checks nothing itself, so callers must
 * get a non-zero size first.
 */
#include "image_format.h"

#include <cstring>
#include <utility>

#include "byte_io.h"

namespace kv::formats {

namespace {

constexpr uint8_t kTypeTrueColor = 2;
constexpr uint8_t kTypeTrueColorRle = 10;
constexpr uint8_t kDescriptorRightToLeft = 0x10;
constexpr uint8_t kDescriptorTopToBottom = 0x20;

}  // namespace

std::optional<Image> parseTga(const uint8_t *data, size_t size, FormatError *error) {
    auto fail = [&](FormatError e) -> std::optional<Image> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (!data || size == 0)
        return fail(FormatError::Empty);
    detail::ByteReader in(data, size);
    const uint8_t idLength = in.u8(), colorMapType = in.u8(), imageType = in.u8();
    // Read only to move past it; colour-mapped images are refused below.
    uint8_t colorMapSpec[5];
    in.bytes(colorMapSpec, 5);
    in.u16();  // x origin
    in.u16();  // y origin
    const uint32_t width = in.u16(), height = in.u16();
    const uint8_t bpp = in.u8(), descriptor = in.u8();
    if (in.failed())
        return fail(FormatError::Truncated);
    // The top two descriptor bits must be clear. Bits 4 and 5 choose the origin later, and the low
    // four are accepted without being looked at.
    if (colorMapType != 0 || (imageType != kTypeTrueColor && imageType != kTypeTrueColorRle) ||
        (bpp != 24 && bpp != 32) || (descriptor & 0xC0))
        return fail(FormatError::Unsupported);
    if (width == 0 || height == 0)
        return fail(FormatError::BadValue);
    if (width > kMaxImageEdge || height > kMaxImageEdge)
        return fail(FormatError::TooLarge);
    // idLength is one byte, so 255 bytes hold the longest possible ID field.
    uint8_t skip[255];
    if (!in.bytes(skip, idLength))
        return fail(FormatError::Truncated);

    const size_t bytesPerPixel = bpp / 8;
    const size_t pixels = size_t(width) * height;
    // The decoded size must be reachable from the bytes present: raw data maps
    // one to one, and one run packet covers at most 128 pixels.
    if (imageType == kTypeTrueColor) {
        if (!in.has(pixels, bytesPerPixel))
            return fail(FormatError::Truncated);
    } else {
        // Rounded up: 300 pixels need at least 3 packets, and each takes a header byte plus one
        // pixel, so 32-bit data must have 15 bytes left. This keeps a tiny file from causing a
        // huge allocation.
        const uint64_t packets = (uint64_t(pixels) + 127) / 128;
        if (!in.has(packets, 1 + bytesPerPixel))
            return fail(FormatError::Truncated);
    }

    // Pixels in file order, converted from BGR(A) to RGBA.
    std::vector<uint8_t> linear(pixels * 4);
    // After a failed read the pixel is opaque black, so failed() has to be checked before the
    // result is used.
    auto readPixel = [&](uint8_t *out) {
        uint8_t p[4]{0, 0, 0, 255};
        in.bytes(p, bytesPerPixel);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = bytesPerPixel == 4 ? p[3] : 255;
    };
    if (imageType == kTypeTrueColor) {
        for (size_t i = 0; i < pixels; ++i)
            readPixel(&linear[i * 4]);
    } else {
        size_t i = 0;
        while (i < pixels) {
            const uint8_t header = in.u8();
            // The low seven bits hold the count minus one and the top bit marks a run: 0x83
            // repeats one pixel four times, 0x03 is followed by four separate pixels.
            const size_t count = (header & 0x7f) + 1u;
            if (in.failed())
                return fail(FormatError::Truncated);
            // Keeps the writes below inside linear. A packet may run on into the next row, but not
            // past the last pixel.
            if (count > pixels - i)
                return fail(FormatError::BadValue);
            if (header & 0x80) {
                readPixel(&linear[i * 4]);
                for (size_t k = 1; k < count; ++k)
                    for (int c = 0; c < 4; ++c)
                        linear[(i + k) * 4 + c] = linear[i * 4 + c];
            } else {
                for (size_t k = 0; k < count; ++k)
                    readPixel(&linear[(i + k) * 4]);
            }
            if (in.failed())
                return fail(FormatError::Truncated);
            i += count;
        }
    }
    // Bytes left after the last pixel are ignored, unlike in the geometry format, where they are
    // an error.
    if (in.failed())
        return fail(FormatError::Truncated);

    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(pixels * 4);
    const bool topFirst = descriptor & kDescriptorTopToBottom;
    const bool rightToLeft = descriptor & kDescriptorRightToLeft;
    for (uint32_t row = 0; row < height; ++row) {
        // For a bottom-first file of height 4, output row 0 comes from file row 3. Columns are
        // mirrored the same way when stored right to left.
        const uint32_t srcRow = topFirst ? row : height - 1 - row;
        for (uint32_t col = 0; col < width; ++col) {
            const uint32_t srcCol = rightToLeft ? width - 1 - col : col;
            const uint8_t *s = &linear[(size_t(srcRow) * width + srcCol) * 4];
            uint8_t *d = &image.rgba[(size_t(row) * width + col) * 4];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = s[3];
        }
    }
    if (error)
        *error = FormatError::None;
    return image;
}

std::vector<uint8_t> writeTga(const Image &image) {
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageEdge ||
        image.height > kMaxImageEdge || image.rgba.size() != size_t(image.width) * image.height * 4)
        return {};
    // The size is never 0 here: the largest accepted image, 8192 x 8192 x 4 bytes, exactly equals
    // kMaxTgaPixelBytes, and only more than that is refused. Lowering the cap or raising
    // kMaxImageEdge would break this.
    std::vector<uint8_t> out(tgaEncodedSize(image.width, image.height, 32));
    encodeTga(image.rgba.data(), image.width, image.height, 32, TgaRows::TopFirst, out.data());
    // RGBA in, BGRA in the file.
    for (size_t i = kTgaHeaderBytes; i < out.size(); i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}

size_t tgaEncodedSize(uint32_t width, uint32_t height, uint32_t bpp) {
    // The header stores each edge in 16 bits.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    if (bpp != 24 && bpp != 32)
        return 0;
    // Multiplied in 64 bits, since 65535 x 65535 x 4 would wrap in 32 and could slip under the
    // cap.
    const uint64_t pixelBytes = uint64_t(width) * height * (bpp / 8);
    if (pixelBytes > kMaxTgaPixelBytes)
        return 0;
    return kTgaHeaderBytes + static_cast<size_t>(pixelBytes);
}

// Channels are copied unchanged, so pixels must already be in BGR or BGRA order. Rows are tightly
// packed, and the two buffers must not overlap.
void encodeTga(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t bpp, TgaRows rows,
               uint8_t *out) {
    // Zeroing first leaves the ID length, colour map and origin fields at 0; only the non-zero
    // fields are set after it.
    std::memset(out, 0, kTgaHeaderBytes);
    out[2] = kTypeTrueColor;
    // Low byte first: a width of 600 (0x0258) is stored as 0x58, 0x02.
    out[12] = static_cast<uint8_t>(width & 0xFF);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height & 0xFF);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(bpp);
    out[17] = static_cast<uint8_t>((rows == TgaRows::TopFirst ? kDescriptorTopToBottom : 0) |
                                   (bpp == 32 ? 8 : 0));  // alpha bits

    const size_t row = size_t(width) * (bpp / 8);
    uint8_t *dst = out + kTgaHeaderBytes;
    if (rows == TgaRows::TopFirst) {
        std::memcpy(dst, pixels, row * height);
        return;
    }
    // The input's row 0 goes to the end of the file, at row height - 1.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(dst + size_t(height - 1 - y) * row, pixels + size_t(y) * row, row);
}

}  // namespace kv::formats
