// The one window of QuillonDemo and its OpenGL context.
#pragma once

#include <windows.h>

inline constexpr char demoWindowClass[] = "KorvaneApp";
inline constexpr char demoWindowCaption[] = "Quillon - Korvane Sample";
inline constexpr int demoClientWidth = 800;
inline constexpr int demoClientHeight = 600;

// Registers the class, creates, shows and focuses the window and creates the
// OpenGL context on its device context. On false nothing of it is left; an
// OpenGL failure has then already been reported in a message box.
bool createDemoWindow();
// Undoes createDemoWindow and the display side of full screen. Safe to call
// when the window or the context was never made.
void destroyDemoWindow();
// The F1 switch between the windowed and the borderless full-screen state.
void toggleFullScreen(HWND window);

LRESULT CALLBACK demoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A warning box with the caption "Error" and no owner.
void showErrorMessage(const char *text);
