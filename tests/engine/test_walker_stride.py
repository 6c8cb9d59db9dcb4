"""The walkers of both programs walk with the real engine and content: in
quick runs of shots of the window, two walkers' legs open to a stride and
close again (or close and open), as legs do over a step and a walker in its
bind pose never does. The shots of the strides found are kept for a look in
<build>/system-tests/stride-<program>/."""

import os
import pathlib
import shutil
import tempfile
import time
import unittest

import harness
import stride

CAPTION = "Quillon - Korvane Sample"
NEEDED = ("Korvane.dll", "KorvaneUtils.dll", "pipeline.xml", "content")
# Shots in a run: at 40 to 80 ms each, a run spans at least one step.
SHOTS = 40


def check_stride(test, exe):
    """Runs exe with the real libraries until shots show two walkers' strides; keeps those shots."""
    missing = [n for n in (exe,) + NEEDED if not harness.bin_path(n).exists()]
    test.assertEqual(missing, [], "not built")
    tmp = tempfile.TemporaryDirectory(prefix="walker-stride-")
    test.addCleanup(tmp.cleanup)
    folder = harness.program_folder(pathlib.Path(tmp.name) / "program", harness.bin_path(exe),
                                    engine="real", utils="real")
    build = pathlib.Path(os.environ.get("QUILLON_BUILD_DIR") or tempfile.gettempdir())
    kept = build / "system-tests" / ("stride-" + pathlib.Path(exe).stem)
    shutil.rmtree(kept, ignore_errors=True)
    kept.mkdir(parents=True)

    with harness.WinProgram(folder / exe, folder) as program:
        window = program.wait_window(CAPTION, timeout=60)
        geometry = dict(line.split("=") for line in
                        program.xdotool("getwindowgeometry", "--shell", window).split())
        origin = (int(geometry["X"]), int(geometry["Y"]))
        size = (int(geometry["WIDTH"]), int(geometry["HEIGHT"]))

        deadline = time.monotonic() + 60
        while len(stride.find_legs(stride.grab(program, origin, size))) < 3:
            if time.monotonic() > deadline:
                test.fail("no walkers' legs drawn within 60 s")

        # Two walkers, so that one walker passing behind another at the wrong
        # moment is not taken for a stride.
        deadline = time.monotonic() + 90
        runs = 0
        widest = 0.0
        strides = []
        while True:
            shots = [stride.grab(program, origin, size) for _ in range(SHOTS)]
            runs += 1
            tracks = stride.Tracks()
            for shot in shots:
                tracks.add(stride.find_legs(shot))
            for track in tracks.all():
                widest = max([widest] + [legs.aspect for legs in track])
                found = stride.stride_in(track)
                if not found:
                    continue
                at = track[found[1]].centre
                if any(run == runs and abs(at[0] - other[0]) < 30 for run, other in strides):
                    continue
                strides.append((runs, at))
                n = len(strides)
                for name, i in zip(("first", "turn", "last"), found):
                    legs = track[i]
                    shots[i].save(kept / ("%d-%s.png" % (n, name)))
                    x, y = max(0, legs.left - 40), max(0, legs.top - 90)
                    shots[i].crop(x, y, min(size[0] - x, 100), min(size[1] - y, 150)).save(
                        kept / ("%d-%s-walker.png" % (n, name)))
                with open(kept / "strides.txt", "a") as f:
                    f.write("".join("walker %d, run %d, shot %d: %r\n" % (n, runs, i, track[i]) for i in found))
                if n == 2:
                    return
            if time.monotonic() > deadline:
                test.fail("in %d runs of %d shots %d walkers' legs opened and closed over a step, not 2 "
                          "(widest outline %.2f of its height)" % (runs, SHOTS, len(strides), widest))


class DemoWalkers(unittest.TestCase):
    def test_a_walkers_legs_open_and_close_over_a_step(self):
        check_stride(self, "QuillonDemo.exe")


class PortWalkers(unittest.TestCase):
    def test_a_walkers_legs_open_and_close_over_a_step(self):
        check_stride(self, "QuillonPort.exe")


if __name__ == "__main__":
    unittest.main()
