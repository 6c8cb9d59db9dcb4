// A frame allocates nothing: the crowd steps in place and the text is built
// on the stack. Counted by the test program's counting heap (operator new and
// the C runtime's allocation functions), which the demo's code linked into it
// uses.
#include "demo_app.h"
#include "program_state.h"

#include "counting_heap.h"
#include "recording_trace.h"

#include <gtest/gtest.h>

TEST(FrameAllocationTest, FramesAndCameraAllocateNothing) {
    resetProgramState();
    SetEnvironmentVariableA("KORVANE_TRACE", "");
    DemoApp app;
    ASSERT_TRUE(app.init());
    fpsTextVisible = true;
    app.keyDown['W'] = app.keyDown['A'] = 1;

    {
        HeapCount heap;  // the count works
        int *volatile probe = new int(1);
        delete probe;
        ASSERT_EQ(heap.allocations(), 1);
    }

    HeapCount heap;
    for (int i = 0; i < 50; ++i) {
        measuredFps = 20.0f + static_cast<float>(i);
        crowdFrozen = i % 10 == 0;
        app.runFrame();
        app.applyMovementKeys();
        app.applyMouseLook(3.0f, -2.0f);
    }
    EXPECT_EQ(heap.allocations(), 0);

    app.release();
    resetProgramState();
}
