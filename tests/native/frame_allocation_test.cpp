// A frame allocates nothing: the crowd steps in place and the text is built
// on the stack. Counted by replacing the global operator new of this test
// program, which the demo's code linked into it uses.
#include "demo_app.h"
#include "program_state.h"

#include "recording_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void *operator new(std::size_t size) {
    if (counting)
        ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

TEST(FrameAllocationTest, FramesAndCameraAllocateNothing) {
    resetProgramState();
    SetEnvironmentVariableA("KORVANE_TRACE", "");
    DemoApp app;
    ASSERT_TRUE(app.init());
    fpsTextVisible = true;
    app.keyDown['W'] = app.keyDown['A'] = 1;

    counting = true;
    int *volatile probe = new int(1);  // the count works
    delete probe;
    counting = false;
    ASSERT_EQ(allocations.exchange(0), 1);

    counting = true;
    for (int i = 0; i < 50; ++i) {
        measuredFps = 20.0f + static_cast<float>(i);
        crowdFrozen = i % 10 == 0;
        app.runFrame();
        app.applyMovementKeys();
        app.applyMouseLook(3.0f, -2.0f);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);

    app.release();
    resetProgramState();
}
