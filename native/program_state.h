// The program-wide state of QuillonDemo: what the loop, the window procedure
// and the application share. Everything here is touched only by the thread
// that owns the window, so nothing is locked.
#pragma once

#include <windows.h>

#include <cstdint>

struct DemoApp;

// Loop and application state.
extern DemoApp *theApp;         // the one DemoApp; null before construction and after freeing
extern bool quitRequested;      // Esc released, or the quit message taken
extern bool appActive;          // frames run only while set
extern bool crowdFrozen;        // Space toggles: the crowd stops stepping
extern bool fpsTextVisible;     // F9 toggles: the frame-rate text
extern float measuredFps;       // frames per second, measured every third frame
extern int64_t timerFrequency;  // performance-counter counts per second; 0 if unknown
extern int64_t timerStart;      // counter reading that opened the measuring window
extern int64_t framesSinceFpsUpdate;

// Window state.
extern HINSTANCE hInstance;
extern HWND hWnd;
extern HDC hDC;
extern bool fullScreen;

// Puts every global back to its start value (for tests that run the program's
// pieces more than once in one process).
void resetProgramState();
