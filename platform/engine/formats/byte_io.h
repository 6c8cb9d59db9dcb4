// Little-endian reading that never passes the end of its buffer, and the
// matching writing, for the binary formats. Internal to the format library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format_common.h"

namespace kv::formats::detail {

class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(data ? size : 0) {}

    size_t remaining() const { return size_ - pos_; }
    bool failed() const { return failed_; }

    // Whether count items of itemSize bytes are left, without overflow.
    bool has(uint64_t count, uint64_t itemSize) const {
        if (itemSize != 0 && count > remaining() / itemSize)
            return false;
        return count * itemSize <= remaining();
    }

    bool bytes(void *out, size_t n) {
        if (failed_ || n > remaining()) {
            failed_ = true;
            return false;
        }
        if (n)
            std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }

    uint8_t u8() {
        uint8_t b[1]{};
        bytes(b, 1);
        return b[0];
    }
    uint16_t u16() {
        uint8_t b[2]{};
        bytes(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t u32() {
        uint8_t b[4]{};
        bytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
               (uint32_t(b[3]) << 24);
    }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Reads n floats; false (and the reader failed) if any is not finite.
    bool finiteFloats(float *out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            out[i] = f32();
            if (failed_)
                return false;
            if (!std::isfinite(out[i]))
                return false;
        }
        return true;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The start every binary format shares: some data (Empty), at least the
// magic's four bytes (Truncated), then the magic itself (BadMagic). On None
// the reader stands just after the magic.
inline FormatError readMagic(ByteReader &in, const char (&magic)[4]) {
    if (in.remaining() == 0)
        return FormatError::Empty;
    uint8_t found[4];
    if (!in.bytes(found, 4))
        return FormatError::Truncated;
    if (std::memcmp(found, magic, 4) != 0)
        return FormatError::BadMagic;
    return FormatError::None;
}

class ByteWriter {
public:
    void bytes(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        out_.insert(out_.end(), b, b + n);
    }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void floats(const float *p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            f32(p[i]);
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

inline bool allFinite(const float *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

}  // namespace kv::formats::detail
