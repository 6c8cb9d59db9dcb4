// The WGL context that the engine renders with.
#pragma once

namespace kvu {

// Sets a double-buffered RGBA pixel format with depth and stencil on the
// window's DC (unless it has a suitable one), creates a context and makes it
// current; the context must report OpenGL 2.0 or later. On failure nothing is
// left but the pixel format, which a window can't unset.
bool createGlContext(int hDC);
void destroyGlContext();
void presentFrame();
// Width / height of the context's window; while it has no area (minimised),
// or before any context, the last known one, at first 4/3.
float outputAspect();

}  // namespace kvu
