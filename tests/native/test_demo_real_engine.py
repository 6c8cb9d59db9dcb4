"""QuillonDemo.exe with the real engine libraries and content of the build."""

import os
import tempfile
import time
import unittest

import harness
from demo_system import CAPTION, demo_folder

NEEDED = ("Korvane.dll", "KorvaneUtils.dll", "pipeline.xml", "content")


def demo_processes(session):
    """Processes of the session whose command line names the demo."""
    found = []
    for pid in harness.processes_of(session.prefix, session.display):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"QuillonDemo" in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


class DemoRealEngineTest(unittest.TestCase):
    def wait_shot(self, p, condition, what, timeout=30):
        """Screenshots until one meets condition; that one."""
        deadline = time.monotonic() + timeout
        while True:
            shot = p.screenshot()
            if condition(shot):
                return shot
            if not p.running():
                self.fail("the demo ended (status %s) before %s\n%s" % (p.returncode, what, p.output()))
            if time.monotonic() > deadline:
                self.fail("no %s within %s s" % (what, timeout))
            time.sleep(0.05)

    def test_runs_a_few_seconds_and_ends_on_escape(self):
        missing = [n for n in NEEDED if not harness.bin_path(n).exists()]
        self.assertEqual(missing, [], "not built in %s" % harness.bin_path())
        with tempfile.TemporaryDirectory(prefix="native-real-") as tmp:
            folder = demo_folder(tmp, engine="real")
            with harness.WinProgram(folder / "QuillonDemo.exe", folder) as p:
                p.wait_window(CAPTION)
                # The client area (below the caption, inside the frame) shows
                # a scene, and the frames go on: the picture changes.
                first = self.wait_shot(p, lambda s: len(s.crop(10, 40, 780, 560).colours()) > 50,
                                       "a drawn scene")
                self.wait_shot(p, lambda s: s.crop(10, 40, 780, 560).data != first.crop(10, 40, 780, 560).data,
                               "a later frame")
                self.assertTrue(p.running())
                first.save(os.path.join(tmp, "demo.png"))
                p.key("Escape")
                self.assertEqual(p.wait_exit(20), 0)
                self.assertEqual(demo_processes(p), [], "nothing of the demo left running")
