"""QuillonPort.exe as a whole, beside the recording engine libraries: what it
asks of the engine at start-up, in a frame, on each key and when it closes."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
import trace

CAPTION = "Quillon - Korvane Sample"
MEMBERS = 100
BOX_LOG = "boxes.txt"
APP_MESSAGE = ("Failed to init application\\nMake sure you have an OpenGL 2.0 compatible "
               "graphics card with the latest drivers installed!")


def failure_box(text):
    """A start-up failure box as window_hooks.dll reads it: no owner (the main
    window is hidden or missing, so no window is active), "Error", the text,
    the exclamation mark and one OK button."""
    return 'owner=none caption="Error" text="%s" icon=exclamation buttons=OK' % text


def scratch():
    parent = pathlib.Path(os.environ.get("QUILLON_BUILD_DIR") or tempfile.gettempdir())
    parent = parent / "system-tests"
    parent.mkdir(parents=True, exist_ok=True)
    return pathlib.Path(tempfile.mkdtemp(prefix="port-", dir=parent))


def calls_in(folder):
    path = folder / "korvane-trace.txt"
    return trace.read(path) if path.exists() else []


def frames(calls):
    """The calls of each complete frame: from after one swapBuffers to the next."""
    swaps = [i for i, c in enumerate(calls) if c.name == "swapBuffers"]
    return [calls[a + 1:b + 1] for a, b in zip(swaps, swaps[1:])]


def start_up(calls):
    """The calls up to the first viewport's aspect ratio, the end of start-up."""
    for i, c in enumerate(calls):
        if c.name == "setCameraParam":
            return calls[:i + 1]
    return calls


