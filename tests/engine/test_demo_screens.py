"""What QuillonDemo.exe shows with the real engine libraries and content:
pixel checks of screenshots of its window on a private virtual display."""

import pathlib
import struct
import tempfile
import time
import unittest

import harness

CAPTION = "Quillon - Korvane Sample"
NEEDED = ("QuillonDemo.exe", "Korvane.dll", "KorvaneUtils.dll", "pipeline.xml", "content")
# The logo quad and the frame-rate text the demo asks for, in screen units.
LOGO = (0.75, 0.0, 1.0, 0.2)
TEXT_X, TEXT_Y, TEXT_SIZE = 0.0, 0.95, 0.03
# Text is drawn from the middle of each glyph's cell of the font, this much of
# the cell's size in from each side (kvu::glyphCell).
GLYPH_MARGIN = 0.125


def read_tga(path):
    """(width, height, rows of (r, g, b, a)) of an uncompressed 32-bit TGA, top row first."""
    data = pathlib.Path(path).read_bytes()
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if kind != 2 or bits != 32:
        raise ValueError("%s: not an uncompressed 32-bit TGA" % path)
    pixels = data[18 + id_length:18 + id_length + width * height * 4]
    rows = [[(pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3])
             for i in range((y * width) * 4, (y + 1) * width * 4, 4)] for y in range(height)]
    if not descriptor & 0x20:
        rows.reverse()
    return width, height, rows


def is_sky(p):
    r, g, b = p
    return b > 120 and b > r + 20


class Client:
    """The window's client area in a screenshot, addressed in screen units."""

    def __init__(self, shot, origin, size):
        self.shot, self.origin, self.size = shot, origin, size

    def px(self, u, v):
        x = self.origin[0] + min(int(u * self.size[0]), self.size[0] - 1)
        y = self.origin[1] + min(int(v * self.size[1]), self.size[1] - 1)
        return self.shot.pixel(x, y)

    def samples(self, u0, v0, u1, v1, step=4):
        w, h = self.size
        for y in range(int(v0 * h), int(v1 * h), step):
            for x in range(int(u0 * w), int(u1 * w), step):
                yield self.shot.pixel(self.origin[0] + x, self.origin[1] + y)

    def mean(self, u0, v0, u1, v1):
        total, n = [0, 0, 0], 0
        for p in self.samples(u0, v0, u1, v1, step=2):
            total = [a + b for a, b in zip(total, p)]
            n += 1
        return [c / n for c in total]


def walkers_changed(a, b):
    """Pixels of the walkers' band that differ between two shots."""
    pa = list(a.samples(0.0, 0.45, 1.0, 0.85, step=2))
    pb = list(b.samples(0.0, 0.45, 1.0, 0.85, step=2))
    return sum(1 for p, q in zip(pa, pb) if max(abs(x - y) for x, y in zip(p, q)) > 24)


def text_ink(client):
    """Bright pixels where the frame-rate text's first glyphs go."""
    glyph_w = 0.5 * TEXT_SIZE * client.size[1] / client.size[0]
    return sum(1 for p in client.samples(TEXT_X, TEXT_Y, TEXT_X + 4 * glyph_w, TEXT_Y + TEXT_SIZE, step=1)
               if min(p) > 200)


class DemoScreensTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [n for n in NEEDED if not harness.bin_path(n).exists()]
        if missing:
            raise AssertionError("not built: %s (in %s)" % (", ".join(missing), harness.bin_path()))
        cls.tmp = tempfile.TemporaryDirectory(prefix="engine-screens-")
        folder = harness.program_folder(pathlib.Path(cls.tmp.name) / "demo",
                                        harness.bin_path("QuillonDemo.exe"), engine="real", utils="real")
        cls.program = harness.WinProgram(folder / "QuillonDemo.exe", folder)
        cls.program.__enter__()
        try:
            cls.take_shots()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def take_shots(cls):
        window = cls.program.wait_window(CAPTION)
        geometry = dict(line.split("=") for line in
                        cls.program.xdotool("getwindowgeometry", "--shell", window).split())
        cls.origin = (int(geometry["X"]), int(geometry["Y"]))
        cls.size = (int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        # The scene is loaded and the loop runs: a drawn frame, then another
        # in which the walkers have moved.
        drawn = cls.wait_shot(lambda c: len(set(c.samples(0, 0, 1, 1, step=8))) > 50,
                              "a drawn frame of the scene")
        cls.first = cls.wait_shot(lambda c: walkers_changed(drawn, c) > 0, "a second frame")
        cls.save(cls.first, "first")
        # Far enough on for the walkers' motion to show plainly.
        cls.second = cls.wait_shot(lambda c: walkers_changed(cls.first, c) > 200,
                                   "the walkers moving over 200 sampled pixels")
        cls.save(cls.second, "second")
        cls.program.key("F9")
        cls.with_text = cls.wait_shot(lambda c: text_ink(c) > 10, "the frame-rate text after F9")
        cls.save(cls.with_text, "text")
        # Half a turn with the mouse (600 pixels are 180 degrees) to face the
        # second light. A frame takes the move when it puts the cursor back
        # at (160, 120); the frame after it is drawn turned.
        cls.program.mouse_move_relative(600, 0)
        cls.wait_until(lambda: cls.cursor() == (160, 120), "the cursor put back after the turn")
        after = cls.wait_shot(lambda c: True, "a shot")
        cls.turned = cls.wait_shot(lambda c: walkers_changed(after, c) > 0, "a frame after the turn")
        cls.save(cls.turned, "turned")

    @classmethod
    def tearDownClass(cls):
        cls.program.__exit__(None, None, None)
        cls.tmp.cleanup()

    @classmethod
    def cursor(cls):
        where = dict(f.split(":") for f in cls.program.xdotool("getmouselocation").split()
                     if ":" in f)
        return int(where["x"]), int(where["y"])

    @classmethod
    def wait_until(cls, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition():
            if not cls.program.running():
                raise AssertionError("the demo ended (status %s) before %s\n%s"
                                     % (cls.program.returncode, what, cls.program.output()))
            if time.monotonic() > deadline:
                raise AssertionError("no %s within %s s" % (what, timeout))
            time.sleep(0.05)

    @classmethod
    def wait_shot(cls, condition, what, timeout=30):
        """Screenshots until one meets condition; that one."""
        found = []

        def met():
            client = Client(cls.program.screenshot(), cls.origin, cls.size)
            found[:] = [client]
            return condition(client)

        cls.wait_until(met, what, timeout)
        return found[0]

    @classmethod
    def save(cls, client, name):
        client.shot.save(pathlib.Path(cls.tmp.name) / (name + ".png"))

    def test_window_is_the_demo_size(self):
        self.assertEqual(self.size, (800, 600))

    def test_sky_fills_the_top(self):
        top = list(self.first.samples(0.02, 0.02, 0.7, 0.3, step=8))
        sky = sum(1 for p in top if is_sky(p))
        self.assertGreater(sky, 0.9 * len(top), "sky pixels at the top")

    def test_lit_ground_fills_the_bottom(self):
        bottom = list(self.first.samples(0.25, 0.82, 0.95, 0.92, step=6))
        ground = sum(1 for p in bottom if not is_sky(p) and max(p) > 60)
        self.assertGreater(ground, 0.9 * len(bottom), "lit ground pixels at the bottom")

    def test_walkers_stand_near_the_centre(self):
        # Trousers and hair: dark, and neither sky nor the warm ground.
        region = list(self.first.samples(0.05, 0.45, 0.95, 0.8, step=2))
        walkers = sum(1 for p in region if max(p) < 90 and p[2] >= p[0])
        self.assertGreater(walkers, 150)

    def test_logo_is_upright_and_whole_in_its_quad(self):
        width, height, rows = read_tga(harness.bin_path("content", "textures", "logo.tga"))
        upright = flipped = mirrored = 0.0
        n = 0
        for j in range(24):
            for i in range(40):
                u, v = (i + 0.5) / 40, (j + 0.5) / 24
                texel = rows[int(v * height)][int(u * width)]
                if texel[3] < 224:  # the edges blend with the sky
                    continue
                screen = self.first.px(LOGO[0] + u * (LOGO[2] - LOGO[0]), LOGO[1] + v * (LOGO[3] - LOGO[1]))
                down = rows[int((1 - v) * height)][int(u * width)]
                across = rows[int(v * height)][int((1 - u) * width)]
                upright += sum(abs(a - b) for a, b in zip(screen, texel[:3]))
                flipped += sum(abs(a - b) for a, b in zip(screen, down[:3]))
                mirrored += sum(abs(a - b) for a, b in zip(screen, across[:3]))
                n += 1
        self.assertGreater(n, 500, "the logo is mostly opaque")
        self.assertLess(upright / n, 60, "the logo's pixels are where the image has them")
        self.assertLess(upright, 0.6 * flipped, "not upside down")
        self.assertLess(upright, 0.6 * mirrored, "not mirrored")

    def test_frame_rate_text_appears_after_f9_and_reads_fps(self):
        def ink(client, u0, v0, u1, v1):
            return sum(1 for p in client.samples(u0, v0, u1, v1, step=1) if min(p) > 200)

        self.assertEqual(ink(self.first, 0, 0.95, 0.2, 0.98), 0, "no text before F9")
        # The digits after "FPS: " vary with the measured rate (and so does
        # their ink), so the check counts the four fixed glyphs alone.
        glyph_w = 0.5 * TEXT_SIZE * self.size[1] / self.size[0]
        fixed_ink = ink(self.with_text, TEXT_X, TEXT_Y, TEXT_X + 4 * glyph_w, TEXT_Y + TEXT_SIZE)
        self.assertGreater(fixed_ink, 10, "text after F9")
        # Each of the first three glyphs matches its own cell of the font better than the others.
        width, height, rows = read_tga(harness.bin_path("content", "textures", "font.tga"))

        cell_w, cell_h = width // 16, height // 16
        box_w, box_h = cell_w * (1 - 2 * GLYPH_MARGIN), cell_h * (1 - 2 * GLYPH_MARGIN)

        def expected(char, fu0, fv0, fu1, fv1):
            """Brightness of a glyph over a pixel's footprint: white ink, dark outline, ground."""
            cx = int((ord(char) % 16 + GLYPH_MARGIN) * cell_w)
            cy = int((ord(char) // 16 + GLYPH_MARGIN) * cell_h)
            total = n = 0
            for y in range(cy + int(fv0 * box_h), cy + max(int(fv1 * box_h), int(fv0 * box_h) + 1)):
                for x in range(cx + int(fu0 * box_w), cx + max(int(fu1 * box_w), int(fu0 * box_w) + 1)):
                    r, g, b, a = rows[y][x]
                    total += (a * (r + g + b) / 3 + (255 - a) * 120) / 255
                    n += 1
            return total / n

        def correlation(text):
            xs, ys = [], []
            for position, char in enumerate(text):
                for j in range(18):
                    for i in range(9):
                        xs.append(expected(char, i / 9, j / 18, (i + 1) / 9, (j + 1) / 18))
                        p = self.with_text.px(TEXT_X + (position + (i + 0.5) / 9) * glyph_w,
                                              TEXT_Y + (j + 0.5) / 18 * TEXT_SIZE)
                        ys.append(sum(p) / 3)
            mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
            sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
            sxx = sum((x - mx) ** 2 for x in xs)
            syy = sum((y - my) ** 2 for y in ys)
            return sxy / (sxx * syy) ** 0.5 if sxx and syy else 0.0

        # The prefix is read as a whole: at 9 by 18 pixels single glyphs can
        # come close (F and P differ in a few pixels).
        own = correlation("FPS:")
        self.assertGreater(own, 0.6)
        for other in ("0123", "4567", "89.0", "S:FP", "::::", "8888", "1111", "EFS:"):
            self.assertGreater(own, correlation(other) + 0.05, "reads %r rather than 'FPS:'" % other)

    def test_nothing_shows_under_the_frame_rate_text(self):
        # The smaller mipmap levels of a font whose glyphs fill their cells mix
        # in the top of the row below: a faint dashed line along the bottom of
        # the text. Under the glyphs' ink, the text's last rows and the rows
        # beneath them must look as they do without the text. The crowd is
        # frozen first, so the text is all that changes between the two shots.
        # (Leaves the crowd frozen and the text hidden; the other checks read
        # the shots taken at the start.)
        w, h = self.size
        glyph_w = 0.5 * TEXT_SIZE * h / w
        bottom = round((TEXT_Y + TEXT_SIZE) * h)
        under = [(x, y) for y in range(bottom - 2, bottom + 2)
                 for x in range(round(TEXT_X * w), round((TEXT_X + 5 * glyph_w) * w))]  # "FPS: "

        def strip(client):
            return [client.shot.pixel(client.origin[0] + x, client.origin[1] + y) for x, y in under]

        def crowd(client):
            return list(client.samples(0.0, 0.45, 1.0, 0.85, step=2))

        self.program.key("space")
        last = [self.wait_shot(lambda c: True, "a shot")]

        def still(client):
            same = crowd(client) == crowd(last[0]) and strip(client) == strip(last[0])
            last[0] = client
            return same

        shown = self.wait_shot(still, "two equal shots after Space (the crowd frozen)", timeout=20)
        self.assertGreater(text_ink(shown), 10, "the text is shown")
        self.program.key("F9")
        hidden = self.wait_shot(lambda c: text_ink(c) == 0, "the text hidden after F9", timeout=20)
        marked = [(x, y, a, b) for (x, y), a, b in zip(under, strip(hidden), strip(shown))
                  if max(abs(i - j) for i, j in zip(a, b)) > 4]
        self.assertEqual(len(marked), 0, "pixels under the text that it changed (x, y, without text, with), "
                         "the first: %s" % (marked[:6],))

    def test_walkers_move_and_the_sky_stays(self):
        def changed(u0, v0, u1, v1):
            a = list(self.first.samples(u0, v0, u1, v1, step=2))
            b = list(self.second.samples(u0, v0, u1, v1, step=2))
            return sum(1 for p, q in zip(a, b) if max(abs(x - y) for x, y in zip(p, q)) > 24)

        self.assertEqual(changed(0.02, 0.02, 0.7, 0.25), 0, "the sky is still")
        self.assertGreater(changed(0.0, 0.45, 1.0, 0.85), 200, "the walkers moved")

    def test_both_lights_colour_the_ground(self):
        # Facing -Z the far ground is lit by the warm light only; turned round,
        # the cool light dominates the ground it points at.
        warm = self.first.mean(0.3, 0.6, 0.7, 0.66)
        cool = self.turned.mean(0.3, 0.6, 0.7, 0.66)
        self.assertGreater(cool[2] / cool[0], warm[2] / warm[0] + 0.1,
                           "blue to red: %.3f facing the cool light, %.3f facing the warm one"
                           % (cool[2] / cool[0], warm[2] / warm[0]))


if __name__ == "__main__":
    unittest.main()
