"""QuillonDemo.exe with the recording engine: start-up, the frames, the
shut-down and the start-up failures."""

import pathlib
import re
import tempfile
import time
import unittest

import harness
import trace
from demo_system import (CAPTION, MEMBERS, frames, read_trace, start, startup_end, wait_frames,
                         wait_until)

F = trace.f32

APP_MESSAGE = ("Failed to init application\\nMake sure you have an OpenGL 2.0 compatible "
               "graphics card with the latest drivers installed!")

# Wine's "win" debug channel logs every window text as it is set, the texts of
# message boxes among them: the one way to read a box's text from outside.
SHOW_TEXTS = {"WINEDEBUG": "+win"}


def box_texts(output):
    """The texts set on windows that start with "Failed", in order, as Wine
    writes them (a line break as \\n)."""
    texts = re.findall(r'set_window_text L"((?:[^"\\]|\\.)*)"', output)
    return [t for t in texts if t.startswith("Failed")]


def scene_call_names():
    names = ["initOpenGL", "init"] + ["setOption"] * 4 + ["setResourcePath"] * 8
    names += ["addResource"] * 5 + ["loadResourcesFromDisk", "addNodes", "addNodes", "setNodeTransform"]
    for _ in range(2):
        names += ["addLightNode", "setNodeTransform"] + ["setLightParam"] * 6
    names += ["addResource", "addResource", "loadResourcesFromDisk"]
    names += ["addNodes", "setupModelAnimStage", "setNodeTransform"] * MEMBERS
    return names + ["resize", "setCameraParam"]


class DemoStartupTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="native-system-")
        self.addCleanup(self.tmp.cleanup)

    def assertFrameShape(self, frame, walking, text):
        expected = []
        if walking:
            expected += ["setNodeTransform", "setModelAnimParams"] * MEMBERS
        expected.append("setNodeTransform")
        if text:
            expected.append("showText")
        expected += ["showOverlay", "render", "swapBuffers"]
        self.assertEqual(trace.names(frame), expected)

    def test_startup_frames_and_escape(self):
        p, folder = start(self.tmp.name)
        with p:
            p.wait_window(CAPTION)
            wait_frames(folder, 10)
            p.key("Escape")
            self.assertEqual(p.wait_exit(15), 0, "Esc is the normal way out")
        calls = read_trace(folder)

        # Start-up, every call in its order, with the values that matter here.
        end = startup_end(calls)
        self.assertEqual(trace.names(calls[:end]), scene_call_names())
        self.assertEqual(calls[0].result, 1)
        self.assertEqual(calls[1].line, 'init("pipeline.xml") = 1')
        self.assertEqual(calls[end - 2].args, (0, 0, 800, 600))
        self.assertEqual(calls[end - 1].args, (2, 1, F(800 / 600)))
        members = [c.result for c in calls if c.name == "addNodes"][2:]
        self.assertEqual(len(set(members)), MEMBERS)

        # Every frame: each member's transform and animation time in index
        # order, the camera, the logo, render, swap.
        shot = frames(calls)
        self.assertGreaterEqual(len(shot), 10)
        for frame in shot:
            self.assertFrameShape(frame, walking=True, text=False)
            self.assertEqual([c.args[0] for c in frame[0:2 * MEMBERS:2]], members)
            self.assertEqual([c.args[0] for c in frame[1:2 * MEMBERS:2]], members)
            self.assertEqual(frame[-3].args[16:], (7, 2), "logo on layer 7 with its material")

        # Shut-down after the last frame: the engine before OpenGL, and nothing else.
        tail = calls[end + sum(len(f) for f in shot):]
        self.assertEqual(trace.names(tail), ["release", "releaseOpenGL"])

    def test_closing_the_window_ends_with_zero(self):
        p, folder = start(self.tmp.name)
        with p:
            p.wait_window(CAPTION)
            wait_frames(folder, 3)
            p.close_window()
            self.assertEqual(p.wait_exit(15), 0)
        calls = read_trace(folder)
        self.assertEqual(trace.names(calls[-2:]), ["release", "releaseOpenGL"])
        self.assertEqual(calls[-3].name, "swapBuffers", "the frame in progress ends first")

    def answer_box(self, p, timeout=20):
        """Waits for an "Error" box, presses Return on it, waits until it is gone."""
        box = p.wait_window("Error", timeout)
        p.key("Return")
        deadline = time.monotonic() + 10
        while box in p.windows():
            if time.monotonic() > deadline:
                self.fail("the box did not close")
            time.sleep(0.05)
        return box

    def test_init_failure_warns_once_and_exits_with_one(self):
        p, folder = start(self.tmp.name, env=dict(SHOW_TEXTS, KORVANE_FAIL_INIT="1"))
        with p:
            p.wait_window("Error")
            self.assertEqual(len([w for w in p.windows()
                                  if p.xdotool("getwindowname", w).strip() == "Error"]), 1)
            # The box waits for the user; nothing more is called meanwhile.
            time.sleep(0.5)
            self.assertEqual(trace.names(read_trace(folder)), ["initOpenGL", "init"])
            self.answer_box(p)
            self.assertEqual(p.wait_exit(15), 1, "a start-up failure is a failure")
            self.assertEqual(box_texts(p.output()), [APP_MESSAGE])
        calls = read_trace(folder)
        self.assertEqual(trace.names(calls), ["initOpenGL", "init"])
        self.assertEqual(calls[1].result, 0)

    def test_opengl_failure_shows_two_boxes_in_turn(self):
        p, folder = start(self.tmp.name, env=dict(SHOW_TEXTS, KORVANE_FAIL_OPENGL="1"))
        with p:
            first = self.answer_box(p)
            # The window was destroyed before the first box showed.
            self.assertEqual([w for w in p.windows()
                              if p.xdotool("getwindowname", w).strip() == CAPTION], [])
            self.assertTrue(p.running(), "a second box follows")
            second = p.wait_window("Error")
            self.assertNotEqual(second, first)
            self.answer_box(p)
            self.assertEqual(p.wait_exit(15), 1)
            self.assertEqual(box_texts(p.output()),
                             ["Failed to initalize OpenGL", "Failed to create window"])
        self.assertEqual(trace.names(read_trace(folder)), ["initOpenGL", "releaseOpenGL"])
