// The built engine libraries export exactly the names the programs bind,
// undecorated (init, not _init or init@4), read from the files' export tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bound_names.h"
#include "pe_exports.h"

namespace {

// Selects the name table and DLL name a built file is checked against. The test handles utils as
// "not engine", so a third value would fall into the utils branch.
enum class Library { engine, utils };

// The label becomes part of the test name, so once spaces are replaced it must hold just letters,
// digits and underscores and be unique in the list.
struct BuiltDll {
    const char *label;
    Library library;
    const char *path;
};

// The build supplies the initialisers through the macro. There must be at least one, because the
// damaged-file tests take element 0 as their good file.
const BuiltDll builtDlls[] = {QUILLON_BUILT_DLLS};

// Test names and messages show the label, not the bytes.
void PrintTo(const BuiltDll &dll, std::ostream *os) {
    *os << dll.label;
}

// The separator goes in front of each name after the first, so {a, b} gives "a, b". An empty set
// gives "none", which keeps the failure message readable.
std::string joined(const std::set<std::string> &names) {
    std::string out;
    for (const auto &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

class ExportTable : public ::testing::TestWithParam<BuiltDll> {};

TEST_P(ExportTable, HoldsExactlyTheBoundNamesUndecorated) {
    const BuiltDll &dll = GetParam();
    auto bytes = pe::readFile(dll.path);
    ASSERT_TRUE(bytes) << "cannot read " << dll.path;
    std::string error;
    auto exports = pe::readExportNames(*bytes, &error);
    ASSERT_TRUE(exports) << dll.path << ": " << error;

    const bool engine = dll.library == Library::engine;
    const auto table = engine ? bound_names::engine : bound_names::utils;
    EXPECT_EQ(exports->dllName, engine ? "Korvane.dll" : "KorvaneUtils.dll");

    // Sets give both sides the same sorted order, which set_difference below requires.
    std::set<std::string> expected;
    for (std::string_view name : table)
        expected.emplace(name);
    std::set<std::string> found(exports->names.begin(), exports->names.end());
    // Building the set drops duplicates, so a size difference is the sign of a repeated name. The
    // set differences below could not show it.
    EXPECT_EQ(found.size(), exports->names.size()) << "a name exported twice";
    EXPECT_TRUE(std::is_sorted(exports->names.begin(), exports->names.end()))
        << "the loader looks names up by binary search";

    std::set<std::string> missing, unexpected;
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                        std::inserter(unexpected, unexpected.end()));
    // Both sets are tested together so that one failure prints both lists. A decorated export
    // shows up twice: init as missing and _init as unexpected.
    EXPECT_TRUE(missing.empty() && unexpected.empty())
        << dll.path << "\n  missing: " << joined(missing)
        << "\n  unexpected: " << joined(unexpected);
}

// gtest does not accept spaces in a parameter name. Labels that differ just by space against
// underscore would end up with the same name.
std::string dllName(const ::testing::TestParamInfo<BuiltDll> &info) {
    std::string name = info.param.label;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(BuiltDlls, ExportTable, ::testing::ValuesIn(builtDlls), dllName);

// A damaged file gives an error, whatever is wrong with it.
class DamagedFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto bytes = pe::readFile(builtDlls[0].path);
        ASSERT_TRUE(bytes);
        good_ = *bytes;
        auto exports = pe::readExportNames(good_);
        ASSERT_TRUE(exports);
        goodNames_ = exports->names;
        // The DOS header keeps the file offset of the PE signature at 0x3c. good_ must be filled
        // before this, since read32 reads from it.
        peOffset_ = read32(0x3c);
        // 24 is the 4-byte signature plus the 20-byte COFF header, 96 the PE32 optional header up
        // to its data directories, and 8 the first directory entry, which describes the exports.
        ASSERT_LT(peOffset_ + 24u + 96u + 8u, good_.size());
    }
    // Little-endian, with no bounds check, so the offset must lie inside good_. The top byte is
    // widened to unsigned first, because shifting a byte of 0x80 or more by 24 would not fit a
    // signed int.
    uint32_t read32(size_t at) const {
        return good_[at] | good_[at + 1] << 8 | good_[at + 2] << 16 | uint32_t{good_[at + 3]} << 24;
    }
    static void write32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t exportDirEntry() const { return peOffset_ + 24 + 96; }
    // The file offset of the export directory, and the end of its section's
    // data in the file, found as the reader would.
    size_t exportDirectory(size_t *sectionEnd = nullptr) const {
        // The directory entry holds an address in the loaded image, which the section table turns
        // into a file offset. With a section at address 0x1000 and raw offset 0x400, address
        // 0x1010 gives 0x410.
        uint32_t rva = read32(exportDirEntry());
        size_t optSize = good_[peOffset_ + 20] | good_[peOffset_ + 21] << 8;
        size_t count = good_[peOffset_ + 6] | good_[peOffset_ + 7] << 8;
        for (size_t i = 0; i < count; ++i) {
            size_t s = peOffset_ + 24 + optSize + i * 40;
            uint32_t va = read32(s + 12), raw = read32(s + 20);
            // Bytes beyond the virtual size are padding, and bytes beyond the raw size are not in
            // the file, so the smaller of the two bounds the usable data.
            uint32_t size = std::min(read32(s + 8), read32(s + 16));
            if (rva >= va && rva < va + size) {
                if (sectionEnd)
                    *sectionEnd = raw + size;
                return raw + (rva - va);
            }
        }
        // Zero stands for "in no section". Offset 0 is the DOS header, so it cannot be a real
        // result, and callers assert on it.
        return 0;
    }

    std::vector<uint8_t> good_;
    std::vector<std::string> goodNames_;
    uint32_t peOffset_ = 0;
};

TEST_F(DamagedFile, ATruncatedFileGivesAnErrorOrEveryName) {
    const size_t dir = exportDirectory();
    ASSERT_NE(dir, 0u);
    // Without the whole export directory nothing can be read.
    for (size_t length = 0; length < dir + 40; ++length)
        EXPECT_FALSE(pe::readExportNames(good_.data(), length)) << "length " << length;
    // Past it, the names follow: a cut among them must not give fewer or cut names.
    const size_t end = std::min(good_.size(), dir + 16384);
    // Counted so the loop cannot pass by accepting each length: at least one cut has to fall
    // inside data the reader needs.
    size_t refused = 0;
    for (size_t length = dir + 40; length <= end; ++length) {
        auto exports = pe::readExportNames(good_.data(), length);
        if (!exports)
            ++refused;
        else
            EXPECT_EQ(exports->names, goodNames_) << "length " << length;
    }
    EXPECT_GT(refused, 0u);
}

TEST_F(DamagedFile, BadFieldsAreRefused) {
    const size_t dir = exportDirectory();
    ASSERT_NE(dir, 0u);
    // Each case overwrites four bytes. The section count shares its four bytes with the machine
    // field, so 0xffff014c keeps the machine at 0x014c and sets 65535 sections.
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"MZ", 0, 0x00000000},
        {"header offset past the end", 0x3c, 0xfffffff0},
        {"PE signature", peOffset_, 0x00004551},
        {"optional header magic", peOffset_ + 24, 0x00000000},
        {"no export table", exportDirEntry(), 0},
        {"export table nowhere", exportDirEntry(), 0x7ffffff0},
        {"name count huge", dir + 24, 0x40000000},
        {"names nowhere", dir + 32, 0xfffffff0},
        {"DLL name nowhere", dir + 12, 0x7ffffff0},
        {"section count huge", peOffset_ + 4, 0xffff014c},
    };
    for (const Case &c : cases) {
        // A fresh copy per case keeps one damaged field from hiding the next.
        std::vector<uint8_t> bad = good_;
        write32(bad, c.at, c.value);
        std::string error;
        EXPECT_FALSE(pe::readExportNames(bad, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST_F(DamagedFile, ANameRunningToTheEndOfItsSectionIsRefused) {
    // The section's data ends before the file does: the reader must not run on.
    size_t sectionEnd = 0;
    const size_t dir = exportDirectory(&sectionEnd);
    ASSERT_NE(dir, 0u);
    // The byte at sectionEnd is written below, so it must exist in the file.
    ASSERT_LT(sectionEnd, good_.size());
    // Holds the address of the export directory itself. Subtracting it from another address in the
    // same section and adding dir gives that item's file offset.
    const uint32_t sectionRvaOfDir = read32(exportDirEntry());
    const uint32_t count = read32(dir + 24);
    const size_t names = dir + (read32(dir + 32) - sectionRvaOfDir);
    const size_t last = dir + (read32(names + (count - 1) * 4) - sectionRvaOfDir);
    ASSERT_LT(last, sectionEnd);
    std::vector<uint8_t> bad = good_;
    std::fill(bad.begin() + last, bad.begin() + sectionEnd, 'x');
    // A terminator just past the section tempts a reader bounded by the file size alone, which
    // would then accept one overlong name.
    bad[sectionEnd] = 0;
    std::string error;
    EXPECT_FALSE(pe::readExportNames(bad, &error));
    EXPECT_EQ(error, "export name not terminated");
}

}  // namespace
