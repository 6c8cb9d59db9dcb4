// Finding functions: open a library by file name, bind an exported name with
// its argument and result types. The typed call (typed_call.h) calls them by
// routine number.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "type_code.h"
#include "typed_call.h"

namespace binding {

struct BoundRoutine {
    void *entryAddress;                   // what the export lookup returned
    std::string name;                     // as passed to bindFunction, "+" included
    std::vector<TypeCode> argumentTypes;  // in the order of the C declaration
    uint32_t resultType;                  // a TypeCode, or NoResult
    bool cConvention;                     // caller removes the arguments
};

// Every bound function in binding order; entries are only ever appended.
extern std::vector<BoundRoutine> routineTable;
// Module handles of every library openLibrary loaded, in the order of opening.
extern std::vector<uint32_t> openedLibraries;

// LoadLibraryA under the bare file name (the platform's search order applies);
// a loaded library is recorded in openedLibraries. 0 when it can't be loaded.
uint32_t openLibrary(const char *fileName);

// A leading "+" selects the C convention and is not part of the looked-up
// name; without it the callee removes its own arguments (stdcall). -1 when the
// library does not export the name: nothing is appended and nothing reported.
RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::initializer_list<TypeCode> argumentTypes, uint32_t resultType);
RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::initializer_list<TypeCode> argumentTypes, TypeCode resultType);
// The same for a list of argument types made at run time.
RoutineNumber bindFunction(uint32_t library, std::string_view name,
                           std::span<const TypeCode> argumentTypes, uint32_t resultType);

// The end of the program, however reached: frees every library of
// openedLibraries in the order of opening, then exits with the status.
[[noreturn]] void endProgram(int exitStatus);

}  // namespace binding
