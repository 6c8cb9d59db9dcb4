// The fly camera: one movement step per frame by the keys held, and the mouse look.
#pragma once

namespace port {

// Key state of a virtual-key code; non-zero (any bit) counts as down.
using KeyStateReader = int (*)(int virtualKey);

double degToRad(double degrees);

// Moves the camera by at most one key, W before S before A before D, asking
// each key only when every key before it read zero.
void applyMovementKeys(KeyStateReader readKey);

// The same, asking the bound GetAsyncKeyState; lives with the engine-facing
// logic (app.cpp), so that this file stays free of the binding.
void appApplyMovementKeys();

// dx positive to the right, dy positive upwards, in pixels; 0.3 degrees per pixel.
void appApplyMouseLook(int dx, int dy);

}  // namespace port
