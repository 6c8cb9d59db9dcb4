// Replaces a Win32 function in this executable's import table for the life of
// the object: code linked into the test (the GUI kit, say) then calls the
// replacement at the very call it makes to Win32, with nothing in that code
// built for the test.
#pragma once

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

class ImportPatch {
public:
    ImportPatch(const char *library, const char *function, const void *replacement) {
        auto *base = reinterpret_cast<BYTE *>(GetModuleHandleA(nullptr));
        auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
        auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY &dir =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        auto *desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
        for (; dir.VirtualAddress && desc->Name; ++desc) {
            if (lstrcmpiA(reinterpret_cast<const char *>(base + desc->Name), library) != 0)
                continue;
            auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + desc->OriginalFirstThunk);
            auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + desc->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                auto *byName =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0)
                    continue;
                void **slot = reinterpret_cast<void **>(&slots->u1.Function);
                original_ = *slot;
                slots_.push_back(slot);
                write(slot, replacement);
            }
        }
        if (slots_.empty()) {
            throw std::runtime_error(std::string("this executable imports no ") + library + "!" +
                                     function);
        }
    }
    ~ImportPatch() {
        for (void **slot : slots_)
            write(slot, original_);
    }
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;

    // The Win32 function itself, for a replacement that passes the call on.
    template <typename F> F original() const { return reinterpret_cast<F>(original_); }

private:
    static void write(void **slot, const void *value) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
        *slot = const_cast<void *>(value);
        VirtualProtect(slot, sizeof *slot, old, &old);
    }

    std::vector<void **> slots_;  // one per import descriptor that names the function
    void *original_ = nullptr;
};
