// The console of a windowed program: created on its first text, used for the
// missing-library message and the fatal errors of the typed call.
#pragma once

#include <string_view>

namespace binding {

// Writes the text to the console, creating one on the first text. Under a
// terminal the process already has a console and that one is used.
void writeConsole(std::string_view text);

// Blocks until a key is pressed on the console; false at once when the
// console's input can't be read at all.
bool waitForKeyPress();
// The same, for the Enter key.
bool waitForEnter();

// Writes the report, asks for Enter, waits, and ends the program with status 1.
[[noreturn]] void fatalError(std::string_view report);

}  // namespace binding
