// The bounded file reader both engine libraries load their files with.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_reader.h"

namespace fs = std::filesystem;

namespace {

// Names the file after the running test, so tests in parallel processes never share one. SetUp
// only builds the path; each test writes the file itself.
class FileReaderTest : public testing::Test {
protected:
    void SetUp() override {
        // ctest runs each test in its own process, in parallel: one file each.
        path = (fs::temp_directory_path() /
                ("kv-reader-" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name())))
                   .string();
    }
    void TearDown() override { fs::remove(path); }
    std::string path;
};

TEST_F(FileReaderTest, ReadsBytesUnchangedUpToTheLimit) {
    // The length is given because the text holds a NUL: 8 bytes, where a plain C string would stop
    // after 5. The \r\n pair and \x1a are bytes that a text-mode read may change on Windows.
    const std::string bytes("a\r\nb\x1a\0c\n", 8);
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<char> out;
    ASSERT_EQ(kv::formats::readFileBounded(path, bytes.size(), out), kv::formats::ReadStatus::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
    // One byte under the size, so 7 for 8 bytes. out still holds the earlier read here, so the
    // empty check below proves that a refusal clears it.
    EXPECT_EQ(kv::formats::readFileBounded(path, bytes.size() - 1, out),
              kv::formats::ReadStatus::TooLarge);
    EXPECT_TRUE(out.empty());
}

TEST_F(FileReaderTest, ReportsMissingFilesAndReadsEmptyOnes) {
    // Starts non-empty so that the last check means something.
    std::vector<char> out{'x'};
    EXPECT_EQ(kv::formats::readFileBounded(path + ".none", 100, out),
              kv::formats::ReadStatus::NotFound);
    std::ofstream(path, std::ios::binary).close();
    EXPECT_EQ(kv::formats::readFileBounded(path, 100, out), kv::formats::ReadStatus::Ok);
    EXPECT_TRUE(out.empty());
}

TEST_F(FileReaderTest, BoundsFilesLargerThanOneChunk) {
    std::ofstream(path, std::ios::binary) << std::string(200 * 1024, 'z');
    std::vector<char> out;
    EXPECT_EQ(kv::formats::readFileBounded(path, 150 * 1024, out),
              kv::formats::ReadStatus::TooLarge);
    EXPECT_EQ(kv::formats::readFileBounded(path, 200 * 1024, out), kv::formats::ReadStatus::Ok);
    EXPECT_EQ(out.size(), 200u * 1024u);
}

}  // namespace
