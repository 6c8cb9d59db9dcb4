// One libFuzzer target per parser, chosen at compile time by FUZZ_PARSER.
// Beyond "no crash, no read outside the input", each target checks what must
// hold of an accepted file: the counts agree, and for formats with a writer,
// writing and reading again gives the same file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats.h"

using namespace kv::formats;

namespace {

// Aborting makes libFuzzer count a broken property as a crash, exactly like a bad read, and report
// the input that caused it.
[[noreturn]] void broken(const char* what) {
    __builtin_printf("invariant broken: %s\n", what);
    std::abort();
}

// Checks both directions of the contract, so a parser can neither refuse silently nor leave an
// error code behind on success. This relies on the caller starting `e` at None.
void checkRefusal(bool accepted, FormatError e) {
    if (!accepted && e == FormatError::None) broken("refused without an error code");
    if (accepted && e != FormatError::None) broken("accepted with an error code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FormatError e = FormatError::None;
#if FUZZ_PARSER_scene
    const auto s = parseScene(data, size, &e);
    checkRefusal(s.has_value(), e);
    if (s) {
        // A parent index must be lower than the node's own, so node 0 passes only with a negative
        // parent. The cast to int keeps that comparison signed.
        for (size_t i = 0; i < s->nodes.size(); ++i)
            if (s->nodes[i].parent >= int(i)) broken("child before its parent");
        const std::string text = writeScene(*s);
        // The two written texts are compared, not the text and the input, because one scene can be
        // spelled in several ways.
        const auto again = parseScene(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!again || writeScene(*again) != text) broken("scene does not survive writing");
    }
#elif FUZZ_PARSER_material
    const auto m = parseMaterial(data, size, &e);
    checkRefusal(m.has_value(), e);
    if (m && !isSafeResourceName(m->shader)) broken("unsafe shader name accepted");
#elif FUZZ_PARSER_shader
    const auto s = parseShader(data, size, &e);
    checkRefusal(s.has_value(), e);
    if (s && s->contexts.empty()) broken("shader without contexts");
#elif FUZZ_PARSER_pipeline
    const auto p = parsePipeline(data, size, &e);
    checkRefusal(p.has_value(), e);
#elif FUZZ_PARSER_geometry
    const auto g = parseGeometry(data, size, &e);
    checkRefusal(g.has_value(), e);
    if (g) {
        for (uint32_t i : g->indices)
            if (i >= g->vertexCount()) broken("index past the vertices");
        // Here the output must equal the input byte for byte. Sizes are compared first, so memcmp
        // runs only on buffers of equal length.
        const auto bytes = writeGeometry(*g);
        if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) broken("geometry does not survive writing");
    }
#elif FUZZ_PARSER_animation
    const auto a = parseAnimation(data, size, &e);
    checkRefusal(a.has_value(), e);
    if (a) {
        const auto bytes = writeAnimation(*a);
        if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) broken("animation does not survive writing");
        for (const auto& t : a->tracks)
            for (float time : {-1e30f, -3.5f, 0.0f, 0.49f, float(a->frameCount) - 0.001f, 1e30f}) {
                // The times cover far before the start, fractions between frames, just short of
                // frameCount and far past the end.
                const JointFrame f = sampleTrack(t, a->frameCount, time);
                // Only NaN differs from itself, so this comparison fails for NaN alone.
                for (float c : f.rotation)
                    if (!(c == c)) broken("sampled rotation is NaN");
            }
    }
#elif FUZZ_PARSER_tga
    const auto img = parseTga(data, size, &e);
    checkRefusal(img.has_value(), e);
    if (img) {
        // Widening the width first keeps the product from overflowing in 32 bits.
        if (img->rgba.size() != size_t(img->width) * img->height * 4) broken("pixel count");
        const auto bytes = writeTga(*img);
        // Only the pixels must survive, so the rewritten file may differ from the input.
        const auto again = parseTga(bytes.data(), bytes.size());
        if (!again || again->rgba != img->rgba) broken("image does not survive writing");
    }
#else
#error "FUZZ_PARSER names no parser"
#endif
    return 0;
}
