#!/usr/bin/env python3
"""The binding's failure paths as processes: binding_probe.exe in a folder of
its own with a chosen set of stand-in libraries, run on a private terminal
(tmux) so that the console text and the key press are real.

Usage: failure_paths_test.py --dir <tests-bin/binding> --wine-run <build>/wine-run
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import harness

ARGS = None
QUIET = 0.8  # how long "nothing more happens" is watched, in seconds


class Run:
    """One probe run in a fresh folder holding the probe and the given libraries
    (pairs of source path relative to the test folder, and file name)."""

    def __init__(self, libraries):
        self.dir = tempfile.mkdtemp(prefix="binding-probe-")
        shutil.copy(os.path.join(ARGS.dir, "binding_probe.exe"), self.dir)
        for source, name in libraries:
            shutil.copy(os.path.join(ARGS.dir, source), os.path.join(self.dir, name))
        self.env = dict(os.environ, QUILLON_LIBRARY_EVENTS=self.path("library-events.txt"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def log(self):
        return self.read("probe-log.txt")

    def events(self):
        return self.read("library-events.txt")

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Terminal:
    """A detached tmux session of its own running the probe."""

    def __init__(self, run, mode):
        self.run = run
        self.socket = run.path("tmux.sock")
        command = "cd '%s' && '%s' binding_probe.exe %s; echo $? > rc; sleep 120" % (
            run.dir, ARGS.wine_run, mode)
        self.tmux("new-session", "-d", "-s", "t", "-x", "150", "-y", "40", command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.run.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              check=False).stdout

    def screen(self):
        lines = [l.rstrip() for l in self.tmux("capture-pane", "-p", "-t", "t").splitlines()]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_for(self, text, timeout=30):
        """The screen once it shows text and the rest of the same write: two
        reads in a row alike."""
        end = time.time() + timeout
        while time.time() < end:
            screen = self.screen()
            if any(text in line for line in screen):
                while time.time() < end:
                    time.sleep(0.05)
                    again = self.screen()
                    if again == screen:
                        return screen
                    screen = again
                raise AssertionError("the console kept changing after %r for %s s: %r"
                                     % (text, timeout, screen))
            if self.exit_status() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("no %r on the console; it shows %r, probe log %r"
                             % (text, self.screen(), self.run.log()))

    def exit_status(self):
        rc = self.run.read("rc")
        return int(rc[0]) if rc else None

    def wait_exit(self, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            status = self.exit_status()
            if status is not None:
                return status
            time.sleep(0.05)
        raise AssertionError("the probe did not end; console %r" % self.screen())

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def close(self):
        self.tmux("kill-server")


def console_text(lines):
    """The console lines from the first line the probe wrote on."""
    return [l for l in lines if l.strip()]


class FailurePaths(unittest.TestCase):
    def setUp(self):
        self.runs = []
        self.terminals = []

    def tearDown(self):
        for t in self.terminals:
            t.close()
        for r in self.runs:
            r.close()

    def folder(self, *libraries):
        run = Run(libraries)
        self.runs.append(run)
        return run

    def terminal(self, run, mode):
        t = Terminal(run, mode)
        self.terminals.append(t)
        return t

    def assert_waits(self, t, screen):
        """Nothing more happens until a key: still running, console unchanged."""
        time.sleep(QUIET)
        self.assertIsNone(t.exit_status(), "ended before any key")
        self.assertEqual(t.screen(), screen)

    def expect_missing_library(self, run, message):
        t = self.terminal(run, "engine")
        screen = t.wait_for("Press any key to exit.")
        self.assertEqual(console_text(screen)[-2:], [message, "Press any key to exit."])
        self.assert_waits(t, screen)
        t.keys("x")
        self.assertEqual(t.wait_exit(), 1)
        self.assertEqual(t.screen(), screen, "nothing further is written")
        self.assertNotIn("bound 57", run.log())
        return t

    def expect_fatal_error(self, run, mode, *named):
        t = self.terminal(run, mode)
        screen = t.wait_for("Press Enter to exit.")
        report = " ".join(console_text(screen))
        for text in named:
            self.assertIn(text, report)
        self.assert_waits(t, screen)
        t.keys("x")  # only Enter ends this wait
        self.assert_waits(t, screen)
        t.keys("Enter")
        self.assertEqual(t.wait_exit(), 1)
        self.assertNotIn("returned", run.log())
        self.assertNotIn("frame done", run.log())
        return report

    # ---- A library that cannot be opened ----

    def test_missing_engine_library(self):
        run = self.folder(("KorvaneUtils.dll", "KorvaneUtils.dll"))
        self.expect_missing_library(run, "Couldn't open the Korvane DLL")
        self.assertEqual(run.events(), [], "KorvaneUtils.dll is never opened")

    def test_missing_utility_library(self):
        run = self.folder(("Korvane.dll", "Korvane.dll"))
        self.expect_missing_library(run, "Couldn't open the KorvaneUtils DLL")
        # The engine library was open and is freed at the end.
        self.assertEqual(run.events(), ["attach Korvane", "detach Korvane"])

    def test_missing_library_without_any_console_ends_at_once(self):
        # No terminal and no display: the console that the first text creates
        # has no input. Without a display Wine also rewrites its prefix's
        # display settings, which would spoil every later window of a shared
        # prefix, so this run gets a prefix and wineserver of its own.
        run = self.folder()
        env = {k: v for k, v in run.env.items() if k != "DISPLAY"}
        env.update(WINEPREFIX=run.path("prefix"), WINEARCH="win32", WINEDEBUG="-all")
        quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        try:
            subprocess.run(["wineboot", "-i"], timeout=180, **quiet)
            start = time.time()
            done = subprocess.run(["wine", "binding_probe.exe", "engine"], cwd=run.dir,
                                  timeout=60, **quiet)
            self.assertEqual(done.returncode, 1)
            self.assertLess(time.time() - start, 30)
        finally:
            subprocess.run(["wineserver", "-k"], timeout=60, **quiet)

    # ---- Names the libraries lack ----

    def test_names_never_called_may_be_missing(self):
        run = self.folder(("variants/lacking-optional/Korvane.dll", "Korvane.dll"),
                          ("variants/lacking-optional/KorvaneUtils.dll", "KorvaneUtils.dll"))
        done = subprocess.run([ARGS.wine_run, "binding_probe.exe", "engine"], cwd=run.dir,
                              env=run.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(done.returncode, 0, run.log())
        log = run.log()
        self.assertIn("bound 55", log)
        self.assertIn("init 0 render 3 getVersionString -1 createTGAImage -1", log)
        self.assertIn("frame done", log)
        # Freed in the order of opening.
        self.assertEqual(run.events(), ["attach Korvane", "attach KorvaneUtils",
                                        "detach Korvane", "detach KorvaneUtils"])

    def test_engine_without_render_fails_at_the_first_render(self):
        run = self.folder(("variants/without-render/Korvane.dll", "Korvane.dll"),
                          ("KorvaneUtils.dll", "KorvaneUtils.dll"))
        self.expect_fatal_error(run, "engine", "routine number -1")
        self.assertIn("calling render", run.log())
        self.assertEqual(run.events(), ["attach Korvane", "attach KorvaneUtils",
                                        "detach Korvane", "detach KorvaneUtils"])

    def test_an_export_named_plus_init_does_not_bind_init(self):
        run = self.folder(("PlusInit.dll", "Korvane.dll"), ("KorvaneUtils.dll", "KorvaneUtils.dll"))
        self.expect_fatal_error(run, "engine", "routine number -1")
        self.assertIn("init -1", " ".join(run.log()))
        self.assertNotIn("calling render", run.log())

    # ---- Fatal errors of the typed call ----

    def full_folder(self):
        return self.folder(("Korvane.dll", "Korvane.dll"), ("KorvaneUtils.dll", "KorvaneUtils.dll"),
                           ("TypedCallee.dll", "TypedCallee.dll"))

    def test_call_through_minus_one(self):
        self.expect_fatal_error(self.full_folder(), "unbound", "routine number -1")

    def test_call_past_the_end_of_the_table(self):
        self.expect_fatal_error(self.full_folder(), "past-end", "routine number 57")

    def test_wrong_kind_of_call(self):
        self.expect_fatal_error(self.full_folder(), "wrong-kind", "+init", "function",
                                "procedure")

    def test_wrong_argument_count(self):
        self.expect_fatal_error(self.full_folder(), "wrong-count", "+init", "1 argument", "2")

    def test_unknown_argument_type_code(self):
        self.expect_fatal_error(self.full_folder(), "unknown-type", "argument 3", "+words5_c",
                                "0x01000008")

    def test_function_call_of_a_procedure(self):
        self.expect_fatal_error(self.full_folder(), "function-kind", "+render", "procedure",
                                "called as a function")

    def test_too_few_arguments(self):
        self.expect_fatal_error(self.full_folder(), "too-few", "+init", "1 argument",
                                "called with 0")

    # ---- A console made for the first text ----

    def test_a_new_console_shows_the_text_and_takes_enter(self):
        # No terminal, a display: the first text makes a console window.
        run = self.full_folder()
        with harness.WinProgram(run.path("binding_probe.exe"), run.dir, args=["new-console"],
                                env={"QUILLON_LIBRARY_EVENTS": run.path("library-events.txt")}) as p:
            deadline = time.time() + 30
            while "console after yes" not in run.log() or not p.windows():
                if not p.running() or time.time() > deadline:
                    self.fail("no console window; probe log %r, windows %r, status %r"
                              % (run.log(), p.windows(), p.returncode))
                time.sleep(0.05)
            log = run.log()
            self.assertIn("console before no", log)
            self.assertIn("row 0 Fatal error: a first line", log)
            self.assertIn("row 1 and a second.", log)
            # It waits for Enter on that console.
            time.sleep(QUIET)
            self.assertTrue(p.running(), "ended before Enter; probe log %r" % run.log())
            p.window = p.windows()[0]
            p.key("Return")
            self.assertEqual(p.wait_exit(20), 1, "Enter on the new console ends the program")

    def test_convention_mismatch(self):
        self.expect_fatal_error(self.full_folder(), "mismatch", "+words5_std",
                                "calling convention")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--wine-run", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.dir = os.path.abspath(ARGS.dir)
    ARGS.wine_run = os.path.abspath(ARGS.wine_run)
    if shutil.which("tmux") is None:
        print("tmux is not installed: these tests need a real terminal")
        return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
