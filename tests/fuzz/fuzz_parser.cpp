// One libFuzzer target per parser, chosen at compile time by FUZZ_PARSER; the
// checks it applies to every input are in invariants.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "invariants.h"

#if FUZZ_PARSER_scene
#define FUZZ_CHECK fuzz_invariants::scene
#elif FUZZ_PARSER_material
#define FUZZ_CHECK fuzz_invariants::material
#elif FUZZ_PARSER_shader
#define FUZZ_CHECK fuzz_invariants::shader
#elif FUZZ_PARSER_pipeline
#define FUZZ_CHECK fuzz_invariants::pipeline
#elif FUZZ_PARSER_geometry
#define FUZZ_CHECK fuzz_invariants::geometry
#elif FUZZ_PARSER_animation
#define FUZZ_CHECK fuzz_invariants::animation
#elif FUZZ_PARSER_tga
#define FUZZ_CHECK fuzz_invariants::tga
#else
#error "FUZZ_PARSER names no parser"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const char *what = FUZZ_CHECK(data, size)) {
        // stderr is unbuffered: the text must be out before abort.
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
    return 0;
}
