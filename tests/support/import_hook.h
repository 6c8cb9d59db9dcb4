// Points one import of the test program at a stand-in, so a test can see the
// calls the program's own code makes to a system function (the code under test
// is linked into the test program and calls through its import table).
#pragma once

#include <windows.h>

#include <cstring>

namespace import_hook {

// Every import table entry of the program for name from dll (any case) is set
// to function; returns what the last such entry held, or nullptr when the
// program imports no such name.
inline void *replace(const char *dll, const char *name, void *function) {
    auto *base = reinterpret_cast<unsigned char *>(GetModuleHandleA(nullptr));
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    void *previous = nullptr;
    for (auto *d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char *>(base + d->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) != 0)
                continue;
            void **slot = reinterpret_cast<void **>(&slots->u1.Function);
            DWORD old;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
            previous = *slot;
            *slot = function;
            VirtualProtect(slot, sizeof *slot, old, &old);
        }
    }
    return previous;
}

} // namespace import_hook
