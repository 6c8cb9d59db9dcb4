// Frame cost of the demo's full scene against an empty frame (clear and swap)
// on the same 800 by 600 window, and the engine's own CPU time per frame for
// the hundred animated people. Run by hand: it measures, it asserts nothing.
//
//   scene_benchmark [run folder with pipeline.xml and content/] [seconds per phase]
#include <windows.h>
#include <psapi.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KorvaneUtils.h"
#include "demo_app.h"
#include "content_files.h"
#include "engine_probe.h"
#include "program_state.h"
#include "seconds_clock.h"

namespace {

// Compares the frame rate of an empty frame with that of the full demo scene in one window, then
// times the engine by itself with a recording renderer. main enters the run folder first, because
// later file paths are relative to it, then opens the window and OpenGL before anything is drawn.
// The same measure template drives the three phases, each giving it one frame as a callable.
// Memory is sampled early and late in the full scene; the figure is the commit charge of the
// process (PagefileUsage), which the report prints as private bytes.
size_t workingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// Drains the queue without waiting, so a frame is not held up when no message is there. It runs in
// each windowed frame to keep the window responsive.
void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

HWND createWindow() {
    WNDCLASSA wc{};
    // The window keeps one device context of its own, so the one main fetches stays valid for
    // OpenGL until the window is destroyed.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KorvaneBenchmark";
    RegisterClassA(&wc);
    RECT r{0, 0, 800, 600};
    // Grows the rectangle by border and title bar so that the client area is 800 by 600. Left and
    // top become negative, which is why the size below is taken as a difference.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hwnd = CreateWindowA("KorvaneBenchmark", "Korvane benchmark",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    pumpMessages();
    return hwnd;
}

// Frames per second of `frame` over about `seconds`, after a short warm-up.
template <class F> double measure(F &&frame, double seconds, int *framesOut = nullptr) {
    for (int i = 0; i < 10; ++i)
        frame();
    int frames = 0;
    double start = secondsNow(), elapsed = 0;
    // The clock is read in the condition, so when the loop ends elapsed covers the last frame as
    // well: 181 frames in 3.01 s give 60.1, not 181 / 3.
    while ((elapsed = secondsNow() - start) < seconds) {
        frame();
        ++frames;
    }
    if (framesOut)
        *framesOut = frames;
    return frames / elapsed;
}

// The engine alone, in-process with the recording renderer: animation,
// skinning matrices and the frame's draw list for 100 walking people.
double engineCpuMicroseconds(double seconds) {
    kv::EngineProbe engine(
        [](kv::EngineError *) { return std::make_unique<kv::RecordingBackend>(); });
    std::vector<char> bytes;
    if (!kvtest::readFile("pipeline.xml", bytes) ||
        !engine.initFromMemory(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()))
        return -1;
    for (int t = 0; t < 8; ++t)
        engine.setResourcePath(t, kvtest::kContentFolders[t]);
    KvResource man = engine.addResource(KvResourceType_SceneGraph, "man.scene.xml", 0);
    KvResource walk = engine.addResource(KvResourceType_Animation, "man.anim", 0);
    // Loading one resource can register others, so the loop asks again until nothing is left. A
    // file that cannot be read is still reported, as a null load; otherwise the same resource
    // would be offered forever.
    for (KvResource res; (res = engine.queryUnloadedResource()) != 0;) {
        std::string path =
            std::string("content/") + engine.getResourcePath(engine.getResourceType(res)) + "/" +
            static_cast<const char *>(engine.getResourceData(res, KvResourceData_Name));
        if (kvtest::readFile(path, bytes))
            engine.loadResource(res, bytes.data(), static_cast<uint32_t>(bytes.size()));
        else
            engine.loadResource(res, nullptr, 0);
    }
    // Spawned as the crowd spawns them; a walk that is not staged would
    // measure people standing in their bind pose.
    std::vector<KvNode> people;
    for (int i = 0; i < 100; ++i) {
        KvNode n = engine.addNodes(KvRootNode, man);
        if (!engine.setupModelAnimStage(n, 0, walk, "", false)) {
            std::fprintf(stderr, "the walk cannot be staged on the node addNodes returns\n");
            return -1;
        }
        people.push_back(n);
    }
    float time = 0;
    auto frame = [&] {
        time += 1.0f;
        for (size_t i = 0; i < people.size(); ++i) {
            // Places the people on a grid of ten per row, 2 units apart: number 37 stands at x 14,
            // z 6. The rotation about Y grows by one degree per frame.
            const float transform[9] = {
                float(i % 10) * 2, 0.02f, float(i / 10) * 2, 0, time, 0, 1, 1, 1};
            engine.setNodeTransform(people[i], transform);
            // Adding the index shifts each person's animation time, so that they are not all in
            // the same pose.
            engine.setModelAnimParams(people[i], 0, time + float(i), 1.0f);
        }
        engine.render();
        auto *recorder = static_cast<kv::RecordingBackend *>(engine.backend());
        // The recorder appends each rendered frame; without this the list would grow for the whole
        // run and its memory would weigh on the timing.
        recorder->frames.clear();
    };
    double fps = measure(frame, seconds);
    // Turns frames per second into microseconds per frame: 2000 fps become 500.
    return 1e6 / fps;
}

}  // namespace

