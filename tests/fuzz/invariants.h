// What must hold of every input a parser is given, beyond "no crash, no read
// outside the input": a refusal carries a code, the counts of an accepted file
// agree, and for formats with a writer, writing and reading again gives the
// same file. Each check returns what broke, or nullptr. The fuzzers abort on a
// broken invariant; the unit tests replay the saved regression cases through
// the same checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats.h"

namespace fuzz_invariants {

using namespace kv::formats;

// Every check calls this before it looks at the parsed value. The callers start the code at None,
// so a parser that refuses input but never sets it is caught here.
inline const char *refusal(bool accepted, FormatError e) {
    if (!accepted && e == FormatError::None)
        return "refused without an error code";
    if (accepted && e != FormatError::None)
        return "accepted with an error code";
    return nullptr;
}

inline const char *scene(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto s = parseScene(data, size, &e);
    if (const char *broken = refusal(s.has_value(), e))
        return broken;
    if (!s)
        return nullptr;
    // A parent index must be lower than the node's own: node 2 may name 0 or 1 but not itself, and
    // node 0 passes only with a negative parent.
    for (size_t i = 0; i < s->nodes.size(); ++i)
        if (s->nodes[i].parent >= int(i))
            return "child before its parent";
    // The input may spell the same scene differently from the writer, so the first written text is
    // the reference, not the input. Reading it back and writing once more must reproduce it
    // exactly.
    const std::string text = writeScene(*s);
    const auto again = parseScene(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    if (!again || writeScene(*again) != text)
        return "scene does not survive writing";
    return nullptr;
}

inline const char *material(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto m = parseMaterial(data, size, &e);
    if (const char *broken = refusal(m.has_value(), e))
        return broken;
    // A refusal with a code also gets this far, so m is tested before it is dereferenced.
    if (m && !isSafeResourceName(m->shader))
        return "unsafe shader name accepted";
    return nullptr;
}

inline const char *shader(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto s = parseShader(data, size, &e);
    if (const char *broken = refusal(s.has_value(), e))
        return broken;
    if (s && s->contexts.empty())
        return "shader without contexts";
    return nullptr;
}

inline const char *pipeline(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto p = parsePipeline(data, size, &e);
    // The pairing of result and code is the whole check here; the parsed value is dropped.
    return refusal(p.has_value(), e);
}

inline const char *geometry(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto g = parseGeometry(data, size, &e);
    if (const char *broken = refusal(g.has_value(), e))
        return broken;
    if (!g)
        return nullptr;
    // With 3 vertices the valid indices are 0 to 2, so an index equal to the count already fails.
    for (uint32_t i : g->indices)
        if (i >= g->vertexCount())
            return "index past the vertices";
    const auto bytes = writeGeometry(*g);
    // Stricter than the scene check: the output must equal the input byte for byte, so input is
    // acceptable only in the exact form the writer produces. Sizes are compared first, which keeps
    // memcmp inside both buffers.
    if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0)
        return "geometry does not survive writing";
    return nullptr;
}

inline const char *animation(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto a = parseAnimation(data, size, &e);
    if (const char *broken = refusal(a.has_value(), e))
        return broken;
    if (!a)
        return nullptr;
    const auto bytes = writeAnimation(*a);
    if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0)
        return "animation does not survive writing";
    // Sampling must give finite numbers for times far outside the clip too. The list covers both
    // extremes, a negative time, the start, a point between frames and one just before the end,
    // 39.999 for 40 frames.
    for (const auto &t : a->tracks)
        for (float time : {-1e30f, -3.5f, 0.0f, 0.49f, float(a->frameCount) - 0.001f, 1e30f}) {
            const JointFrame f = sampleTrack(t, a->frameCount, time);
            for (float c : f.rotation)
                if (!std::isfinite(c))
                    return "sampled rotation is not finite";
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(f.translation[k]) || !std::isfinite(f.scale[k]))
                    return "sampled pose is not finite";
        }
    return nullptr;
}

inline const char *tga(const uint8_t *data, size_t size) {
    FormatError e = FormatError::None;
    const auto img = parseTga(data, size, &e);
    if (const char *broken = refusal(img.has_value(), e))
        return broken;
    if (!img)
        return nullptr;
    // Four bytes per pixel, so a 2 by 3 image needs 24. Casting the width first carries the whole
    // product out in size_t.
    if (img->rgba.size() != size_t(img->width) * img->height * 4)
        return "pixel count";
    const auto bytes = writeTga(*img);
    const auto again = parseTga(bytes.data(), bytes.size());
    // Decoded pixels are compared rather than file bytes, because TGA can store one image in
    // several ways.
    if (!again || again->rgba != img->rgba)
        return "image does not survive writing";
    return nullptr;
}

}  // namespace fuzz_invariants
