// Hostile inputs kept for every parser (nesting deep enough to overflow a
// recursive parser, counts that overflow 32 bits, runs past the image): each goes through the same checks as in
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

int runCases(const std::string& folder, const char* (*check)(const uint8_t*, size_t)) {
    const std::filesystem::path dir = kRegressions / folder;
    int count = 0;
    if (!std::filesystem::is_directory(dir)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = formats_test::readFile(entry.path().string());
        const char* broken = check(bytes.data(), bytes.size());
        EXPECT_EQ(broken, nullptr) << entry.path().string() << ": " << (broken ? broken : "");
        ++count;
    }
    return count;
}

}  // namespace

TEST(FormatRegressionCases, EveryParserSurvivesItsCases) {
    const struct {
        const char* folder;
        const char* (*check)(const uint8_t*, size_t);
    } parsers[] = {{"scene", fuzz_invariants::scene},       {"material", fuzz_invariants::material},
                   {"shader", fuzz_invariants::shader},     {"pipeline", fuzz_invariants::pipeline},
                   {"geometry", fuzz_invariants::geometry}, {"animation", fuzz_invariants::animation},
                   {"tga", fuzz_invariants::tga}};
    for (const auto& p : parsers) EXPECT_GT(runCases(p.folder, p.check), 0) << p.folder << ": no cases found";
}
