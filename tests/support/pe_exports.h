// Reads the names of a 32- or 64-bit Windows DLL's export table straight from
// its file bytes, without a loader. Every offset and count read from the file
// is checked against the buffer: a damaged file gives an error, never a read
// outside it.
#ifndef QUILLON_TESTS_PE_EXPORTS_H
#define QUILLON_TESTS_PE_EXPORTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_reader.h"

namespace pe {

struct ExportNames {
    std::string dllName;             // the name the linker recorded, e.g. "Korvane.dll"
    std::vector<std::string> names;  // in table order (sorted, as the loader requires)
};

namespace detail {

class Reader {
public:
    Reader(const uint8_t *bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool has(uint64_t offset, uint64_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }
    std::optional<uint16_t> u16(uint64_t offset) const {
        if (!has(offset, 2))
            return std::nullopt;
        return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::optional<uint32_t> u32(uint64_t offset) const {
        if (!has(offset, 4))
            return std::nullopt;
        return static_cast<uint32_t>(bytes_[offset]) |
               static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes_[offset + 3]) << 24;
    }
    // A zero-terminated string that must end before limit.
    std::optional<std::string> cstring(uint64_t offset, uint64_t limit) const {
        if (limit > size_)
            limit = size_;
        std::string out;
        for (uint64_t i = offset; i < limit; ++i) {
            if (bytes_[i] == 0)
                return out;
            out += static_cast<char>(bytes_[i]);
        }
        return std::nullopt;
    }

private:
    const uint8_t *bytes_;
    size_t size_;
};

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

}  // namespace detail

// The export names of a DLL image; nothing, with a reason in *error, when the
// bytes are not a well-formed PE file with an export table.
inline std::optional<ExportNames> readExportNames(const uint8_t *bytes, size_t size,
                                                  std::string *error = nullptr) {
    detail::Reader r(bytes, size);
    auto fail = [&](const char *why) -> std::optional<ExportNames> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    if (r.u16(0) != 0x5a4d)
        return fail("no MZ header");
    auto peOffset = r.u32(0x3c);
    if (!peOffset || r.u32(*peOffset) != 0x00004550u)
        return fail("no PE signature");
    const uint64_t coff = uint64_t{*peOffset} + 4;
    auto sectionCount = r.u16(coff + 2);
    auto optionalSize = r.u16(coff + 16);
    if (!sectionCount || !optionalSize)
        return fail("truncated file header");
    const uint64_t opt = coff + 20;
    auto magic = r.u16(opt);
    if (!magic)
        return fail("truncated optional header");
    uint64_t directories;
    if (*magic == 0x10b)
        directories = 96;  // PE32
    else if (*magic == 0x20b)
        directories = 112;  // PE32+
    else
        return fail("unknown optional header magic");
    auto directoryCount = r.u32(opt + directories - 4);
    if (!directoryCount || *directoryCount < 1 || directories + 8 > *optionalSize)
        return fail("no export directory entry");
    auto exportRva = r.u32(opt + directories);
    auto exportSize = r.u32(opt + directories + 4);
    if (!exportRva || !exportSize)
        return fail("truncated data directories");
    if (*exportRva == 0 || *exportSize == 0)
        return fail("no export table");

    std::vector<detail::Section> sections;
    const uint64_t table = opt + *optionalSize;
    for (uint32_t i = 0; i < *sectionCount; ++i) {
        const uint64_t s = table + uint64_t{i} * 40;
        auto vsize = r.u32(s + 8), vaddr = r.u32(s + 12), rawSize = r.u32(s + 16),
             rawOffset = r.u32(s + 20);
        if (!vsize || !vaddr || !rawSize || !rawOffset)
            return fail("truncated section table");
        sections.push_back({*vaddr, *vsize, *rawOffset, *rawSize});
    }
    // A virtual address to a file offset, with the end of the data that is in the file.
    auto toFile = [&](uint32_t rva, uint64_t &offset, uint64_t &end) {
        for (const auto &s : sections) {
            const uint64_t span = s.virtualSize ? std::min(s.virtualSize, s.rawSize) : s.rawSize;
            if (rva >= s.virtualAddress && rva - uint64_t{s.virtualAddress} < span) {
                offset = uint64_t{s.rawOffset} + (rva - s.virtualAddress);
                end = uint64_t{s.rawOffset} + span;
                return r.has(offset, 1);
            }
        }
        return false;
    };

    uint64_t dir, dirEnd;
    if (!toFile(*exportRva, dir, dirEnd) || dir + 40 > dirEnd || !r.has(dir, 40))
        return fail("export directory outside the file");
    auto nameRva = r.u32(dir + 12);
    auto nameCount = r.u32(dir + 24);
    auto namesRva = r.u32(dir + 32);

    ExportNames out;
    uint64_t at, end;
    if (*nameRva != 0) {
        if (!toFile(*nameRva, at, end))
            return fail("DLL name outside the file");
        auto name = r.cstring(at, end);
        if (!name)
            return fail("DLL name not terminated");
        out.dllName = *name;
    }
    if (*nameCount == 0)
        return out;
    uint64_t names, namesEnd;
    if (!toFile(*namesRva, names, namesEnd) || uint64_t{*nameCount} * 4 > namesEnd - names)
        return fail("name pointer table outside the file");
    for (uint32_t i = 0; i < *nameCount; ++i) {
        auto rva = r.u32(names + uint64_t{i} * 4);
        if (!rva || !toFile(*rva, at, end))
            return fail("export name outside the file");
        auto name = r.cstring(at, end);
        if (!name)
            return fail("export name not terminated");
        out.names.push_back(*name);
    }
    return out;
}

inline std::optional<ExportNames> readExportNames(const std::vector<uint8_t> &bytes,
                                                  std::string *error = nullptr) {
    return readExportNames(bytes.data(), bytes.size(), error);
}

inline std::optional<std::vector<uint8_t>> readFile(const std::string &path) {
    std::vector<char> bytes;
    if (kv::formats::readFileBounded(path, 256u << 20, bytes) != kv::formats::ReadStatus::Ok)
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace pe

#endif
