#include "console.h"

#include <windows.h>

#include "library_binding.h"

namespace binding {

namespace {

HANDLE consoleOutput = INVALID_HANDLE_VALUE;

// The program is windowed and has no console until its first text. Under a
// terminal Wine has attached one already and AllocConsole fails: that console
// is the one to use, so the failure is no error.
HANDLE openConsoleOutput() {
    if (consoleOutput == INVALID_HANDLE_VALUE) {
        AllocConsole();
        // The standard handles of a windowed program may lead anywhere (or
        // nowhere); CONOUT$ is the console's own screen buffer.
        consoleOutput =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    }
    return consoleOutput;
}

bool isWanted(const INPUT_RECORD &record, bool enterOnly) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
        return false;
    if (!enterOnly)
        return true;
    return record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ||
           record.Event.KeyEvent.uChar.AsciiChar == '\r';
}

bool waitForKey(bool enterOnly) {
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return false;
    // Only a key pressed after the message counts.
    FlushConsoleInputBuffer(input);
    bool pressed = false;
    int emptyReads = 0;
    for (;;) {
        // Blocks until an event arrives: a wait, not a spin. It fails at once
        // on a console that has no input (Wine's, without terminal or display),
        // where waiting on the handle instead would never end.
        INPUT_RECORD record;
        DWORD count = 0;
        if (!ReadConsoleInputA(input, &record, 1, &count))
            break;
        if (count == 0) {
            // A console that signals without ever delivering can't be read.
            if (++emptyReads > 1000)
                break;
            continue;
        }
        emptyReads = 0;
        if (isWanted(record, enterOnly)) {
            pressed = true;
            break;
        }
    }
    CloseHandle(input);
    return pressed;
}

}  // namespace

void writeConsole(std::string_view text) {
    HANDLE output = openConsoleOutput();
    if (output == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (!WriteConsoleA(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool waitForKeyPress() {
    return waitForKey(false);
}

bool waitForEnter() {
    return waitForKey(true);
}

void fatalError(std::string_view report) {
    writeConsole(report);
    writeConsole("Press Enter to exit.");
    waitForEnter();  // input that can't be read ends the wait at once
    endProgram(1);
}

}  // namespace binding
