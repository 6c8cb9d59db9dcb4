"""The engine smoke frame, drawn by a real program and checked on a screenshot."""

import pathlib
import tempfile
import time
import unittest

import harness

PROGRAM = "utils_smoke_program.exe"


def log_lines(folder):
    path = pathlib.Path(folder) / "smoke.txt"
    return path.read_text().splitlines() if path.exists() else []


class SmokeScreenshotTest(unittest.TestCase):
    def test_quad_and_text_on_the_screen(self):
        with tempfile.TemporaryDirectory(prefix="utils-smoke-") as tmp:
            folder = harness.prepare_folder(
                pathlib.Path(tmp) / "run", harness.tests_bin_path("utils", PROGRAM),
                harness.bin_path("Korvane.dll"), harness.bin_path("KorvaneUtils.dll"))
            with harness.WinProgram(folder / PROGRAM, folder) as p:
                p.wait_window("KorvaneUtils smoke")
                deadline = time.monotonic() + 20
                # The third frame presented: the first is surely on the screen.
                while "drawn 3" not in log_lines(folder):
                    failed = [l for l in log_lines(folder) if l.startswith("failed")]
                    self.assertFalse(failed, failed)
                    self.assertLess(time.monotonic(), deadline,
                                    "three frames not drawn: %s" % log_lines(folder))
                    time.sleep(0.05)
                shot = p.screenshot(pathlib.Path(tmp) / "smoke.png")
                probes = [l.split(" ", 4) for l in log_lines(folder) if l.startswith("probe ")]
                self.assertTrue(probes)
                for _, x, y, rgb, what in probes:
                    with self.subTest(what):
                        want = tuple(bytes.fromhex(rgb))
                        self.assertEqual(shot.pixel(int(x), int(y)), want)
                p.close_window()
                self.assertEqual(p.wait_exit(10), 0)


if __name__ == "__main__":
    unittest.main()
