"""Walkers' legs in screenshots of the demo's window: find each walker's legs
(the dark blue trousers and shoes), follow them from shot to shot, and tell
whether a walker's legs change shape over a stride.

A walker in its bind pose keeps its legs straight and together: seen from any
side the legs' outline is about a third as wide as it is tall, and it stays
so however the walker turns. A walking one opens its legs to a stride about
half its leg length and closes them again as they pass, so seen from the side
the outline widens and narrows with every step."""

import os
import subprocess

import harness

# The part of the client area where walkers' legs are, in screen units.
LEG_BAND = (0.45, 0.9)
# Legs nearer than this many pixels tall are big enough to measure.
MIN_HEIGHT = 30


def is_leg(p):
    r, g, b = p
    return max(p) < 110 and b > r + 8 and b > g + 4


class Legs:
    """One walker's legs in one shot: a connected patch of leg pixels."""

    def __init__(self, pixels):
        xs = [x for x, _ in pixels]
        ys = [y for _, y in pixels]
        self.left, self.right, self.top, self.bottom = min(xs), max(xs), min(ys), max(ys)
        self.count = len(pixels)
        self.centre = (sum(xs) / len(xs), sum(ys) / len(ys))

    @property
    def height(self):
        return self.bottom - self.top + 1

    @property
    def aspect(self):
        """Width over height of the outline: wide open in a stride, narrow between."""
        return (self.right - self.left + 1) / self.height

    def __repr__(self):
        return "Legs(x %d-%d, y %d-%d, aspect %.2f)" % (self.left, self.right, self.top, self.bottom,
                                                        self.aspect)


def grab(program, origin, size):
    """The client area at origin, size on the program's display, as an Image:
    a cropped grab is quick enough to take several shots over one step."""
    done = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (size + origin),
                           "-depth", "8", "ppm:-"],
                          env=dict(os.environ, DISPLAY=program.display), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if done.returncode != 0:
        raise harness.HarnessError("screenshot failed: %s" % done.stderr.decode(errors="replace"))
    return harness.Image.from_ppm(done.stdout)


def find_legs(image, origin=(0, 0), size=None):
    """The legs in the client area at origin, size of a screenshot, nearest first."""
    x0, y0 = origin
    w, h = size or (image.width, image.height)
    top, bottom = y0 + int(LEG_BAND[0] * h), y0 + int(LEG_BAND[1] * h)
    data, stride = image.data, image.width * 3
    mask = set()
    for y in range(top, bottom):
        row = y * stride
        for x in range(x0, x0 + w):
            i = row + x * 3
            if is_leg((data[i], data[i + 1], data[i + 2])):
                mask.add((x, y))
    found = []
    while mask:
        seed = mask.pop()
        stack, patch = [seed], [seed]
        while stack:
            x, y = stack.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1),
                      (x + 1, y + 1), (x - 1, y - 1), (x + 1, y - 1), (x - 1, y + 1)):
                if n in mask:
                    mask.remove(n)
                    stack.append(n)
                    patch.append(n)
        legs = Legs(patch)
        # Patches cut by the band's or the window's edges are not whole legs.
        whole = legs.top > top and legs.bottom < bottom - 1 and legs.left > x0 and legs.right < x0 + w - 1
        if legs.height >= MIN_HEIGHT and whole:
            found.append(legs)
    found.sort(key=lambda legs: -legs.height)
    return found


class Tracks:
    """Walkers' legs followed from shot to shot: a patch continues the track
    whose last patch is close by and about as tall."""

    def __init__(self, reach=14):
        self.reach = reach
        self.tracks = []  # each a list of Legs, one per shot
        self.ended = []

    def add(self, shot_legs):
        ongoing = []
        free = list(self.tracks)
        for legs in shot_legs:
            best = None
            for track in free:
                last = track[-1]
                dx, dy = legs.centre[0] - last.centre[0], legs.centre[1] - last.centre[1]
                near = dx * dx + dy * dy <= self.reach * self.reach
                # Legs that join another walker's grow at once; a stride moves them.
                alike = 0.8 <= legs.height / last.height <= 1.25 and 0.75 <= legs.count / last.count <= 1.33
                if near and alike:
                    if best is None or abs(dx) + abs(dy) < best[0]:
                        best = (abs(dx) + abs(dy), track)
            if best:
                free.remove(best[1])
                best[1].append(legs)
                ongoing.append(best[1])
            else:
                ongoing.append([legs])
        self.ended += [t for t in self.tracks if not any(t is o for o in ongoing)]
        self.tracks = ongoing

    def all(self):
        """Every track, ended or ongoing."""
        return self.ended + self.tracks


def smooth_runs(track, jump=0.15):
    """The aspects of a track, each the median of it and its neighbours (a
    walker passing behind another for one shot is no stride), cut where they
    jump by more than jump from one shot to the next (legs joining another
    walker's or coming out from behind them change at once, a stride smoothly)."""
    a = [legs.aspect for legs in track]
    med = [sorted(a[max(0, i - 1):i + 2])[len(a[max(0, i - 1):i + 2]) // 2] for i in range(len(a))]
    runs, run = [], []
    for i, v in enumerate(med):
        if run and abs(v - run[-1][1]) > jump:
            runs.append(run)
            run = []
        run.append((i, v))
    runs.append(run)
    return runs


def stride_in(track, swing=0.15, apart=0.45):
    """(first, turn, last): shots of the track where the legs open then close
    (or close then open) smoothly by swing or more each way, open to apart of
    their height at least, and keep their height all the while; or None. A
    walker in its bind pose only turns, and turning changes the outline one
    way; a walker passing in front changes the legs' height as well."""
    for run in smooth_runs(track):
        for k, (turn, v) in enumerate(run):
            before = [i for i, w in run[:k] if abs(w - v) >= swing]
            after = [i for i, w in run[k + 1:] if abs(w - v) >= swing]
            if not before or not after:
                continue
            first, last = before[-1], after[0]
            b, e = track[first].aspect, track[last].aspect
            # An extreme between the two: above both or below both.
            if (b < v) != (e < v) or max(b, v, e) < apart:
                continue
            height = track[turn].height
            if all(0.85 <= legs.height / height <= 1.18 for legs in track[first:last + 1]):
                return first, turn, last
    return None
