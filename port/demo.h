// The top of the port: start-up after the engine binding, and the handlers the
// GUI kit calls.
#pragma once

#include <span>

#include "guikit/guikit.h"

namespace port {

// Binds the four Win32 functions, creates the main window and runs the kit's
// message loop; ends the program with status 0 when the window has closed, or
// with status 1 after a box when the window cannot be created.
[[noreturn]] void runDemo();

void open_(guikit::WindowId window, guikit::EventId event, std::span<const double> parameters);
void tick(guikit::WindowId window, guikit::EventId event, std::span<const double> parameters);
void key_up(guikit::WindowId window, guikit::EventId event, std::span<const double> parameters);
void close_(guikit::WindowId window, guikit::EventId event, std::span<const double> parameters);

// The start-up failure box: "Error", an OK button and the exclamation mark,
// owned by the thread's active window; returns when it has been answered.
void showStartupFailure(const char *text);

void initPerfTimer();
double readPerfTimer();

}  // namespace port
