#include "sky.h"

#include <algorithm>
#include <cmath>

namespace quillon::content {

namespace {

struct FaceFrame {
    glm::vec3 centre, right, down;
};

// Seen from inside the box: each face's centre, its rightward and downward axes.
const FaceFrame kFaces[kSkyFaces] = {
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // +X
    {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  // -X
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},    // +Y
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}},  // -Y
    {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},   // +Z
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},   // -Z
};

}  // namespace

glm::vec3 skyDirection(int face, float s, float t) {
    const FaceFrame &f = kFaces[face];
    return f.centre + (2 * s - 1) * f.right + (2 * t - 1) * f.down;
}

UvRect skyFaceRect(int face) {
    const float w = 3.0f * kSkyFaceSize, h = 2.0f * kSkyFaceSize;
    const float x0 = float(face % 3) * kSkyFaceSize, y0 = float(face / 3) * kSkyFaceSize;
    return {(x0 + 0.5f) / w, (y0 + 0.5f) / h, (x0 + kSkyFaceSize - 0.5f) / w,
            (y0 + kSkyFaceSize - 0.5f) / h};
}

}  // namespace quillon::content
