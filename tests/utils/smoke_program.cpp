// Shows the smoke frame in a borderless window at the screen's origin until
// the window is closed, for a test that takes a real screenshot of it. Writes
// its content into the working folder and logs to smoke.txt there: the pixels
// the frame must show ("probe x y rrggbb what"), then "drawn 1" to "drawn 3"
// as the first frames are presented, or "failed <step>".
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "KorvaneUtils.h"
#include "smoke_scene.h"

namespace {

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int fail(FILE *log, const char *step) {
    std::fprintf(log, "failed %s\n", step);
    std::fclose(log);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    FILE *log = std::fopen("smoke.txt", "w");
    if (!log)
        return 2;
    namespace fs = std::filesystem;
    if (!kvu_smoke::writeContent(fs::current_path(), KVU_TEST_BIN_DIR, KVU_TEST_FIXTURES))
        return fail(log, "content");

    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KorvaneUtilsSmoke";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "KorvaneUtils smoke",
                                WS_POPUP | WS_VISIBLE, 0, 0, kvu_smoke::kWidth, kvu_smoke::kHeight,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return fail(log, "window");
    HDC dc = GetDC(hwnd);
    if (!initOpenGL(static_cast<int>(reinterpret_cast<uintptr_t>(dc))))
        return fail(log, "initOpenGL");
    kvu_smoke::Materials materials = kvu_smoke::startEngine(fs::current_path());
    if (!materials.font) {
        release();
        releaseOpenGL();
        return fail(log, "engine");
    }
    for (const kvu_smoke::Probe &p : kvu_smoke::kFrameProbes)
        std::fprintf(log, "probe %d %d %02x%02x%02x %s\n", p.x, p.y, GetRValue(p.want),
                     GetGValue(p.want), GetBValue(p.want), p.what);
    std::fflush(log);

    int drawn = 0;
    for (;;) {
        MSG msg;
        bool quit = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                quit = true;
            DispatchMessageA(&msg);
        }
        if (quit)
            break;
        kvu_smoke::requestOverlays(materials);
        render();
        swapBuffers();
        // The first frames are noted as they are presented, so a test can wait
        // for a frame past the first one.
        if (drawn < 3) {
            std::fprintf(log, "drawn %d\n", ++drawn);
            std::fflush(log);
        }
        Sleep(30);
    }
    release();
    releaseOpenGL();
    DestroyWindow(hwnd);
    std::fclose(log);
    return 0;
}
