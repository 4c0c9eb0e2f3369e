"""What the end-to-end tests share: polling with a time bound, RGB pictures read from
screenshots, and a private Xvfb."""

import os
import select
import subprocess
import time


class Failure(Exception):
    pass


def poll(what, probe, timeout):
    """Calls probe until it returns something true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Picture:
    """RGB pixels, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @staticmethod
    def from_ppm(data):
        """An 8-bit binary PPM (P6), as ImageMagick and render_scene write it."""
        fields, pos = [], 0
        while len(fields) < 4 and pos < len(data):
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while end < len(data) and not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if len(fields) < 4 or fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"not an 8-bit P6 picture: {data[:20]!r}")
        width, height = int(fields[1]), int(fields[2])
        rgb = data[pos + 1:pos + 1 + 3 * width * height]
        if len(rgb) != 3 * width * height:
            raise Failure("a truncated P6 picture")
        return Picture(width, height, rgb)

    @staticmethod
    def filled(width, height, rgb):
        return Picture(width, height, rgb * (width * height))

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return self.rgb[at:at + 3]

    def crop(self, left, top, width, height):
        rows = (self.rgb[3 * ((top + y) * self.width + left):][:3 * width] for y in range(height))
        return Picture(width, height, b"".join(rows))

    def paste(self, picture, left, top):
        """This picture with `picture` over it at (left, top), clipped to this one."""
        rows = bytearray(self.rgb)
        visible = max(0, min(picture.width, self.width - left))
        for y in range(min(picture.height, self.height - top)):
            at = 3 * ((top + y) * self.width + left)
            rows[at:at + 3 * visible] = picture.rgb[3 * y * picture.width:][:3 * visible]
        return Picture(self.width, self.height, rows)

    def count(self, predicate):
        return sum(1 for i in range(0, len(self.rgb), 3) if predicate(self.rgb[i:i + 3]))

    def first_difference(self, other):
        """None when `other` equals this picture, else where it first differs."""
        if (self.width, self.height) != (other.width, other.height):
            return f"size {other.width}x{other.height}, expected {self.width}x{self.height}"
        if self.rgb == other.rgb:
            return None
        at = next(i for i in range(len(self.rgb)) if self.rgb[i] != other.rgb[i]) // 3
        x, y = at % self.width, at // self.width
        return f"pixel ({x}, {y}) is {tuple(other.pixel(x, y))}, expected {tuple(self.pixel(x, y))}"


def start_xvfb(screen, timeout):
    """Starts Xvfb without a window manager on a display it chooses itself (screen as
    "WIDTHxHEIGHTxDEPTH"); returns the process and the DISPLAY value."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        ready, _, _ = select.select([announced], [], [], timeout)
        number = announced.readline().strip() if ready else ""
    if not number:
        process.kill()
        process.wait()
        raise Failure("Xvfb did not start")
    return process, ":" + number
