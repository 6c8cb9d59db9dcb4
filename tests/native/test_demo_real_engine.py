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
    def test_runs_a_few_seconds_and_ends_on_escape(self):
        missing = [n for n in NEEDED if not harness.bin_path(n).exists()]
        if missing:
            self.skipTest("not built: " + ", ".join(missing))
        with tempfile.TemporaryDirectory(prefix="native-real-") as tmp:
            folder = demo_folder(tmp, engine="real")
            with harness.WinProgram(folder / "QuillonDemo.exe", folder) as p:
                p.wait_window(CAPTION)
                time.sleep(3)
                self.assertTrue(p.running())
                # The client area (below the caption, inside the frame) shows a scene.
                shot = p.screenshot(os.path.join(tmp, "demo.png"))
                self.assertGreater(len(shot.crop(10, 40, 780, 560).colours()), 50)
                p.key("Escape")
                self.assertEqual(p.wait_exit(20), 0)
                self.assertEqual(demo_processes(p), [], "nothing of the demo left running")
