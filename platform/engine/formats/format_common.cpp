/*
 * Turns error codes into text, builds and multiplies column-major matrices, and decides which
 * names content files may use. transformMatrix and eulerToQuaternion apply the axes in the same
 * order, so trsMatrix fed with the quaternion gives the same rotation up to rounding.
 * isSafeResourceName adds path rules to isPlainName. Nothing here keeps state between calls.
 */
#include "format_common.h"

#include <cmath>

namespace kv::formats {

const char *formatErrorName(FormatError error) {
    switch (error) {
// Each entry of KV_FORMAT_ERRORS becomes one case, so a new code needs no edit here. The return
// after the switch is reached only by a value outside the list.
#define KV_FORMAT_ERROR_NAME(name, text)                                                           \
    case FormatError::name: return #name;
        KV_FORMAT_ERRORS(KV_FORMAT_ERROR_NAME)
#undef KV_FORMAT_ERROR_NAME
    }
    return "Unknown";
}

const char *formatErrorText(FormatError error) {
    switch (error) {
#define KV_FORMAT_ERROR_TEXT(name, text)                                                           \
    case FormatError::name: return text;
        KV_FORMAT_ERRORS(KV_FORMAT_ERROR_TEXT)
#undef KV_FORMAT_ERROR_TEXT
    }
    return "unknown error";
}

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Mat4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Column-major rotation about one axis.
Mat4 rotation(int axis, float degrees) {
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    Mat4 m = identity();
    // a and b are the two axes that turn. For axis 2 they are 0 and 1: column X becomes (c, s) and
    // column Y (-s, c), so +90 degrees takes X to Y.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m[a * 4 + a] = c;
    m[a * 4 + b] = s;
    m[b * 4 + a] = -s;
    m[b * 4 + b] = c;
    return m;
}

// Product p * q with w last; as a rotation it applies q first, then p.
std::array<float, 4> quatMul(const std::array<float, 4> &p, const std::array<float, 4> &q) {
    return {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
            p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
            p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
            p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

}  // namespace

// Each element is a row of a times a column of b, so the result applies b first, then a.
Mat4 multiply(const Mat4 &a, const Mat4 &b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    return r;
}

Mat4 transformMatrix(const Transform &tr) {
    Mat4 m = multiply(rotation(2, tr.r[2]), multiply(rotation(1, tr.r[1]), rotation(0, tr.r[0])));
    // Scaling whole columns equals multiplying by S on the right: a point is scaled along its own
    // axes before it is rotated.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[c * 4 + row] *= tr.s[c];
    m[12] = tr.t[0];
    m[13] = tr.t[1];
    m[14] = tr.t[2];
    return m;
}

// q is used as given, not normalised here; the formula is a pure rotation only for unit length.
Mat4 trsMatrix(const float q[4], const float t[3], const float s[3]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    Mat4 m = identity();
    m[0] = (1 - 2 * (y * y + z * z)) * s[0];
    m[1] = (2 * (x * y + z * w)) * s[0];
    m[2] = (2 * (x * z - y * w)) * s[0];
    m[4] = (2 * (x * y - z * w)) * s[1];
    m[5] = (1 - 2 * (x * x + z * z)) * s[1];
    m[6] = (2 * (y * z + x * w)) * s[1];
    m[8] = (2 * (x * z + y * w)) * s[2];
    m[9] = (2 * (y * z - x * w)) * s[2];
    m[10] = (1 - 2 * (x * x + y * y)) * s[2];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    return m;
}

std::array<float, 4> eulerToQuaternion(const float degrees[3]) {
    // A quaternion holds half the angle: 90 degrees about X gives about (0.707, 0, 0, 0.707).
    auto axisQuat = [](int axis, float deg) {
        std::array<float, 4> q{0, 0, 0, std::cos(deg * kDegToRad * 0.5f)};
        q[axis] = std::sin(deg * kDegToRad * 0.5f);
        return q;
    };
    // X first, then Y, then Z: q = qz * qy * qx.
    return quatMul(axisQuat(2, degrees[2]),
                   quatMul(axisQuat(1, degrees[1]), axisQuat(0, degrees[0])));
}

bool isPlainName(std::string_view name) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Compared unsigned: where char is signed, UTF-8 bytes above 0x7f would be negative and
        // fail as control characters.
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

bool isSafeResourceName(std::string_view name) {
    if (name.empty() || name.size() > 260)
        return false;
    if (name.front() == '/' || name.front() == '\\')
        return false;
    if (!isPlainName(name))
        return false;
    // ':' would allow drive letters and alternate data streams.
    if (name.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // Looks at whole components, so "a/../b" is refused while "a..b" passes. With no separator
    // left, end is the name's size and start moves past it, which ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace kv::formats
