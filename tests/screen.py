"""What the end-to-end tests share: the command line of their groups, commands and the viewer run
with a time bound on the display that tools/with-xvfb.sh provides, and RGB pictures compared
with the renderer's (nevrikplot-render)."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

IMAGE_LEFT, IMAGE_TOP = 8, 8  # the image control in a form's client area

# Keys as xdotool names them: those that type a character on Windows (WM_CHAR), which end the
# viewer, and those that type none, which must not. Both builds are tested with the same keys.
TYPED_KEYS = ["a", "shift+a", "7", "comma", "shift+1", "space", "Return", "KP_Enter", "Escape",
              "BackSpace", "Tab", "ctrl+c", "ctrl+bracketleft"]
SILENT_KEYS = ["Delete", "alt+x", "alt+Return", "alt+Escape", "Left", "Right", "Up", "Down", "F1",
               "F5", "Home", "End", "Prior", "Next", "Insert", "Shift_L", "Control_L", "Alt_L",
               "Menu", "ctrl+Tab"]


class Failure(Exception):
    pass


def run_group(groups, required=(), optional=()):
    """Runs the group named first on the command line, a function of (args, workdir) in `groups`,
    in a fresh temporary folder; the other arguments are the `required` and `optional` options.
    Prints the outcome and returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=list(groups))
    for option in required:
        parser.add_argument(option, required=True)
    for option in optional:
        parser.add_argument(option)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        try:
            groups[args.group](args, workdir)
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL {args.group}: {failure}", file=sys.stderr)
            return 1
    print(f"ok {args.group}")
    return 0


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


def expect(what, actual, wanted):
    if actual != wanted:
        raise Failure(f"{what}: {actual!r}, expected {wanted!r}")


def facts(output):
    """A probe's key=value lines as a dict."""
    return dict(line.split("=", 1) for line in output.splitlines() if "=" in line)


def run(*command, timeout, check=True, **kwargs):
    """The command's output; a Failure when it fails (with check) or outlives timeout seconds.
    Output goes to files, not pipes: helper processes (Wine's) inherit them and may keep a pipe
    open long after the command has ended."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        try:
            code = subprocess.run(command, stdout=out, stderr=err, timeout=timeout,
                                  **kwargs).returncode
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(command)} did not finish")
        out.seek(0)
        err.seek(0)
        output = out.read()
        if check and code != 0:
            raise Failure(f"{' '.join(command)} ended with {code}: {output.strip()} "
                          f"{err.read().strip()}")
        return output


def rendering(render, scene, workdir, timeout):
    """The renderer's picture of a scene file, written to workdir."""
    out = os.path.join(workdir, os.path.basename(scene) + ".ppm")
    run(render, scene, out, timeout=timeout)
    with open(out, "rb") as f:
        return Picture.from_ppm(f.read())


class Viewer:
    """A started viewer, `timeout` seconds to end; leaving the `with` ends it if still running."""

    def __init__(self, command, timeout, **popen):
        self.process = subprocess.Popen(command, **popen)
        self.timeout = timeout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def expect_exit_zero(self, why):
        try:
            code = self.process.wait(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.stop()
            raise Failure(f"the viewer did not end after {why}")
        if code != 0:
            raise Failure(f"the viewer ended with status {code} after {why}")

    def expect_running(self, why, seconds):
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return
        raise Failure(f"the viewer ended (status {code}) after {why}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Display:
    """The X display the tests run on (DISPLAY, set by tools/with-xvfb.sh: no window manager),
    with `timeout` seconds for each command and wait; `env` adds to the environment."""

    def __init__(self, timeout, cwd=None, **env):
        if not os.environ.get("DISPLAY"):
            raise Failure("no DISPLAY: run the tests under tools/with-xvfb.sh")
        self.timeout, self.cwd, self.env = timeout, cwd, dict(os.environ, **env)

    def run(self, *command, check=True):
        return run(*command, timeout=self.timeout, check=check, env=self.env, cwd=self.cwd)

    def start(self, *command, executable=None, cwd=None, **env):
        """The viewer started on this display, with `env` added to the environment."""
        return Viewer(command, self.timeout, executable=executable, cwd=cwd or self.cwd,
                       env=dict(self.env, **env))

    def windows(self, name, visible=True):
        """The ids of the windows named exactly `name`."""
        options = ["--onlyvisible"] if visible else []
        return self.run("xdotool", "search", *options, "--name", f"^{name}$", check=False).split()

    def wait_window(self, name, viewer):
        """The window named `name`, once visible; fails if the viewer ends first."""
        def found():
            if viewer.process.poll() is not None:
                raise Failure(f"the viewer ended with status {viewer.process.returncode} "
                              f"before a window {name!r}")
            return self.windows(name)

        return poll(f'a visible window "{name}"', found, self.timeout)[0]

    def geometry(self, window):
        fields = facts(self.run("xdotool", "getwindowgeometry", "--shell", window))
        return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def screenshot(self, window="root"):
        return Picture.from_ppm(
            subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env,
                           capture_output=True, check=True, timeout=self.timeout).stdout)

    def type_key(self, window, key):
        """Types into the window, focused first."""
        self.run("xdotool", "windowfocus", "--sync", window)
        self.run("xdotool", "key", key)

    def wait_showing(self, shot, expected, timeout=None):
        """Waits until shot(), a Picture, is exactly `expected`: a window may still be painting."""
        difference = []

        def shows():
            difference[:] = [expected.first_difference(shot())]
            return difference[0] is None

        try:
            poll("the window's content", shows, timeout or self.timeout)
        except Failure:
            raise Failure(f"window content differs: {difference[0]}")


class Picture:
    """RGB pixels, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @staticmethod
    def from_ppm(data):
        """An 8-bit binary PPM (P6), as ImageMagick and nevrikplot-render write it."""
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

    @staticmethod
    def client_area(width, height, background, picture):
        """What a form's client area of this size must show: background, and the picture (if
        any) unscaled at the image control's place, clipped to the client area."""
        area = Picture.filled(width, height, background)
        return area.paste(picture, IMAGE_LEFT, IMAGE_TOP) if picture else area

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
