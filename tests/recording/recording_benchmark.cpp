// What recording costs a program per engine call, with the trace written to a
// file and with it switched off (KORVANE_TRACE set but empty). Run by hand:
//   build/<tree>/wine-run build/<tree>/recording/recording_benchmark.exe
#include <windows.h>

#include <Korvane.h>

#include <cstdio>
#include <string>

namespace {

double microsecondsPerCall(int calls) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < calls; ++i)
        setNodeTransform(3 + i % 100, 0.25f * i, 0, -1.5f * i, 0, 0.1f * i, 0, 1, 1, 1);
    QueryPerformanceCounter(&end);
    return (end.QuadPart - start.QuadPart) * 1e6 / frequency.QuadPart / calls;
}

}  // namespace

int main() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "recording-benchmark.txt";
    DeleteFileA(path.c_str());
    const int calls = 20000;

    SetEnvironmentVariableA("KORVANE_TRACE", path.c_str());
    microsecondsPerCall(100);  // open the file
    double traced = microsecondsPerCall(calls);
    SetEnvironmentVariableA("KORVANE_TRACE", "");
    double off = microsecondsPerCall(calls);
    std::printf("setNodeTransform, traced to a file: %.2f us per call\n", traced);
    std::printf("setNodeTransform, trace off:        %.2f us per call\n", off);
    std::printf("a frame of 100 walkers (200 calls), traced: %.2f ms\n", traced * 200 / 1000);
    DeleteFileA(path.c_str());
    return 0;
}
