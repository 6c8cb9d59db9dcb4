// A windowed program, as QuillonPort is, that runs one path of the binding
// chosen by its first argument and notes its progress in probe-log.txt in the
// current folder. Used by failure_paths_test.py.
//
//   engine          loadEngineBinding, note which names were bound, call the
//                   routines of a frame, end with status 0
//   unbound         call through routine number -1
//   past-end        call through the first number past routineTable
//   wrong-kind      callProcedure on init, a function
//   wrong-count     init with one argument too many
//   mismatch        a stdcall function of TypedCallee.dll bound with "+"
//   unknown-type    an argument whose type code is none of the five
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine_binding.h"
#include "engine_calls.h"
#include "library_binding.h"

using namespace binding;

namespace {

void note(const std::string& line) {
    if (FILE* f = std::fopen("probe-log.txt", "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string mode = commandLine;
    note("start " + mode);
    if (mode == "mismatch" || mode == "unknown-type") {
        using enum TypeCode;
        const uint32_t callee = openLibrary("TypedCallee.dll");
        const RoutineNumber r =
            mode == "mismatch"
                ? bindFunction(callee, "+words5_std", {UInt32, UInt32, UInt32, UInt32, UInt32}, UInt32)
                : bindFunction(callee, "+words5_c", {UInt32, UInt32, static_cast<TypeCode>(0x01000008),
                                                     UInt32, UInt32}, UInt32);
        note("calling");
        callFunction(r, {1, 2, 3, 4, 5});
        note("returned");
        endProgram(0);
    }

    loadEngineBinding();
    note("bound " + std::to_string(routineTable.size()));
    note(std::string("init ") + std::to_string(routines::init) + " render " +
         std::to_string(routines::render) + " getVersionString " +
         std::to_string(routines::getVersionString) + " createTGAImage " +
         std::to_string(routines::createTGAImage));

    if (mode == "engine") {
        note("calling init");
        engine::init("pipeline.xml");
        note("calling render");
        engine::render();
        engine::swapBuffers();
        note("frame done");
        endProgram(0);
    }
    note("calling");
    if (mode == "unbound") callProcedure(NotBound, {});
    if (mode == "past-end") callProcedure(static_cast<RoutineNumber>(routineTable.size()), {});
    if (mode == "wrong-kind") callProcedure(routines::init, {0});
    if (mode == "wrong-count") callFunction(routines::init, {0, 0});
    note("returned");
    endProgram(0);
}