class PortRun(unittest.TestCase):
    def setUp(self):
        self.folder = scratch()
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def run_port(self, env=None, screen=(1024, 768), hooks=False, window_manager=False):
        """Starts QuillonPort.exe; with hooks, through with_window_hooks.exe, whose
        hook inside the port reads each message box (boxes()) and refuses
        windows of the class in QUILLON_REFUSE_CLASS."""
        harness.program_folder(self.folder, harness.bin_path("QuillonPort.exe"), content=False)
        exe, args = self.folder / "QuillonPort.exe", ()
        if hooks:
            harness.prepare_folder(self.folder, harness.tests_bin_path("with_window_hooks.exe"),
                                   harness.tests_bin_path("window_hooks.dll"))
            exe, args = self.folder / "with_window_hooks.exe", ("QuillonPort.exe",)
            env = dict(env or {}, QUILLON_BOX_LOG=BOX_LOG)
        program = harness.WinProgram(exe, self.folder, args=args, env=env, screen=screen,
                                     window_manager=window_manager)
        self.addCleanup(program.stop)
        return program.start()

    def boxes(self):
        path = self.folder / BOX_LOG
        return path.read_text().splitlines() if path.exists() else []

    def wait_boxes(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.boxes()) < count:
            if time.monotonic() > deadline:
                self.fail("%d message boxes read, not %d" % (len(self.boxes()), count))
            time.sleep(0.05)
        return self.boxes()

    def wait_trace(self, what, predicate, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            calls = calls_in(self.folder)
            if predicate(calls):
                return calls
            if time.monotonic() > deadline:
                self.fail("no %s within %s s; the trace ends:\n%s"
                          % (what, timeout, "\n".join(c.line for c in calls[-8:])))
            time.sleep(0.05)

    def wait_window_size(self, program, width, height, timeout=10):
        """Waits until the X window of the program shows width by height pixels."""
        deadline = time.monotonic() + timeout
        while True:
            shown = program.xdotool("getwindowgeometry", "--shell", program.window)
            size = dict(line.split("=", 1) for line in shown.split())
            if (int(size["WIDTH"]), int(size["HEIGHT"])) == (width, height):
                return
            if time.monotonic() > deadline:
                self.fail("the window shows %sx%s, not %dx%d"
                          % (size["WIDTH"], size["HEIGHT"], width, height))
            time.sleep(0.05)

    def wait_frames(self, count, since=0):
        return self.wait_trace("%d frames" % count,
                               lambda calls: len(frames(calls[since:])) >= count)


class StartUpAndFrame(PortRun):
    def test_start_up_matches_the_native_demo(self):
        native_folder = self.folder / "native"
        harness.program_folder(native_folder, harness.bin_path("QuillonDemo.exe"), content=False)
        with harness.WinProgram(native_folder / "QuillonDemo.exe", native_folder) as native:
            native.wait_window(CAPTION)
            deadline = time.monotonic() + 15
            while not any(c.name == "setCameraParam" for c in calls_in(native_folder)):
                self.assertLess(time.monotonic(), deadline, "native demo never set its aspect")
                time.sleep(0.05)
        expected = start_up(calls_in(native_folder))

        port = self.run_port()
        port.wait_window(CAPTION)
        actual = start_up(self.wait_frames(1))

        self.assertEqual([c.name for c in actual], [c.name for c in expected])
        self.assertEqual(actual[0].name, "initOpenGL")
        # Everything but the crowd's own placement is the same call with the same values;
        # the port's crowd starts from a fixed seed at member 1 of the circle.
        crowd = [i for i, c in enumerate(actual) if c.name == "setupModelAnimStage"]
        fixed = list(range(1, crowd[0] - 1)) + list(range(len(actual) - 2, len(actual)))
        for i in fixed:
            self.assertEqual(actual[i].line, expected[i].line)
        self.assertEqual(actual[-2].line, "resize(0, 0, 800, 600)")
        self.assertEqual(actual[-1].line, "setCameraParam(2, 1, 1.33333337) = 1")
        first = actual[crowd[0] + 1]
        self.assertEqual(first.args[1:4], (trace.f32(1.255174585608595), trace.f32(0.02),
                                           trace.f32(19.960574559857797)))

    def test_a_tick_steps_the_crowd_then_draws_and_swaps(self):
        port = self.run_port()
        port.wait_window(CAPTION)
        frame = frames(self.wait_frames(2))[0]
        names = [c.name for c in frame]
        self.assertEqual(names, ["setNodeTransform", "setModelAnimParams"] * MEMBERS
                         + ["setNodeTransform", "showOverlay", "render", "swapBuffers"])
        self.assertEqual(frame[-4].line, "setNodeTransform(2, 0, 2, 0, 0, 0, 0, 1, 1, 1) = 1")
        self.assertEqual(frame[-3].line,
                         "showOverlay(0.75, 0, 0, 0, 1, 0, 1, 0, 1, 0.200000003, 1, 1, "
                         "0.75, 0.200000003, 0, 1, 7, 2)")
        self.assertTrue(port.running())


class WindowStates(PortRun):
    """The frame timer ticks whatever the window's state, where QuillonDemo's
    loop stops while its window is inactive."""

    def pointer(self, port):
        where = dict(l.split("=", 1) for l in port.xdotool("getmouselocation", "--shell").split())
        return int(where["X"]), int(where["Y"])

    def assert_ticking(self, port, state):
        """Frames go on, and a tick puts the pointer back at the rest point."""
        port.mouse_move(600, 500)
        mark = len(calls_in(self.folder))
        for frame in frames(self.wait_frames(3, since=mark)[mark:]):
            self.assertEqual([c.name for c in frame[-3:]], ["showOverlay", "render", "swapBuffers"],
                             state)
        self.assertEqual(self.pointer(port), (160, 120), "pointer not back at rest " + state)

    def test_ticks_go_on_while_another_window_is_active_and_while_minimised(self):
        port = self.run_port(window_manager=True)
        main = port.wait_window(CAPTION)
        self.wait_frames(2)

        port.start_beside("notepad")
        deadline = time.monotonic() + 20
        while True:
            active = int(port.xdotool("getactivewindow").strip() or 0)
            if active != main and "Notepad" in port.xdotool("getwindowname", active):
                break
            self.assertLess(time.monotonic(), deadline, "notepad never took the activation")
            time.sleep(0.1)
        self.assert_ticking(port, "while notepad is active")

        port.xdotool("windowactivate", "--sync", main)
        port.xdotool("windowminimize", "--sync", main)
        state = subprocess.run(["xprop", "-id", str(main), "WM_STATE"], text=True,
                               env=dict(os.environ, DISPLAY=port.display),
                               stdout=subprocess.PIPE, check=True).stdout
        self.assertIn("Iconic", state)
        self.assert_ticking(port, "while minimised")


class Keys(PortRun):
    def test_space_f9_f1_then_esc(self):
        port = self.run_port(screen=(1280, 720))
        port.wait_window(CAPTION)
        start = len(self.wait_frames(2))

        port.key("F9")
        calls = self.wait_trace("frame-rate text", lambda calls: any(
            c.name == "showText" for c in calls[start:]))
        text = [c for c in calls[start:] if c.name == "showText"][0]
        self.assertTrue(text.args[0].startswith("FPS: "), text.line)
        self.assertEqual(text.args[1:], (0, trace.f32(0.95), trace.f32(0.03), 0, 1))

        port.key("space")
        calls = self.wait_trace("a frozen frame", lambda calls: any(
            "setModelAnimParams" not in [c.name for c in f] for f in frames(calls[start:])))
        frozen = [f for f in frames(calls[start:])
                  if "setModelAnimParams" not in [c.name for c in f]][0]
        self.assertEqual([c.name for c in frozen],
                         ["setNodeTransform", "showText", "showOverlay", "render",
                          "swapBuffers"])
        mark = len(calls)
        port.key("space")
        self.wait_trace("the crowd walking again", lambda calls: any(
            "setModelAnimParams" in [c.name for c in f] for f in frames(calls[mark:])))

        mark = len(calls_in(self.folder))
        port.key("F1")
        calls = self.wait_trace("the full-screen viewport", lambda calls: any(
            c.name == "resize" for c in calls[mark:]))
        resize = [i for i, c in enumerate(calls) if c.name == "resize" and i >= mark][0]
        self.assertEqual(calls[resize].line, "resize(0, 0, 1280, 720)")
        self.assertEqual(calls[resize + 1].line, "setCameraParam(2, 1, 1.77777779) = 1")
        self.wait_window_size(port, 1280, 720)  # on screen too, not only to Win32

        mark = len(calls)
        port.key("F1")
        calls = self.wait_trace("the windowed viewport", lambda calls: any(
            c.name == "resize" for c in calls[mark:]))
        resize = [i for i, c in enumerate(calls) if c.name == "resize" and i >= mark][0]
        self.assertEqual(calls[resize].line, "resize(0, 0, 800, 600)")
        self.assertEqual(calls[resize + 1].line, "setCameraParam(2, 1, 1.33333337) = 1")
        self.wait_window_size(port, 800, 600)

        port.key("Escape")
        self.assertEqual(port.wait_exit(10), 1)
        names = [c.name for c in calls_in(self.folder)]
        self.assertNotIn("release", names)
        self.assertNotIn("releaseOpenGL", names)

    def test_pressing_without_release_does_nothing(self):
        port = self.run_port()
        port.wait_window(CAPTION)
        self.wait_frames(1)
        port.key_down("Escape")
        mark = len(calls_in(self.folder))
        self.wait_frames(3, since=mark)
        self.assertTrue(port.running())
        port.key_up("Escape")
        self.assertEqual(port.wait_exit(10), 1)


class CameraInput(PortRun):
    def camera(self, calls):
        return [c for c in calls if c.name == "setNodeTransform" and c.args[0] == 2]

    def test_mouse_turns_and_w_moves_the_camera(self):
        port = self.run_port()
        port.wait_window(CAPTION)
        mark = len(self.wait_frames(2))
        # Every tick puts the pointer back at (160, 120): an offset of 10 right and 5 up.
        port.mouse_move_relative(10, -5)
        calls = self.wait_trace("a turned camera", lambda calls: any(
            c.args[5] != 0 for c in self.camera(calls[mark:])))
        turned = [c for c in self.camera(calls[mark:]) if c.args[5] != 0][0]
        self.assertEqual(turned.args[1:7], (0, 2, 0, 1.5, -3, 0))

        mark = len(calls)
        port.key_down("w")
        calls = self.wait_trace("a moved camera", lambda calls: any(
            c.args[3] != 0 for c in self.camera(calls[mark:])))
        port.key_up("w")
        moved = [c for c in self.camera(calls[mark:]) if c.args[3] != 0][0]
        # Forward along the view, which the mouse turned 3 degrees right and 1.5 up of -Z.
        self.assertLess(moved.args[3], 0)
        self.assertGreater(moved.args[1], 0)
        self.assertGreater(moved.args[2], 2)


class Closing(PortRun):
    def test_closing_the_window_releases_opengl_then_the_engine(self):
        port = self.run_port()
        port.wait_window(CAPTION)
        self.wait_frames(1)
        port.close_window()
        self.assertEqual(port.wait_exit(10), 0)
        tail = [c.line for c in calls_in(self.folder)][-3:]
        self.assertEqual(tail, ["swapBuffers()", "releaseOpenGL()", "release()"])

    def close_by(self, *keys):
        port = self.run_port()
        port.wait_window(CAPTION)
        self.wait_frames(1)
        for key in keys:
            port.key(key)
        self.assertEqual(port.wait_exit(10), 0)
        names = [c.name for c in calls_in(self.folder)]
        # close_ ran once, after the last frame: OpenGL, then the engine.
        self.assertEqual(names[-3:], ["swapBuffers", "releaseOpenGL", "release"])
        self.assertEqual((names.count("releaseOpenGL"), names.count("release")), (1, 1))

    def test_alt_f4_closes_the_window(self):
        self.close_by("alt+F4")

    def test_close_in_the_system_menu_closes_the_window(self):
        # Alt+Space opens the window's system menu; C is its Close item.
        self.close_by("alt+space", "c")

    def start_failure(self, env, text):
        port = self.run_port(env=env, hooks=True)
        port.wait_window("Error")
        self.assertNotIn(CAPTION, [port.xdotool("getwindowname", w).strip()
                                   for w in port.windows()])
        self.assertEqual(self.wait_boxes(1), [failure_box(text)])
        port.key("Return")
        self.assertEqual(port.wait_exit(10), 1)  # one box only: it ends on the first answer
        self.assertEqual(len(self.boxes()), 1)
        return [c.line for c in calls_in(self.folder)]

    def test_opengl_failure_shows_one_box_and_closes(self):
        lines = self.start_failure({"KORVANE_FAIL_OPENGL": "1"}, "Failed to initalize OpenGL")
        self.assertEqual(len(lines), 3, lines)
        self.assertTrue(lines[0].startswith("initOpenGL(") and lines[0].endswith(") = 0"))
        self.assertEqual(lines[1:], ["releaseOpenGL()", "release()"])

    def test_engine_failure_shows_the_box_and_closes(self):
        lines = self.start_failure({"KORVANE_FAIL_INIT": "1"}, APP_MESSAGE)
        self.assertEqual(len(lines), 4, lines)
        self.assertTrue(lines[0].endswith(") = 1"))
        self.assertEqual(lines[1:], ['init("pipeline.xml") = 0', "releaseOpenGL()", "release()"])

    def test_window_failure_shows_the_box_and_calls_no_engine_function(self):
        # The kit's window class: inside the port, CreateWindowExA refuses it.
        lines = self.start_failure({"QUILLON_REFUSE_CLASS": "GuiKitWindow"},
                                   "Failed to create window")
        self.assertEqual(lines, [])


class RealLibraries(PortRun):
    def test_the_real_engine_draws_the_scene_and_closes(self):
        harness.program_folder(self.folder, harness.bin_path("QuillonPort.exe"),
                               engine="real", utils="real")
        with harness.WinProgram(self.folder / "QuillonPort.exe", self.folder) as port:
            port.wait_window(CAPTION, timeout=60)
            shown = port.xdotool("getwindowgeometry", "--shell", port.window)
            where = dict(line.split("=", 1) for line in shown.split())
            x, y = int(where["X"]), int(where["Y"])
            deadline = time.monotonic() + 60
            while True:
                client = port.screenshot().crop(x, y, 800, 600)
                # A drawn frame has sky, floor, people and logo: many colours, not
                # the black of the window's background.
                if len(client.colours()) > 200:
                    break
                self.assertLess(time.monotonic(), deadline, "no frame drawn in the window")
                time.sleep(0.2)
            port.close_window()
            self.assertEqual(port.wait_exit(30), 0)


class MissingLibrary(unittest.TestCase):
    def test_missing_engine_library_reports_and_ends_with_status_1(self):
        folder = scratch()
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        harness.program_folder(folder, harness.bin_path("QuillonPort.exe"), engine=None,
                               content=False)
        with harness.TerminalProgram(folder / "QuillonPort.exe", folder) as program:
            screen = program.wait_text("Press any key to exit.")
            self.assertIn("Couldn't open the Korvane DLL", screen)
            program.send_keys("x")
            self.assertEqual(program.wait_exit(10), 1)


if __name__ == "__main__":
    unittest.main()
