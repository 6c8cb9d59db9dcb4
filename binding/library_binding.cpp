/*
 * Keeps the two lists behind the run-time binding: modules opened and functions found in them.
 * openLibrary yields a handle, bindFunction looks a name up in it and appends an entry whose
 * position is the routine number, and endProgram releases the modules.
 */
#include "library_binding.h"

#include <windows.h>

#include <cstdlib>

namespace binding {

std::vector<BoundRoutine> routineTable;
std::vector<uint32_t> openedLibraries;

uint32_t openLibrary(const char *fileName) {
    if (fileName == nullptr)
        return 0;
    HMODULE module = LoadLibraryA(fileName);
    if (module == nullptr)
        return 0;
    const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
    // Opening the same file again returns the same handle and adds a second entry, which matches
    // the loader's count: one FreeLibrary per successful load.
    openedLibraries.push_back(handle);
    return handle;
}

RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::span<const TypeCode> argumentTypes, uint32_t resultType) {
    // "+init" looks up "init" with the C convention; plain "init" finds the same export but is
    // called as stdcall.
    const bool cConvention = !name.empty() && name.front() == '+';
    const std::string exportedName(cConvention ? name.substr(1) : name);
    // Module 0 would make GetProcAddress search the program itself, and a name
    // with a zero byte in it would be looked up cut short.
    if (library == 0 || exportedName.find('\0') != std::string::npos)
        return NotBound;
    FARPROC entry = GetProcAddress(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(library)),
                                   exportedName.c_str());
    if (entry == nullptr)
        return NotBound;
    routineTable.push_back(
        BoundRoutine{reinterpret_cast<void *>(entry), std::string(name),
                     std::vector<TypeCode>(argumentTypes.begin(), argumentTypes.end()), resultType,
                     cConvention});
    // The first entry leaves a size of 1 and returns 0. Removing or reordering entries would break
    // numbers already given out.
    return static_cast<RoutineNumber>(routineTable.size() - 1);
}

RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::initializer_list<TypeCode> argumentTypes, uint32_t resultType) {
    return bindFunction(library, name,
                        std::span<const TypeCode>(argumentTypes.begin(), argumentTypes.size()),
                        resultType);
}

RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::initializer_list<TypeCode> argumentTypes, TypeCode resultType) {
    return bindFunction(library, name, argumentTypes, static_cast<uint32_t>(resultType));
}

void endProgram(int exitStatus) {
    // After this loop the entry addresses in routineTable may point into unloaded code, so no
    // bound routine may be called any more.
    for (uint32_t library : openedLibraries)
        FreeLibrary(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(library)));
    std::exit(exitStatus);
}

}  // namespace binding
