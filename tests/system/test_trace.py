"""The Python trace reader against lines in the recording libraries' format."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import trace


class ParseLine(unittest.TestCase):
    def test_values_are_typed_by_the_signature(self):
        cases = [
            ('init("pipeline.xml") = 1', "init", ("pipeline.xml",), 1),
            ("setNodeTransform(2, 0, 2, 0, 0, 0, 0, 1, 1, 1) = 1", "setNodeTransform",
             (2, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0), 1),
            ('showText("FPS: 30", 0, 0.949999988, 0.0299999993, 0, 1)', "showText",
             ("FPS: 30", 0.0, trace.f32(0.95), trace.f32(0.03), 0, 1), None),
            ("swapBuffers()", "swapBuffers", (), None),
            ("resize(-1, 0, 800, -2147483648)", "resize", (-1, 0, 800, -2147483648), None),
            ('setResourcePath(3, "a\\"b\\\\c\\x0A\\xFF")', "setResourcePath",
             (3, 'a"b\\c\n\xff'), None),
            ("setResourcePath(3, null)", "setResourcePath", (3, None), None),
            ("getNodeTransformMatrices(1, ptr, null) = 1", "getNodeTransformMatrices",
             (1, trace.PTR, None), 1),
            ('getVersionString() = "Korvane recording"', "getVersionString", (),
             "Korvane recording"),
            ("getResourceData(1, 4) = null", "getResourceData", (1, 4), None),
            ("setOption(1, inf) = 1", "setOption", (1, float("inf")), 1),
            ("getOption(1) = -0", "getOption", (1,), 0.0),
            ("someFutureCall(1, 2.5, \"x\") = 7", "someFutureCall", (1, 2.5, "x"), 7),
        ]
        for line, name, args, result in cases:
            with self.subTest(line=line):
                call = trace.parse_line(line + "\r\n")
                self.assertEqual(call.name, name)
                self.assertEqual(call.args, args)
                self.assertEqual(call.result, result)
                for got, want in zip(call.args, args):
                    self.assertIs(type(got), type(want))

    def test_floats_are_the_exact_32_bit_values(self):
        call = trace.parse_line("setModelAnimParams(3, 0, 0.100000001, 16777216) = 1")
        self.assertEqual(call.args[2], trace.f32(0.1))
        self.assertNotEqual(call.args[2], 0.1)
        self.assertEqual(call.args[3], 16777216.0)

    def test_malformed_lines_are_refused(self):
        bad = [
            "", "(1)", "render", "render(", "render() extra", "render() = 1",
            'init("pipeline.xml) = 1', 'init("a\\q") = 1', 'init("a\\x4") = 1',
            "init(7) = 1", 'resize("1", 2, 3, 4)', "resize(1, 2, 3)", "resize(1, 2, 3, 4, 5)",
            "resize(1,2, 3, 4)", "resize(1, , 3, 4)", "resize(a, 2, 3, 4)", "init(\"x\")",
            "setOption(1, 2) = 1 2",
        ]
        for line in bad:
            with self.subTest(line=line):
                with self.assertRaises(trace.TraceError):
                    trace.parse_line(line)

    def test_a_bad_line_is_reported_with_its_number(self):
        with self.assertRaisesRegex(trace.TraceError, "line 3"):
            trace.parse("render()\n\nrender(\n")


class ReadFile(unittest.TestCase):
    def test_reads_calls_in_order_and_a_missing_file_is_empty(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "korvane-trace.txt")
            self.assertEqual(trace.read(path), [])
            with open(path, "wb") as f:
                f.write(b'init("pipeline.xml") = 1\nrender()\nswapBuffers()\nrender()\n')
            calls = trace.read(path)
            self.assertEqual(trace.names(calls), ["init", "render", "swapBuffers", "render"])
            # A line the program is still writing waits for the next read.
            with open(path, "ab") as f:
                f.write(b"setNodeTransform(62, -6.20105076, 0.0199999996, ")
            self.assertEqual(trace.names(trace.read(path)), ["init", "render", "swapBuffers", "render"])
            self.assertEqual(len(trace.named(calls, "render")), 2)


class RecordingOutput(unittest.TestCase):
    """The reader's signature table against what the recording libraries write."""

    def test_every_export_parses_with_its_types(self):
        exe = pathlib.Path(os.environ["QUILLON_RECORDING_DIR"]) / "trace_every_call.exe"
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "trace.txt")
            env = dict(os.environ, KORVANE_TRACE="Z:" + path)
            # Not a pipe: Wine's background processes would hold it open.
            done = subprocess.run([os.environ["QUILLON_WINE_RUN"], str(exe)], cwd=d, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=60)
            self.assertEqual(done.returncode, 0)
            calls = trace.read(path)
        self.assertEqual(sorted(trace.names(calls)), sorted(trace.SIGNATURES))
        by_name = {c.name: c for c in calls}
        self.assertEqual(by_name["init"].args, ('pipe"line".xml',))
        self.assertEqual(by_name["resize"].args, (0, -1, 800, 600))
        self.assertEqual(by_name["getNodeChild"].args, (1, None, 4294967295, 1))
        self.assertEqual(by_name["setNodeTransform"].args[1:4],
                         (trace.f32(0.1), -2.0, trace.f32(3e-8)))
        self.assertEqual(by_name["setCameraParam"].args[2], trace.f32(800 / 600))
        self.assertEqual(by_name["getNodeTransform"].args[4:7], (None, None, None))
        self.assertIs(by_name["getNodeTransform"].args[1], trace.PTR)
        self.assertEqual(by_name["showText"].args[0], "FPS: 59.9401\x01")
        self.assertEqual(by_name["getVersionString"].result, "Korvane recording")
        self.assertEqual(by_name["addMeshNode"].result, 6)
        self.assertIsNone(by_name["getResourceData"].result)


if __name__ == "__main__":
    unittest.main()
