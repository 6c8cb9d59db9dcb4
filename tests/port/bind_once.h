// Binds the recording engine as QuillonPort binds it, once for the whole test
// program (the binding keeps its libraries open until the program ends), with
// no trace file unless a test names one.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "engine_binding.h"
#include "win32_routines.h"

namespace port {

class BindOnce : public ::testing::Environment {
public:
    void SetUp() override {
        SetEnvironmentVariableA("KORVANE_TRACE", "");
        binding::loadEngineBinding();
        win32::bindWin32Routines();
    }
};
inline const auto *const bindOnce = ::testing::AddGlobalTestEnvironment(new BindOnce);

}  // namespace port
