"""QuillonDemo.exe with the recording engine, driven by keys and the mouse."""

import math
import re
import subprocess
import tempfile
import time
import unittest

import harness
import trace
from demo_system import (CAPTION, camera, is_walking, read_trace, start, text_of,
                         trace_frames, wait_frames, wait_until)

F = trace.f32


class DemoInputTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="native-system-")
        self.addCleanup(self.tmp.cleanup)
        self.p, self.folder = start(self.tmp.name)
        self.p.start()
        self.addCleanup(self.p.stop)
        self.p.wait_window(CAPTION)
        wait_frames(self.folder, 3)

    def tearDown(self):
        if self.p.running():
            self.p.key("Escape")
            self.assertEqual(self.p.wait_exit(15), 0)

    def frames_until(self, condition, what, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            shot = trace_frames(self.folder)
            if any(condition(f) for f in shot[-5:]):
                return shot
            if time.monotonic() > deadline:
                self.fail("%s not reached within %s s (%d frames traced)" % (what, timeout, len(shot)))
            time.sleep(0.05)

    def test_space_stops_the_crowd_and_a_second_space_resumes_it(self):
        self.p.key("space")
        self.frames_until(lambda f: not is_walking(f), "a frozen frame")
        count = len(trace_frames(self.folder))
        shot = wait_frames(self.folder, 5)
        self.assertFalse(any(is_walking(f) for f in shot[count:]), "frozen frames only")
        self.p.key("space")
        self.frames_until(is_walking, "a walking frame")

    def test_f9_shows_the_frame_rate_and_hides_it_again(self):
        before = trace_frames(self.folder)
        self.assertTrue(all(text_of(f) is None for f in before))
        self.p.key("F9")
        shot = self.frames_until(lambda f: text_of(f) is not None, "the frame-rate text")
        texts = [text_of(f) for f in shot if text_of(f) is not None]
        for text in texts:
            self.assertRegex(text, r"^FPS: \d+(\.\d+)?$")
            self.assertLessEqual(len(re.sub(r"\D", "", text).lstrip("0")), 6, text)
            self.assertGreater(float(text[5:]), 0.0)
        # The rate is measured at the end of every third frame, so the text
        # can change only from frame 3k to frame 3k + 1 (counting from 1).
        shot = wait_frames(self.folder, 12)
        changes = 0
        for number in range(1, len(shot)):
            before, after = text_of(shot[number - 1]), text_of(shot[number])
            if before is not None and after is not None and before != after:
                self.assertEqual(number % 3, 0, "text changed after frame %d" % number)
                changes += 1
        self.assertGreater(changes, 0, "the measured rate varies from window to window")
        self.p.key("F9")
        self.frames_until(lambda f: text_of(f) is None, "a frame without text")

    def test_w_moves_the_camera_towards_minus_z(self):
        start_pose = camera(trace_frames(self.folder)[-1])
        self.assertEqual(start_pose, (0.0, 2.0, 0.0, 0.0, 0.0))
        self.p.key_down("w")
        wait_frames(self.folder, 5)
        self.p.key_up("w")
        shot = wait_frames(self.folder, 3)
        x, y, z, pitch, yaw = camera(shot[-1])
        self.assertLess(z, -0.1)
        self.assertEqual((x, y, pitch, yaw), (0.0, 2.0, 0.0, 0.0))
        # Released: it stands still.
        self.assertEqual(camera(wait_frames(self.folder, 3)[-1])[2], z)

    def test_a_mouse_move_turns_the_camera(self):
        self.p.mouse_move_relative(10, 0)
        shot = self.frames_until(lambda f: camera(f)[4] != 0.0, "a turn")
        self.assertEqual([camera(f)[4] for f in shot if camera(f)[4] != 0.0][0], F(-3.0),
                         "10 pixels right turn the yaw by -3 degrees")
        self.p.mouse_move_relative(0, 5)  # down: the pitch goes down
        shot = self.frames_until(lambda f: camera(f)[3] != 0.0, "a pitch")
        self.assertAlmostEqual([camera(f)[3] for f in shot if camera(f)[3] != 0.0][0], -1.5, places=5)

    def test_f1_switches_to_the_display_size_and_back(self):
        self.p.key("F1")
        calls = wait_until(self.folder, lambda c: any(x.line == "resize(0, 0, 1024, 768)" for x in c),
                           what="the full-screen viewport")
        aspect = [c for c in calls if c.name == "setCameraParam"][-1]
        self.assertEqual(aspect.args, (2, 1, F(1024 / 768)))
        seen = len(calls)
        self.p.key("F1")
        calls = wait_until(self.folder, lambda c: any(x.name == "resize" for x in c[seen:]),
                           what="the windowed viewport")
        w, h = [c for c in calls[seen:] if c.name == "resize"][-1].args[2:]
        self.assertLess(w, 800, "800 by 600 is the outer size now")
        self.assertLess(h, 600)
        self.assertGreater(w, 700)
        self.assertGreater(h, 500)
        wait_frames(self.folder, 3)

    def cursor(self):
        where = dict(f.split(":") for f in self.p.xdotool("getmouselocation").split() if ":" in f)
        return int(where["x"]), int(where["y"])

    def wait_cursor_home(self, what):
        deadline = time.monotonic() + 15
        while self.cursor() != (160, 120):
            if time.monotonic() > deadline:
                self.fail("the cursor was not put back at (160, 120) %s; it is at %s"
                          % (what, self.cursor()))
            time.sleep(0.02)

    def test_every_frame_puts_the_cursor_back_at_160_120(self):
        self.assertEqual(self.cursor(), (160, 120), "put there at start-up")
        # Points over the window: without a window manager the X focus
        # follows the pointer, and a pointer outside takes the focus away.
        for x, y in ((500, 400), (30, 560), (790, 60)):
            self.p.xdotool("mousemove", x, y)
            self.wait_cursor_home("after a move to (%d, %d)" % (x, y))
            # And it stays there while the frames go on.
            wait_frames(self.folder, 3)
            self.assertEqual(self.cursor(), (160, 120))

    def test_no_frame_runs_while_another_window_is_active(self):
        # A second program's window, in front on the same display and Wine
        # server, takes the activation from the demo.
        env = harness._wine_env(self.p.prefix, self.p.display, None)
        other = subprocess.Popen(
            ["wine", str(harness.tests_bin_path("harness_probe.exe")), "In front", "204060", "0", "0"],
            cwd=self.tmp.name, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 20
            while True:
                try:
                    front = int(self.p.xdotool("search", "--onlyvisible", "--name", "^In front$").split()[0])
                    break
                except harness.HarnessError:
                    pass
                if other.poll() is not None or time.monotonic() > deadline:
                    self.fail("the second window did not show (status %s)" % other.poll())
                time.sleep(0.05)
            # The demo stops drawing once the activation has moved.
            deadline = time.monotonic() + 10
            count = len(trace_frames(self.folder))
            while True:
                time.sleep(0.3)
                now = len(trace_frames(self.folder))
                if now == count:
                    break
                if time.monotonic() > deadline:
                    self.fail("frames still ran with the other window in front (%d more)" % (now - count))
                count = now
            # Nothing for a while: no frame runs while the demo is inactive.
            time.sleep(1.0)
            self.assertEqual(len(trace_frames(self.folder)), count, "a frame ran while inactive")
            self.assertTrue(self.p.running())
            # The other window closes; a click on the demo makes it active again.
            harness._Xlib.send_delete_window(self.p.display, front)
            self.assertEqual(other.wait(15), 0, "the second program ended on its close")
            self.p.mouse_move(400, 300)
            self.p.click()
            wait_frames(self.folder, 3)
        finally:
            if other.poll() is None:
                other.kill()
                other.wait()

    def test_leaving_from_full_screen_ends_as_from_a_window(self):
        self.p.key("F1")
        wait_until(self.folder, lambda c: any(x.line == "resize(0, 0, 1024, 768)" for x in c),
                   what="the full-screen viewport")
        wait_frames(self.folder, 3)
        self.p.key("Escape")
        self.assertEqual(self.p.wait_exit(15), 0)
        calls = read_trace(self.folder)
        self.assertEqual(trace.names(calls[-3:]), ["swapBuffers", "release", "releaseOpenGL"])
