"""Helpers for the system tests of QuillonDemo.exe: start it beside the
recording engine libraries, read its trace while it runs, cut it into frames."""

import pathlib
import time

import harness
import trace

CAPTION = "Quillon - Korvane Sample"
MEMBERS = 100


def demo_folder(tmp, engine="recording"):
    """A folder with QuillonDemo.exe and the chosen engine libraries."""
    return harness.program_folder(pathlib.Path(tmp) / "demo", harness.bin_path("QuillonDemo.exe"),
                                  engine=engine, utils=engine, content=(engine == "real"))


def start(tmp, env=None):
    folder = demo_folder(tmp)
    return harness.WinProgram(folder / "QuillonDemo.exe", folder, env=env), folder


class _FollowedTrace:
    """A trace read as it grows: each read parses only the lines added since
    the last one, and the frames are cut as the calls arrive. The demo writes
    hundreds of thousands of lines a minute; parsing the whole file at every
    poll fell behind the writer on a loaded machine."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.calls = []
        self.frames = []
        self._current = []
        self._started = False

    def update(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return self
        # Text after the last line break is a line still being written.
        end = data.rfind(b"\n") + 1
        if end:
            for call in trace.parse(data[:end].decode("latin-1")):
                self._add(call)
            self.offset += end
        return self

    def _add(self, call):
        self.calls.append(call)
        if not self._started:
            self._started = call.name == "setCameraParam"
            return
        self._current.append(call)
        if call.name == "swapBuffers":
            self.frames.append(self._current)
            self._current = []


_followed = {}


def _follow(folder):
    path = pathlib.Path(folder).resolve() / "korvane-trace.txt"
    if path not in _followed:
        _followed[path] = _FollowedTrace(path)
    return _followed[path].update()


def read_trace(folder):
    """The complete lines of the trace so far (the program may be writing)."""
    return list(_follow(folder).calls)


def trace_frames(folder):
    """frames(read_trace(folder)), kept up as the trace grows."""
    return list(_follow(folder).frames)


def startup_end(calls):
    """The index just after the start-up calls: after the first aspect setting."""
    for i, c in enumerate(calls):
        if c.name == "setCameraParam":
            return i + 1
    return None


def frames(calls):
    """The frames after start-up, each the calls up to and with its swapBuffers."""
    start = startup_end(calls)
    if start is None:
        return []
    out, current = [], []
    for c in calls[start:]:
        current.append(c)
        if c.name == "swapBuffers":
            out.append(current)
            current = []
    return out


def wait_until(folder, condition, timeout=15, what="the condition"):
    """Polls the trace until condition(calls) is true; returns the calls."""
    deadline = time.monotonic() + timeout
    while True:
        calls = read_trace(folder)
        if condition(calls):
            return calls
        if time.monotonic() > deadline:
            raise AssertionError("%s not reached within %s s (%d calls traced)"
                                 % (what, timeout, len(calls)))
        time.sleep(0.05)


def wait_frames(folder, count, timeout=15):
    """Waits until count more frames than now have been traced; returns all frames."""
    have = len(_follow(folder).frames)
    deadline = time.monotonic() + timeout
    while len(_follow(folder).frames) < have + count:
        if time.monotonic() > deadline:
            raise AssertionError("%d more frames not reached within %s s (%d traced)"
                                 % (count, timeout, len(_follow(folder).frames) - have))
        time.sleep(0.05)
    return trace_frames(folder)


def is_walking(frame):
    return any(c.name == "setModelAnimParams" for c in frame)


def camera(frame):
    """The camera transform of a frame: (x, y, z, pitch, yaw)."""
    moves = [c for c in frame if c.name == "setNodeTransform" and c.args[0] == 2]
    assert len(moves) == 1, "one camera transform per frame, got %d" % len(moves)
    return moves[0].args[1:6]


def text_of(frame):
    shown = [c for c in frame if c.name == "showText"]
    return shown[0].args[0] if shown else None
