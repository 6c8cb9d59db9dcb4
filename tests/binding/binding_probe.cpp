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
//   function-kind   callFunction on render, a procedure
//   too-few         init with no argument
//   new-console     a first text with no console yet: the console made for
//                   it, what its screen holds, then Enter as fatalError waits
//   mismatch        a stdcall function of TypedCallee.dll bound with "+"
//   unknown-type    an argument whose type code is none of the five
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "engine_binding.h"
#include "engine_calls.h"
#include "library_binding.h"

using namespace binding;

namespace {

void note(const std::string &line) {
    if (FILE *f = std::fopen("probe-log.txt", "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string mode = commandLine;
    note("start " + mode);
    if (mode == "new-console") {
        note(std::string("console before ") + (GetConsoleWindow() ? "yes" : "no"));
        writeConsole("Fatal error: a first line\nand a second.\n");
        HANDLE screen =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        for (SHORT row = 0; row < 2; ++row) {
            char text[64] = {};
            DWORD read = 0;
            ReadConsoleOutputCharacterA(screen, text, sizeof text - 1, COORD{0, row}, &read);
            std::string line(text, read);
            line.erase(line.find_last_not_of(' ') + 1);
            note("row " + std::to_string(row) + " " + line);
        }
        note(std::string("console after ") + (GetConsoleWindow() ? "yes" : "no"));
        fatalError("Press Enter to leave.\n");
    }
    if (mode == "mismatch" || mode == "unknown-type") {
        using enum TypeCode;
        const uint32_t callee = openLibrary("TypedCallee.dll");
        const RoutineNumber r =
            mode == "mismatch"
                ? bindFunction(callee, "+words5_std", {UInt32, UInt32, UInt32, UInt32, UInt32},
                               UInt32)
                : bindFunction(callee, "+words5_c",
                               {UInt32, UInt32, static_cast<TypeCode>(0x01000008), UInt32, UInt32},
                               UInt32);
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
    if (mode == "unbound")
        callProcedure(NotBound, {});
    if (mode == "past-end")
        callProcedure(static_cast<RoutineNumber>(routineTable.size()), {});
    if (mode == "wrong-kind")
        callProcedure(routines::init, {0});
    if (mode == "wrong-count")
        callFunction(routines::init, {0, 0});
    if (mode == "function-kind")
        callFunction(routines::render, {});
    if (mode == "too-few")
        callFunction(routines::init, {});
    note("returned");
    endProgram(0);
}
