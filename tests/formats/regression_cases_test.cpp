// Hostile inputs kept for every parser (nesting deep enough to overflow a
// recursive parser, counts that overflow 32 bits, runs past the image, inputs
// that broke a fuzzer's invariant): each goes through the same checks as in
// the fuzzers.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "formats.h"
#include "invariants.h"

using namespace kv::formats;

namespace {

const std::filesystem::path kRegressions = QUILLON_TEST_REGRESSIONS_DIR;

std::vector<uint8_t> regressionCase(const std::string &path) {
    return formats_test::readFile((kRegressions / path).string());
}

int runCases(const std::string &folder, const char *(*check)(const uint8_t *, size_t)) {
    const std::filesystem::path dir = kRegressions / folder;
    int count = 0;
    if (!std::filesystem::is_directory(dir))
        return 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const auto bytes = formats_test::readFile(entry.path().string());
        const char *broken = check(bytes.data(), bytes.size());
        EXPECT_EQ(broken, nullptr) << entry.path().string() << ": " << (broken ? broken : "");
        ++count;
    }
    return count;
}

}  // namespace

TEST(FormatRegressionCases, EveryParserSurvivesItsCases) {
    const struct {
        const char *folder;
        const char *(*check)(const uint8_t *, size_t);
    } parsers[] = {{"scene", fuzz_invariants::scene},
                   {"material", fuzz_invariants::material},
                   {"shader", fuzz_invariants::shader},
                   {"pipeline", fuzz_invariants::pipeline},
                   {"geometry", fuzz_invariants::geometry},
                   {"animation", fuzz_invariants::animation},
                   {"tga", fuzz_invariants::tga}};
    for (const auto &p : parsers)
        EXPECT_GT(runCases(p.folder, p.check), 0) << p.folder << ": no cases found";
}

// Inputs a long fuzz run found, each refused now for what was wrong with it.
TEST(FormatRegressionCases, LongRunFindingsAreRefused) {
    FormatError e = FormatError::None;
    // A name holding "&#;", which rapidxml decodes as NUL: written back raw, the
    // NUL made the writer's own output unreadable.
    auto bytes = regressionCase("scene/name_with_empty_character_reference.scene.xml");
    EXPECT_FALSE(parseScene(bytes.data(), bytes.size(), &e));
    EXPECT_EQ(e, FormatError::MalformedXml) << formatErrorName(e);
    // Finite rotations of about -1.7e38, whose blend overflowed to NaN.
    bytes = regressionCase("animation/rotation_far_from_unit_length.anim");
    EXPECT_FALSE(parseAnimation(bytes.data(), bytes.size(), &e));
    EXPECT_EQ(e, FormatError::BadValue) << formatErrorName(e);
    // Skinned with no vertices: the writer could not say so and cleared the flag.
    bytes = regressionCase("geometry/skinned_without_vertices.geo");
    EXPECT_FALSE(parseGeometry(bytes.data(), bytes.size(), &e));
    EXPECT_EQ(e, FormatError::BadValue) << formatErrorName(e);
}
