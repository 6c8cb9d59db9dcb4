// Hostile inputs kept for every parser (nesting deep enough to overflow a
// recursive parser, counts that overflow 32 bits, runs past the image): each
// must give a result or a refusal with a code, never a crash.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "formats.h"

using namespace kv::formats;

namespace {

template <typename Parse>
int runCases(const std::string& folder, Parse parse) {
    const std::filesystem::path dir = std::filesystem::path(QUILLON_TEST_REGRESSIONS_DIR) / folder;
    int count = 0;
    if (!std::filesystem::is_directory(dir)) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = formats_test::readFile(entry.path().string());
        FormatError e = FormatError::None;
        const bool ok = parse(bytes.data(), bytes.size(), &e).has_value();
        EXPECT_TRUE(ok || e != FormatError::None) << entry.path().string() << " refused without a code";
        ++count;
    }
    return count;
}

}  // namespace

TEST(FormatRegressionCases, EveryParserSurvivesItsCases) {
    runCases("scene", parseScene);
    runCases("material", parseMaterial);
    runCases("shader", parseShader);
    runCases("pipeline", parsePipeline);
    runCases("geometry", parseGeometry);
    runCases("animation", parseAnimation);
    runCases("tga", parseTga);
}
