// The port's application logic over the engine's call routines.
#pragma once

#include "port_globals.h"  // appReset

namespace port {

// False, after that one call, when the engine's init fails.
bool appInit();
void appRunFrame(double rate, int frozen, int textVisible);
void appRelease();
// A real value is truncated toward zero first; height must not be 0.
void appResize(int width, int height);

}  // namespace port
