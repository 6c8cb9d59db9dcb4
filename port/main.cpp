// QuillonPort: the engine bound at run time, then the demo on the GUI kit.
#include <windows.h>

#include "demo.h"
#include "engine_binding.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    binding::loadEngineBinding();
    port::runDemo();
}