int main(int argc, char **argv) {
    std::string runFolder = argc > 1 ? argv[1] : ".";
    double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    if (!SetCurrentDirectoryA(runFolder.c_str())) {
        std::fprintf(stderr, "cannot enter %s\n", runFolder.c_str());
        return 2;
    }
    HWND hwnd = createWindow();
    HDC dc = GetDC(hwnd);
    // initOpenGL takes the device context as an int. Windows handles have 32 significant bits, so
    // the narrowing loses nothing.
    if (!initOpenGL(static_cast<int>(reinterpret_cast<intptr_t>(dc)))) {
        std::fprintf(stderr, "initOpenGL failed\n");
        return 2;
    }
    std::printf("OpenGL %s, %s\n", reinterpret_cast<const char *>(glGetString(GL_VERSION)),
                reinterpret_cast<const char *>(glGetString(GL_RENDERER)));

    double emptyFps = measure(
        [&] {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            swapBuffers();
            pumpMessages();
        },
        seconds);

    auto *app = new DemoApp;
    if (!app->init()) {
        std::fprintf(stderr, "DemoApp::init failed\n");
        return 2;
    }
    app->resize(800, 600);
    fpsTextVisible = true;
    size_t memoryBefore = 0;
    int frames = 0;
    double fullFps = measure(
        [&] {
            app->runFrame();
            swapBuffers();
            pumpMessages();
            // The counter also runs during measure's 10 warm-up frames, and the sample is taken in
            // the 51st call. A run with fewer calls leaves memoryBefore at 0.
            if (frames++ == 50)
                memoryBefore = workingSet();
        },
        seconds);
    size_t memoryAfter = workingSet();
    // The app goes while the OpenGL context still exists, and the context goes before the window
    // whose device context it uses.
    app->release();
    delete app;
    releaseOpenGL();
    DestroyWindow(hwnd);

    double cpu = engineCpuMicroseconds(seconds);
    std::printf("empty frame: %.1f fps (%.2f ms)\n", emptyFps, 1000 / emptyFps);
    std::printf("full scene:  %.1f fps (%.2f ms)\n", fullFps, 1000 / fullFps);
    // Frame cost is the inverse of the rate, hence empty over full: 600 fps against 300 gives
    // 2.00.
    std::printf("full / empty frame cost: %.2f\n", emptyFps / fullFps);
    if (cpu < 0)
        std::printf("engine CPU per frame: not measured\n");
    else
        std::printf("engine CPU per frame, 100 animated people: %.0f us\n", cpu);
    std::printf("private bytes after 50 frames: %zu KiB, at the end (%d frames): %zu KiB\n",
                memoryBefore / 1024, frames, memoryAfter / 1024);
    return 0;
}
