"""Runs Windows programs of this build under Wine for system tests.

    folder = harness.program_folder(tmp, harness.bin_path("QuillonDemo.exe"))
    with harness.WinProgram(folder / "QuillonDemo.exe", folder) as p:
        p.wait_window("Quillon - Korvane Sample")
        p.key("F9")
        shot = p.screenshot()
        p.key("Escape")
        assert p.wait_exit(10) == 0

Each program gets a display of its own (Xvfb, key auto-repeat off, and no
server reset when the last client leaves: a reset races with Wine connecting
while xdotool comes and goes) and a Wine
prefix of its own. A private prefix is needed because Wine keeps the active
window per wineserver, not per display: with one shared prefix, two programs on
two displays in parallel fight over activation, and the second window gets no
key input until it is clicked, which takes it from the first (measured with
Wine 8.0). A private prefix is the tree's prefix with the large files under
drive_c/windows hard-linked and the rest copied: 70 to 100 ms, and the first
window then shows about 1 s after start.

Everything a test starts is ended by process id when the `with` block ends:
the program (through `wineserver -k` of the private prefix, which ends Wine's
helper processes too), Xvfb and a tmux server. If the test process itself is
killed (a ctest timeout), a watchdog started beside it does the same.

The build is found through environment variables that
quillon_add_system_test sets: QUILLON_BIN_DIR, QUILLON_RECORDING_DIR,
QUILLON_TESTS_BIN_DIR, QUILLON_WINEPREFIX and QUILLON_BUILD_DIR.
"""

import atexit
import ctypes
import ctypes.util
import faulthandler
import fcntl
import os
import pathlib
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

__all__ = [
    "HarnessError", "Timeout", "Image", "WinProgram", "TerminalProgram",
    "bin_path", "recording_path", "tests_bin_path", "prepare_folder", "program_folder",
    "processes_of", "alive", "run_in_terminal",
]


# ctest kills a test that runs past its timeout without a word; a little
# before that, every thread's stack goes to stderr, to show where it waited.
_timeout = os.environ.get("QUILLON_TEST_TIMEOUT", "")
if _timeout.isdigit() and int(_timeout) > 10:
    faulthandler.dump_traceback_later(int(_timeout) - 5, exit=False)


class HarnessError(RuntimeError):
    pass


class Timeout(HarnessError):
    pass


# ---------------------------------------------------------------- build paths

def _env_dir(name, default=None):
    value = os.environ.get(name)
    if value:
        return pathlib.Path(value)
    if default is not None:
        return pathlib.Path(default)
    raise HarnessError("%s is not set: run the test through ctest "
                       "(quillon_add_system_test) or set it by hand" % name)


def bin_path(*parts):
    """A path in the build's bin folder (programs, real DLLs, pipeline.xml, content)."""
    return _env_dir("QUILLON_BIN_DIR").joinpath(*parts)


def recording_path(*parts):
    """A path in the folder of the recording Korvane.dll and KorvaneUtils.dll."""
    return _env_dir("QUILLON_RECORDING_DIR").joinpath(*parts)


def tests_bin_path(*parts):
    """A path in the folder of the test executables."""
    return _env_dir("QUILLON_TESTS_BIN_DIR").joinpath(*parts)


def prepare_folder(folder, *paths):
    """Copies files and folders into folder (made if missing), each under its own name."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for path in paths:
        path = pathlib.Path(path)
        target = folder / path.name
        if path.is_dir():
            shutil.copytree(path, target, dirs_exist_ok=True)
        elif path.is_file():
            shutil.copy2(path, target)
        else:
            raise HarnessError("nothing to copy at %s" % path)
    return folder


def program_folder(folder, exe, engine="recording", utils="recording", content=True):
    """A folder to run exe in: the exe, the two engine libraries and the content.

    engine and utils each choose "recording", "real" or None (the library is
    left out, as on a machine without it). content copies pipeline.xml and
    content/ from the bin folder.
    """
    paths = [exe]
    for choice, dll in ((engine, "Korvane.dll"), (utils, "KorvaneUtils.dll")):
        if choice == "recording":
            paths.append(recording_path(dll))
        elif choice == "real":
            paths.append(bin_path(dll))
        elif choice is not None:
            raise ValueError("engine library choice %r" % (choice,))
    if content:
        paths += [bin_path("pipeline.xml"), bin_path("content")]
    return prepare_folder(folder, *paths)


# ----------------------------------------------------------------- processes

def processes_of(prefix=None, display=None):
    """Ids of this user's processes whose environment names the prefix or display.

    A display number is reused once its server is gone, so a match by display
    alone may be a stale process of someone else.
    """
    wanted = []
    if prefix:
        wanted.append(b"WINEPREFIX=" + os.fsencode(str(prefix)))
    if display:
        wanted.append(b"DISPLAY=" + display.encode())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/stat" % entry, "rb") as f:
                if f.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue  # a zombie runs nothing; its parent reaps it
        except OSError:
            continue
        if any(w in env for w in wanted):
            found.append(int(entry))
    return found


def alive(pid):
    """True while the process exists and is not a zombie waiting to be reaped."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def _wine_env(prefix, display, extra):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": str(prefix),
        "WINEARCH": "win32",
        "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
        "MESA_GL_VERSION_OVERRIDE": os.environ.get("MESA_GL_VERSION_OVERRIDE", "2.0"),
        "WINEDLLOVERRIDES": "winemenubuilder.exe=d",
        "DISPLAY": display,
    })
    if extra:
        env.update({k: str(v) for k, v in extra.items()})
    return env


