// Benchmark of QuillonDemo's per-frame work: Crowd::step for 100 members,
// measured against the 9,900 pair distances alone, and one whole
// DemoApp::runFrame against the recording engine with tracing switched off.
// Run it beside the recording DLLs: build/<tree>/recording/bench_native.exe.
#include "crowd.h"
#include "demo_app.h"
#include "program_state.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double countsPerMicrosecond() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1e6;
}

int64_t now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

struct Timing {
    double best, median;  // microseconds per call, over the rounds
};

// The mean time per call in each of many rounds: the best round shows the
// cost with the least interference from the rest of the machine.
template <typename F, typename S>
Timing timePerCall(F &&body, S &&setUp, int callsPerRound, int rounds = 41) {
    const double scale = countsPerMicrosecond();
    std::vector<double> means;
    for (int r = 0; r < rounds; ++r) {
        setUp();
        const int64_t t0 = now();
        for (int i = 0; i < callsPerRound; ++i)
            body();
        means.push_back(static_cast<double>(now() - t0) / scale / callsPerRound);
    }
    std::sort(means.begin(), means.end());
    return {means.front(), means[means.size() / 2]};
}

volatile float sink;

// Only the pair distances that a step of 100 seeking members measures, in the
// same numeric form: double differences, float sum of squares, float root.
void pairDistancesOnly(const std::vector<CrowdMember> &members) {
    float total = 0.0f;
    const size_t n = members.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < n; ++k) {
            if (k == i)
                continue;
            const double ex = static_cast<double>(members[i].posX) - members[k].posX;
            const double ez = static_cast<double>(members[i].posZ) - members[k].posZ;
            total += std::sqrt(static_cast<float>(ex * ex + ez * ez));
        }
    sink = total;
}

}  // namespace

int main() {
    SetEnvironmentVariableA("KORVANE_TRACE", "");  // no trace: measure the demo, not the file
    std::srand(1);

    DemoApp app;
    if (!app.init()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    Crowd &crowd = *app.crowd;
    // Walk the crowd a while so the members spread out as in a running demo.
    for (int i = 0; i < 300; ++i)
        crowd.step(30.0f);
    const std::vector<CrowdMember> snapshot = crowd.members;

    int nearPairs = 0;
    for (const CrowdMember &a : snapshot)
        for (const CrowdMember &b : snapshot)
            nearPairs += &a != &b && std::hypot(a.posX - b.posX, a.posZ - b.posZ) <= 4.5f;

    // Every round starts from the same crowd.
    const auto restore = [&] { crowd.members = snapshot; };
    const auto nothing = [] {};
    const int calls = 500;
    const Timing step = timePerCall([&] { crowd.step(30.0f); }, restore, calls);
    const Timing distances = timePerCall([&] { pairDistancesOnly(snapshot); }, nothing, calls);
    crowdFrozen = false;
    fpsTextVisible = true;
    const Timing frame = timePerCall([&] { app.runFrame(); }, restore, calls);
    crowdFrozen = true;
    const Timing frozenFrame = timePerCall([&] { app.runFrame(); }, restore, calls);

    std::printf("                                      best    median (us per call)\n");
    std::printf("Crowd::step, 100 members:          %8.2f  %8.2f\n", step.best, step.median);
    std::printf("9,900 pair distances alone:        %8.2f  %8.2f\n", distances.best,
                distances.median);
    std::printf("DemoApp::runFrame (walking, text): %8.2f  %8.2f\n", frame.best, frame.median);
    std::printf("DemoApp::runFrame (frozen, text):  %8.2f  %8.2f\n", frozenFrame.best,
                frozenFrame.median);
    std::printf("(pairs within 4.5 at the start: %d)\n", nearPairs);
    app.release();
    return 0;
}
