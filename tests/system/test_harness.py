"""The system-test harness drives a real window under Wine and cleans up after itself."""

import os
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import harness

PROBE = "harness_probe.exe"


def events(folder):
    path = pathlib.Path(folder) / "events.txt"
    return path.read_text().split("\n") if path.exists() else []


def wait_for_event(folder, line, timeout=10):
    deadline = time.monotonic() + timeout
    while line not in events(folder):
        if time.monotonic() > deadline:
            raise AssertionError("%r not logged; log: %r" % (line, events(folder)))
        time.sleep(0.05)


def describe(pids):
    out = []
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                out.append("%d %s" % (pid, f.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            out.append("%d (gone)" % pid)
    return out


class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="harness-test-")
        self.addCleanup(self.tmp.cleanup)

    def folder(self, name="run"):
        return harness.prepare_folder(pathlib.Path(self.tmp.name) / name,
                                      harness.tests_bin_path(PROBE))

    def assertNothingLeft(self, session):
        # Every Wine process of the session carries its private prefix. (A
        # display number is reused, and with it stale DISPLAY values of others.)
        self.assertEqual(describe(harness.processes_of(session.prefix)), [])
        self.assertFalse(harness.alive(session._xvfb.pid), "Xvfb still running")
        for pid in session._kill_pids:
            self.assertFalse(harness.alive(pid), "process %d still running" % pid)
        self.assertFalse(session.prefix.exists(), "private prefix left behind")

    def test_keys_mouse_pixels_and_exit_status(self):
        folder = self.folder()
        with harness.WinProgram(folder / PROBE, folder, ["Harness Probe", "336699", 7, 9]) as p:
            p.wait_window("Harness Probe")
            wait_for_event(folder, "open")
            # The client area starts below the caption; its middle is surely inside.
            shot = p.screenshot(pathlib.Path(self.tmp.name) / "shot.png")
            self.assertEqual((shot.width, shot.height), (1024, 768))
            self.assertEqual(shot.pixel(200, 170), (0x33, 0x66, 0x99))
            self.assertTrue((pathlib.Path(self.tmp.name) / "shot.png").stat().st_size > 0)

            # A held key does not repeat: the display runs without auto-repeat.
            p.key_down("space")
            time.sleep(1.0)
            p.key_up("space")
            p.key("F9")
            wait_for_event(folder, "keyup 0x78")

            p.mouse_move(200, 150)
            wait_for_event(folder, "mouse 200 150")
            p.mouse_move_relative(10, -5)
            wait_for_event(folder, "mouse 210 145")

            p.key("Escape")
            self.assertEqual(p.wait_exit(10), 7)
        keys = [e for e in events(folder) if e.startswith("key")]
        self.assertEqual(keys, ["keydown 0x20", "keyup 0x20", "keydown 0x78", "keyup 0x78",
                                "keydown 0x1B", "keyup 0x1B"])
        self.assertEqual(events(folder)[-2:], ["exit 7", ""])
        self.assertNothingLeft(p)

    def test_close_window_arrives_as_wm_close(self):
        folder = self.folder()
        with harness.WinProgram(folder / PROBE, folder, ["Closing", "FF0000", 7, 9]) as p:
            p.wait_window("Closing")
            p.close_window()
            self.assertEqual(p.wait_exit(10), 9)
        self.assertIn("close", events(folder))
        self.assertNothingLeft(p)

    def test_two_programs_at_once_each_get_their_keys(self):
        a, b = self.folder("a"), self.folder("b")
        with harness.WinProgram(a / PROBE, a, ["Probe A", "FF0000", 3, 0]) as pa, \
                harness.WinProgram(b / PROBE, b, ["Probe B", "00FF00", 4, 0]) as pb:
            pa.wait_window("Probe A")
            pb.wait_window("Probe B")
            self.assertNotEqual(pa.display, pb.display)
            pb.key("Escape")
            pa.key("Escape")
            self.assertEqual(pb.wait_exit(10), 4)
            self.assertEqual(pa.wait_exit(10), 3)

    def test_a_timeout_still_ends_everything(self):
        folder = self.folder()
        with self.assertRaises(harness.Timeout):
            with harness.WinProgram(folder / PROBE, folder, ["Stays", "000000", 1, 1]) as p:
                p.wait_window("Stays")
                p.wait_exit(0.5)
        self.assertNothingLeft(p)

    def test_a_program_that_ends_early_fails_the_window_wait_at_once(self):
        folder = self.folder()
        with harness.WinProgram(folder / PROBE, folder, ["bad", "arguments"]) as p:
            start = time.monotonic()
            with self.assertRaisesRegex(harness.HarnessError, "status 2"):
                p.wait_window("never", timeout=30)
            self.assertLess(time.monotonic() - start, 20)

    def test_a_killed_test_process_is_cleaned_up_by_the_watchdog(self):
        folder = self.folder()
        child = textwrap.dedent("""
            import sys, time, harness
            p = harness.WinProgram(sys.argv[1] + "/harness_probe.exe", sys.argv[1],
                                   ["Orphan", "000000", 0, 0]).start()
            p.wait_window("Orphan")
            print(p.prefix, p.display, p._xvfb.pid, flush=True)
            time.sleep(600)
        """)
        with subprocess.Popen([sys.executable, "-c", child, str(folder)],
                              stdout=subprocess.PIPE, text=True) as proc:
            try:
                prefix, display, xvfb = proc.stdout.readline().split()
            finally:
                proc.kill()  # as ctest does at a timeout: no chance to clean up
        self.assertTrue(harness.processes_of(prefix), "nothing was running")
        deadline = time.monotonic() + 15
        while harness.processes_of(prefix) or os.path.exists(prefix):
            self.assertLess(time.monotonic(), deadline, "left behind after the kill")
            time.sleep(0.2)
        self.assertFalse(harness.alive(int(xvfb)))

    def test_console_text_and_a_key_in_a_terminal(self):
        folder = self.folder()
        with harness.run_in_terminal(folder / PROBE, folder,
                                     ["--console", "No library here\r\nPress any key.", 5]) as t:
            screen = t.wait_text("Press any key.")
            self.assertIn("No library here\nPress any key.", screen)
            t.send_keys("x")
            self.assertEqual(t.wait_exit(10), 5)
        self.assertNothingLeft(t)


class ImageTest(unittest.TestCase):
    def test_reads_binary_ppm_and_bounds_checks(self):
        image = harness.Image.from_ppm(b"P6\n# made by hand\n2 1\n255\n" + bytes([1, 2, 3, 4, 5, 6]))
        self.assertEqual(image.pixel(1, 0), (4, 5, 6))
        self.assertEqual(image.colours(), {(1, 2, 3), (4, 5, 6)})
        self.assertEqual(image.crop(1, 0, 1, 1).pixel(0, 0), (4, 5, 6))
        for x, y in ((2, 0), (0, 1), (-1, 0)):
            with self.assertRaises(IndexError):
                image.pixel(x, y)
        for blob in (b"P3\n1 1\n255\n000", b"P6\n2 2\n255\n" + bytes(3), b"", b"P6\n1"):
            with self.assertRaises(harness.HarnessError):
                harness.Image.from_ppm(blob)


if __name__ == "__main__":
    unittest.main()