def _template_prefix():
    prefix = _env_dir("QUILLON_WINEPREFIX",
                      os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine"))
    with open(str(prefix) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (prefix / "system.reg").exists():
            env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win32", WINEDEBUG="-all")
            env.pop("DISPLAY", None)
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            # Bounded: the tree's own wineserver may be a persistent one that
            # never exits, and every other test waits on this lock meanwhile.
            try:
                subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=20)
            except subprocess.TimeoutExpired:
                pass
    return prefix


# Files at least this large are hard-linked from the template (they are only
# read); smaller ones are copied, so nothing a program rewrites in place can
# change the template.
_LINK_SIZE = 64 * 1024

# A crash ends the program with its exception code instead of a dialog.
_NO_CRASH_DIALOG = '\n[Software\\\\Wine\\\\WineDbg] 1700000000\n"ShowCrashDialog"=dword:00000000\n'


def _is_temp_folder(rel):
    """drive_c/users/<user>/Temp: what tests in the tree's own prefix write
    and delete while others copy the prefix."""
    parts = pathlib.PurePath(rel).parts
    return len(parts) == 4 and parts[:2] == ("drive_c", "users") and parts[3].lower() == "temp"


def _make_private_prefix(template, parent):
    prefix = pathlib.Path(tempfile.mkdtemp(prefix="prefix-", dir=parent))
    for root, dirs, files in os.walk(template):
        rel = os.path.relpath(root, template)
        target_root = prefix / rel
        if _is_temp_folder(rel):
            dirs.clear()  # an empty temporary folder of its own
            continue
        for d in list(dirs):
            src = os.path.join(root, d)
            if os.path.islink(src):
                os.symlink(os.readlink(src), target_root / d)
                dirs.remove(d)
            else:
                (target_root / d).mkdir(exist_ok=True)
        for name in files:
            src = os.path.join(root, name)
            dst = target_root / name
            try:
                if os.path.islink(src):
                    os.symlink(os.readlink(src), dst)
                elif rel == "." and name == "wineserver":
                    continue  # the template's own server lock
                elif os.path.getsize(src) >= _LINK_SIZE and rel != ".":
                    try:
                        os.link(src, dst)
                    except FileNotFoundError:
                        raise
                    except OSError:  # another file system: copy instead
                        shutil.copy2(src, dst)
                else:
                    shutil.copy2(src, dst)
            except FileNotFoundError:
                # Gone since the folder was listed: a file the tree's own
                # wineserver or a test replaced meanwhile. The registry
                # files are rewritten by rename, so they are never missing.
                if rel == "." and name.endswith(".reg"):
                    raise
    with open(prefix / "user.reg", "a") as f:
        f.write(_NO_CRASH_DIALOG)
    return prefix


# Sessions still running, ended at interpreter exit and on SIGTERM.
_live = set()


def _end_all():
    for session in list(_live):
        session.stop()


atexit.register(_end_all)
try:
    if signal.getsignal(signal.SIGTERM) in (signal.SIG_DFL, None):
        signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
except ValueError:
    pass  # imported outside the main thread: the watchdog still cleans up


class _Session:
    """A private display and Wine prefix, and everything started on them."""

    def __init__(self, env=None, screen=(1024, 768), window_manager=False):
        self.screen = screen
        self.extra_env = env
        self.window_manager = window_manager
        self._wm = None
        self.display = None
        self.prefix = None
        self._scratch = None
        self._short_dir = None
        self._xvfb = None
        self._watchdog = None
        self._kill_pids = []

    # life

    def _start_session(self):
        _live.add(self)
        try:
            template = _template_prefix()
            parent = pathlib.Path(os.environ.get("QUILLON_BUILD_DIR") or tempfile.gettempdir())
            parent = parent / "system-tests"
            parent.mkdir(parents=True, exist_ok=True)
            self._scratch = pathlib.Path(tempfile.mkdtemp(prefix="run-", dir=parent))
            # Unix socket paths must stay short, whatever the build folder.
            self._short_dir = pathlib.Path(tempfile.mkdtemp(prefix="quillon-"))
            self.prefix = _make_private_prefix(template, self._scratch)
            self._start_display()
            if self.window_manager:
                self._start_window_manager()
            self._start_watchdog()
        except BaseException:
            self.stop()
            raise

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        w, h = self.screen
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (w, h),
             "-nolisten", "tcp", "-r", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 10
        with os.fdopen(read_fd, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                # An Xvfb that neither writes nor exits must not hold the test.
                ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
                if not ready:
                    break
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise HarnessError("Xvfb did not start")
        self.display = ":" + number.strip().decode()

    def _start_window_manager(self):
        """openbox on the display: activating another window and minimising need
        a window manager. It ends with the display, should nothing else end it."""
        env = dict(os.environ, DISPLAY=self.display, XDG_CONFIG_HOME=str(self._scratch),
                   XDG_CACHE_HOME=str(self._scratch))
        self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        # Ready once it names itself on the root window.
        deadline = time.monotonic() + 10
        while True:
            done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, timeout=10)
            if b"window id" in done.stdout:
                return
            if self._wm.poll() is not None or time.monotonic() > deadline:
                raise HarnessError("openbox did not start on %s" % self.display)
            time.sleep(0.05)

    def _start_watchdog(self):
        # Detached from this process's tree, so that it survives the kill of a
        # timed-out test and then ends what the test left.
        script = (
            "( while kill -0 {py} 2>/dev/null; do sleep 0.5; done; "
            "WINEPREFIX={pfx} wineserver -k; sleep 0.5; "
            # Only by id, and only while the id is still the process started.
            "grep -q Xvfb /proc/{xvfb}/cmdline && kill -9 {xvfb}; "
            "for p in $(cat {pids} 2>/dev/null); do grep -q tmux /proc/$p/cmdline && kill -9 $p; done; "
            "rm -rf {scratch} {extra} ) </dev/null >/dev/null 2>&1 &"
        ).format(py=os.getpid(), pfx=shlex.quote(str(self.prefix)), xvfb=self._xvfb.pid,
                 pids=shlex.quote(str(self._scratch / "pids")),
                 scratch=shlex.quote(str(self._scratch)),
                 extra=shlex.quote(str(self._short_dir)))
        sh = subprocess.Popen(["sh", "-c", script], stdout=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, start_new_session=True)
        sh.communicate()
        self._watchdog = sh.pid  # the group of the loop and its sleep

    def _remember_pid(self, pid):
        """Adds a process that leaves the tree (a daemon) to what the watchdog ends."""
        self._kill_pids.append(pid)
        with open(self._scratch / "pids", "a") as f:
            f.write("%d\n" % pid)

    def stop(self):
        """Ends everything this session started; safe to call more than once."""
        if self not in _live:
            return
        _live.discard(self)
        self._stop_programs()
        if self.prefix is not None:
            env = dict(os.environ, WINEPREFIX=str(self.prefix))
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            try:
                subprocess.run(["wineserver", "-w"], env=env, timeout=10, check=False)
            except subprocess.TimeoutExpired:
                pass
        for pid in self._kill_pids:
            _kill(pid)
        # What the wineserver ended may still be on its way out; anything of
        # this private prefix that is left is ended by its id. (Not by
        # display: an unrelated process may carry a stale DISPLAY of that number.)
        if self.prefix is not None:
            deadline = time.monotonic() + 5
            while True:
                left = processes_of(self.prefix)
                if not left or time.monotonic() > deadline:
                    break
                for pid in left:
                    _kill(pid)
                time.sleep(0.05)
        if self._wm is not None:
            self._wm.terminate()
            try:
                self._wm.wait(5)
            except subprocess.TimeoutExpired:
                self._wm.kill()
                self._wm.wait()
        if self._xvfb is not None:
            self._xvfb.terminate()  # lets it remove its lock and socket
            try:
                self._xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
                self._xvfb.wait()
        if self._watchdog is not None:
            try:
                os.killpg(self._watchdog, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for folder in (self._scratch, self._short_dir):
            if folder is not None:
                shutil.rmtree(folder, ignore_errors=True)

    def _stop_programs(self):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # X input and output

    def xdotool(self, *args, timeout=10):
        """Runs xdotool on this display; returns its output."""
        try:
            done = subprocess.run(["xdotool"] + [str(a) for a in args],
                                  env=dict(os.environ, DISPLAY=self.display),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("xdotool %s took over %s s" % (" ".join(map(str, args)), timeout))
        if done.returncode != 0:
            raise HarnessError("xdotool %s: %s" % (" ".join(map(str, args)),
                                                  done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode()

    def screenshot(self, path=None):
        """The whole screen as an Image; also saved as PNG (or any format by suffix) at path."""
        done = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                              env=dict(os.environ, DISPLAY=self.display),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        if done.returncode != 0:
            raise HarnessError("screenshot failed: %s" % done.stderr.decode(errors="replace"))
        image = Image.from_ppm(done.stdout)
        if path is not None:
            image.save(path)
        return image


def _kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


# ------------------------------------------------------------------- screens

class Image:
    """RGB pixels of a screenshot, top row first."""

    def __init__(self, width, height, data):
        if len(data) != width * height * 3:
            raise HarnessError("image data does not match its size")
        self.width = width
        self.height = height
        self.data = bytes(data)

    @classmethod
    def from_ppm(cls, blob):
        fields = []
        pos = 0
        while len(fields) < 4:
            while pos < len(blob) and blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.find(b"\n", pos)
                if pos < 0:
                    break
                continue
            start = pos
            while pos < len(blob) and not blob[pos:pos + 1].isspace():
                pos += 1
            if start == pos:
                break
            fields.append(blob[start:pos])
        if len(fields) != 4 or fields[0] != b"P6" or fields[3] != b"255":
            raise HarnessError("not an 8-bit binary PPM image")
        width, height = int(fields[1]), int(fields[2])
        pos += 1  # the single whitespace after the header
        return cls(width, height, blob[pos:pos + width * height * 3])

    def pixel(self, x, y):
        """(r, g, b) at column x, row y."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        if x < 0 or y < 0 or w < 0 or h < 0 or x + w > self.width or y + h > self.height:
            raise IndexError("crop outside the image")
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3]
                for r in range(h)]
        return Image(w, h, b"".join(rows))

    def colours(self):
        """The set of distinct (r, g, b) values."""
        d = self.data
        return {tuple(d[i:i + 3]) for i in range(0, len(d), 3)}

    def save(self, path):
        path = pathlib.Path(path)
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data
        if path.suffix.lower() == ".ppm":
            path.write_bytes(ppm)
        else:
            subprocess.run(["convert", "ppm:-", str(path)], input=ppm, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)


# ------------------------------------------------------- the closing gesture

class _Xlib:
    """Just enough Xlib to ask a window to close the way a window manager does."""

    class _ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    _lib = None

    @classmethod
    def lib(cls):
        if cls._lib is None:
            name = ctypes.util.find_library("X11") or "libX11.so.6"
            lib = ctypes.CDLL(name)
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XInternAtom.restype = ctypes.c_ulong
            lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_long, ctypes.c_void_p]
            lib.XFlush.argtypes = [ctypes.c_void_p]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            cls._lib = lib
        return cls._lib

    @classmethod
    def send_delete_window(cls, display, window):
        lib = cls.lib()
        dpy = lib.XOpenDisplay(display.encode())
        if not dpy:
            raise HarnessError("cannot open display %s" % display)
        try:
            event = (ctypes.c_long * 24)()
            msg = cls._ClientMessage.from_buffer(event)
            msg.type = 33  # ClientMessage
            msg.send_event = 1
            msg.display = dpy
            msg.window = window
            msg.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            msg.format = 32
            msg.data[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            msg.data[1] = 0  # CurrentTime
            lib.XSendEvent(dpy, window, 0, 0, ctypes.addressof(event))
            lib.XFlush(dpy)
        finally:
            lib.XCloseDisplay(dpy)


# ------------------------------------------------------------------ programs

class WinProgram(_Session):
    """A Windows program under Wine, on a display and prefix of its own.

    exe is run with folder as its working directory; copy what it needs there
    first (program_folder, prepare_folder). env adds to the environment, for
    example {"KORVANE_FAIL_INIT": "1"}. The program's own standard output and
    error go to a file; output() reads it. window_manager runs openbox on the
    display, for tests that activate other windows or minimise.
    """

    def __init__(self, exe, folder, args=(), env=None, screen=(1024, 768),
                 window_manager=False):
        super().__init__(env=env, screen=screen, window_manager=window_manager)
        self.exe = pathlib.Path(exe)
        self.folder = pathlib.Path(folder)
        self.args = [str(a) for a in args]
        self.window = None
        self._caption = None
        self._proc = None
        self._output_path = None
        self._output = None
        self._beside = []

    def __enter__(self):
        self.start()
        return self

    def start_beside(self, exe, args=()):
        """Starts another Windows program (a path, or a name such as notepad) on
        this program's display and prefix; it is ended with this one."""
        proc = subprocess.Popen(
            ["wine", str(exe)] + [str(a) for a in args], cwd=str(self.folder),
            env=_wine_env(self.prefix, self.display, self.extra_env),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self._beside.append(proc)
        return proc

    def start(self):
        self._start_session()
        try:
            self._output_path = self._scratch / "output.txt"
            self._output = open(self._output_path, "wb")
            self._proc = subprocess.Popen(
                ["wine", str(self.exe)] + self.args, cwd=str(self.folder),
                env=_wine_env(self.prefix, self.display, self.extra_env),
                stdin=subprocess.DEVNULL, stdout=self._output, stderr=subprocess.STDOUT,
                start_new_session=True)
        except BaseException:
            self.stop()
            raise
        return self

    def _stop_programs(self):
        for proc in [self._proc] + self._beside:
            if proc is not None and proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
        if self._output is not None:
            self._output.close()
            self._kept_output = self.output()

    @property
    def pid(self):
        return self._proc.pid

    def running(self):
        return self._proc is not None and self._proc.poll() is None

    def output(self):
        """What the program wrote to its standard output and error so far."""
        if self._output_path is not None and self._output_path.exists():
            return self._output_path.read_bytes().decode("utf-8", errors="replace")
        return getattr(self, "_kept_output", "")

    def wait_window(self, caption, timeout=20):
        """The X window id of the visible window with exactly this caption.

        Later key and mouse input is sent to this window. Fails at once when
        the program ends first.
        """
        pattern = "^%s$" % re.escape(caption)
        deadline = time.monotonic() + timeout
        while True:
            try:
                found = self.xdotool("search", "--onlyvisible", "--name", pattern).split()
            except HarnessError:
                found = []  # xdotool fails when nothing matches
            if found:
                self.window = int(found[0])
                self._caption = caption
                return self.window
            if not self.running():
                raise HarnessError("program ended with status %s before a window %r showed\n%s"
                                   % (self._proc.returncode, caption, self.output()))
            if time.monotonic() > deadline:
                raise Timeout("no window %r within %s s\n%s" % (caption, timeout, self.output()))
            time.sleep(0.05)

    def windows(self):
        """Ids of all visible windows that have a name."""
        try:
            return [int(w) for w in self.xdotool("search", "--onlyvisible", "--name", ".").split()]
        except HarnessError:
            return []

    def focus(self):
        """Gives the X input focus to the window found last: keys then reach it
        wherever the pointer is. A window that is gone (a program may make its
        window anew, say for full screen) is looked up again by its caption."""
        if self.window is None:
            raise HarnessError("no window yet: call wait_window first")
        try:
            self.xdotool("windowfocus", "--sync", self.window, timeout=5)
            return
        except HarnessError:
            pass
        try:
            found = self.xdotool("search", "--onlyvisible", "--name",
                                 "^%s$" % re.escape(self._caption)).split()
            if found:
                self.window = int(found[0])
                self.xdotool("windowfocus", "--sync", self.window, timeout=5)
        except HarnessError:
            pass  # the key goes where the focus is; the test sees what arrived

    def key(self, name):
        """Presses and releases a key (X keysym name: Escape, space, F1, w, alt+F4)."""
        self.focus()
        self.xdotool("key", name)

    def key_down(self, name):
        self.focus()
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.focus()
        self.xdotool("keyup", name)

    def mouse_move(self, x, y):
        """Puts the pointer at screen point (x, y)."""
        self.xdotool("mousemove", "--sync", x, y)

    def mouse_move_relative(self, dx, dy):
        self.xdotool("mousemove_relative", "--", dx, dy)

    def click(self, button=1):
        self.xdotool("click", button)

    def close_window(self):
        """Asks the window to close as a user closing it from its frame does;
        Wine turns the request into WM_CLOSE."""
        if self.window is None:
            raise HarnessError("no window yet: call wait_window first")
        _Xlib.send_delete_window(self.display, self.window)

    def wait_exit(self, timeout=20):
        """The program's exit status (the low 8 bits of its exit code)."""
        try:
            return self._proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("program still running after %s s\n%s" % (timeout, self.output()))

    @property
    def returncode(self):
        return self._proc.poll()


class TerminalProgram(_Session):
    """A Windows program under Wine in a private tmux terminal, for console text.

    Wine gives a program started on a terminal that terminal as its console,
    so what a windowed program writes to its console can be read here and keys
    can be typed to it. The program also has a display of its own.
    """

    def __init__(self, exe, folder, args=(), env=None, size=(120, 30), screen=(1024, 768)):
        super().__init__(env=env, screen=screen)
        self.exe = pathlib.Path(exe)
        self.folder = pathlib.Path(folder)
        self.args = [str(a) for a in args]
        self.size = size
        self._socket = None
        self._rc = None
        self.returncode = None

    def __enter__(self):
        self.start()
        return self

    def _tmux(self, *args, check=True):
        done = subprocess.run(["tmux", "-S", str(self._socket)] + list(args),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=10)
        if check and done.returncode != 0:
            raise HarnessError("tmux %s: %s" % (" ".join(args), done.stderr.decode().strip()))
        return done.stdout.decode(errors="replace")

    def start(self):
        self._start_session()
        try:
            self._socket = self._short_dir / "tmux.sock"
            self._rc = self._scratch / "rc"
            env = _wine_env(self.prefix, self.display, self.extra_env)
            # The tmux server inherits this process's environment; add the rest.
            exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in env.items()
                               if os.environ.get(k) != v
                               and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", k))
            command = "cd %s && env %s wine %s; echo $? > %s.part && mv %s.part %s" % (
                shlex.quote(str(self.folder)), exports,
                " ".join(shlex.quote(a) for a in [str(self.exe)] + self.args),
                shlex.quote(str(self._rc)), shlex.quote(str(self._rc)),
                shlex.quote(str(self._rc)))
            # The shell stays after the program so that its last text can be read.
            command += "; sleep 3600"
            w, h = self.size
            self._tmux("new-session", "-d", "-s", "t", "-x", str(w), "-y", str(h), command)
            server = int(self._tmux("display-message", "-p", "-t", "t", "#{pid}").strip())
            self._remember_pid(server)
        except BaseException:
            self.stop()
            raise
        return self

    def _stop_programs(self):
        if self._socket is not None:
            try:
                self._tmux("kill-server", check=False)
            except (subprocess.TimeoutExpired, OSError):
                pass

    def text(self):
        """The terminal's visible text, one line per row, trailing blanks removed."""
        lines = self._tmux("capture-pane", "-p", "-t", "t").split("\n")
        return "\n".join(line.rstrip() for line in lines).rstrip("\n")

    def wait_text(self, text, timeout=20):
        """Waits until the terminal shows text; returns the whole screen."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.text()
            if text in screen:
                return screen
            if self._finished() and text not in self.text():
                raise HarnessError("program ended with status %s without showing %r:\n%s"
                                   % (self.returncode, text, screen))
            if time.monotonic() > deadline:
                raise Timeout("%r not shown within %s s; the terminal shows:\n%s"
                              % (text, timeout, screen))
            time.sleep(0.05)

    def send_keys(self, *keys):
        """Types keys in the terminal (tmux key names: a, Enter, Space, Escape)."""
        self._tmux("send-keys", "-t", "t", *keys)

    def _finished(self):
        if self.returncode is None and self._rc.exists():
            self.returncode = int(self._rc.read_text().strip())
        return self.returncode is not None

    def wait_exit(self, timeout=20):
        deadline = time.monotonic() + timeout
        while not self._finished():
            if time.monotonic() > deadline:
                raise Timeout("program still running after %s s; the terminal shows:\n%s"
                              % (timeout, self.text()))
            time.sleep(0.05)
        return self.returncode


def run_in_terminal(exe, folder, args=(), env=None):
    """Starts exe in a private terminal; use as a context manager."""
    return TerminalProgram(exe, folder, args=args, env=env)
