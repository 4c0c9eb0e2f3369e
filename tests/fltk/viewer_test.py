#!/usr/bin/env python3
"""End-to-end tests of the viewer's window, each group on its own Xvfb display.

Usage: viewer_test.py GROUP --viewer EXE --render EXE --wm-delete EXE --sample FILE
Groups: pictures, error_box, keys, resize. Windows are found with xdotool, keys are typed with
it, and screenshots (ImageMagick's import) are compared pixel by pixel with the core's own
rendering of the same scene (render_scene).
"""
import argparse
import faulthandler
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import screen  # noqa: E402
from screen import Failure, Picture, start_xvfb  # noqa: E402

BACKGROUND = bytes((192, 192, 192))  # FLTK's button face
RED = bytes((255, 0, 0))
FORM_GEOMETRY = (192, 114, 514, 520)  # client area on a screen without a window manager
IMAGE_LEFT, IMAGE_TOP, IMAGE_SIZE = 8, 8, 500
TIMEOUT = 30.0  # generous: the sanitizer build starts slowly


def poll(what, probe, timeout=TIMEOUT):
    return screen.poll(what, probe, timeout)


def client_area(width, height, picture):
    """What a form's client area of this size must show: background, and the picture (if any)
    unscaled at the image control's place, clipped to the client area."""
    area = Picture.filled(width, height, BACKGROUND)
    return area.paste(picture, IMAGE_LEFT, IMAGE_TOP) if picture else area


class XServer:
    """A private Xvfb without a window manager, on a display it chooses itself."""

    def __enter__(self):
        self.process, display = start_xvfb("1280x1024x24", TIMEOUT)
        self.env = dict(os.environ, DISPLAY=display)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def run(self, *command, check=True):
        try:
            result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                    timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(command)} did not finish")
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def windows(self, name, visible=True):
        """The ids of the windows named exactly `name`."""
        options = ["--onlyvisible"] if visible else []
        return self.run("xdotool", "search", *options, "--name", f"^{name}$", check=False).split()

    def wait_window(self, name):
        return poll(f'a visible window "{name}"', lambda: self.windows(name))[0]

    def geometry(self, window):
        fields = dict(line.split("=") for line in
                      self.run("xdotool", "getwindowgeometry", "--shell", window).split())
        return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def screenshot(self, window):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, check=True, timeout=TIMEOUT).stdout
        return Picture.from_ppm(data)

    def type_key(self, window, key):
        self.run("xdotool", "windowfocus", "--sync", window)
        self.run("xdotool", "key", key)

    def wait_showing(self, window, expected):
        """Waits until the window shows exactly `expected` (it may still be painting)."""
        difference = []

        def shows():
            difference[:] = [expected.first_difference(self.screenshot(window))]
            return difference[0] is None

        try:
            poll("the window's content", shows)
        except Failure:
            raise Failure(f"window content differs: {difference[0]}")


class Viewer:
    def __init__(self, x, executable, args=(), cwd=None):
        self.process = subprocess.Popen([executable, *args], cwd=cwd, env=x.env)

    def expect_exit_zero(self, why):
        try:
            code = self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the viewer did not end after {why}")
        if code != 0:
            raise Failure(f"the viewer ended with status {code} after {why}")

    def expect_running(self, why, seconds=0.5):
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return
        raise Failure(f"the viewer ended (status {code}) after {why}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Suite:
    def __init__(self, args, workdir):
        self.args, self.workdir = args, workdir

    def path(self, name):
        return os.path.join(self.workdir, name)

    def scene_file(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def rendering(self, scene):
        out = self.path(os.path.basename(scene) + ".ppm")
        subprocess.run([self.args.render, scene, out], check=True)
        with open(out, "rb") as f:
            return Picture.from_ppm(f.read())

    def viewer_named(self, name):
        """A copy of the viewer under another file name, for its title."""
        directory = self.path("bin")
        os.makedirs(directory, exist_ok=True)
        shutil.copy(self.args.viewer, os.path.join(directory, name))
        return os.path.join(directory, name)

    def start_on_sample(self, x):
        viewer = Viewer(x, self.args.viewer, [self.args.sample])
        window = x.wait_window("Form1")
        x.wait_showing(window, client_area(*FORM_GEOMETRY[2:], self.rendering(self.args.sample)))
        return viewer, window


def many_segments_scene():
    rng = random.Random(4)
    points = [(rng.randint(-5000, 5000), rng.randint(0, 30000)) for _ in range(400)]
    segments = [(rng.randint(1, 400), rng.randint(1, 400), 0) for _ in range(3000)]
    lines = [f"{len(points)} {len(segments)} 0 0"]
    lines += [f"{px} {py}" for px, py in points] + [f"{a} {b} {c}" for a, b, c in segments]
    return "\n".join(lines) + "\n"


def test_pictures(suite, x):
    """Each scene: the window where designed, named by the title, showing the core's picture."""
    viewer_exe = suite.viewer_named("Nevrik-VIEW.x")  # title "Nevrik-view"
    with open(suite.args.sample) as f:
        scenes = {"sample": f.read(), "single point": "1 0 0 0\n7 7\n",
                  "tie": "2 0 0 0\n0 0\n6 0\n", "many segments": many_segments_scene()}
    # A double quote (and a blank) in the program's path must not hide its argument.
    quoted_dir = suite.path('a"b c')
    os.makedirs(quoted_dir)
    quoted_exe = shutil.copy(viewer_exe, quoted_dir)
    for name, text in scenes.items():
        scene = suite.scene_file(name.replace(" ", "_") + ".in", text)
        viewer = Viewer(x, quoted_exe if name == "tie" else viewer_exe, [scene])
        try:
            window = x.wait_window("Form1")
            if x.geometry(window) != FORM_GEOMETRY:
                raise Failure(f"{name}: geometry {x.geometry(window)}, expected {FORM_GEOMETRY}")
            if window not in x.run("xdotool", "search", "--classname", "^Nevrik-view$").split():
                raise Failure(f"{name}: the window's class is not the title")
            try:
                x.wait_showing(window, client_area(*FORM_GEOMETRY[2:], suite.rendering(scene)))
            except Failure as e:
                raise Failure(f"{name}: {e}")
            x.type_key(window, "x")
            viewer.expect_exit_zero(f"{name}: a typed key")
        finally:
            viewer.stop()


def shows_stop_icon(box):
    """The icon's red, left of the text."""
    return any(box.pixel(i, j) == RED for j in range(box.height) for i in range(box.width // 3))


def test_error_box(suite, x):
    """A missing file: the error box comes first and takes the keys; once dismissed, Form1
    opens with an empty picture area."""
    viewer_exe = suite.viewer_named("MyView.Exe")  # title "Myview"
    cwd = suite.path("empty")
    os.makedirs(cwd)

    def click_ok(box):
        _, _, width, height = x.geometry(box)
        x.run("xdotool", "mousemove", "--window", box, str(width // 2), str(height - 24),
              "click", "1")

    dismissals = {"Enter": lambda box: x.type_key(box, "Return"),
                  "Escape": lambda box: x.type_key(box, "Escape"),
                  "a click on OK": click_ok}
    for how, dismiss in dismissals.items():
        viewer = Viewer(x, viewer_exe, cwd=cwd)  # no argument: nevrik.in, which is missing
        try:
            box = x.wait_window("Myview")
            if x.windows("Form1", visible=False):
                raise Failure("Form1 exists while the error box is up")
            poll("the stop icon", lambda: shows_stop_icon(x.screenshot(box)))
            x.type_key(box, "a")
            viewer.expect_running("a key typed into the error box")
            if not x.windows("Myview"):
                raise Failure("a letter dismissed the error box")
            dismiss(box)
            window = x.wait_window("Form1")
            if x.windows("Myview"):
                raise Failure(f"the error box is still up after {how}")
            x.wait_showing(window, client_area(*FORM_GEOMETRY[2:], None))
            x.type_key(window, "q")
            viewer.expect_exit_zero(f"dismissing the box with {how} and typing a key")
        finally:
            viewer.stop()


def test_keys(suite, x):
    """Every typed character ends the viewer with status 0, keys that type nothing do not; so
    does the window manager's close."""
    typed = ["a", "7", "space", "Return", "Escape", "BackSpace", "Tab", "ctrl+c"]
    for key in typed + ["WM_DELETE_WINDOW"]:
        viewer, window = suite.start_on_sample(x)
        try:
            for silent in ["Left", "Down", "Shift_L", "F5"]:
                x.type_key(window, silent)
            viewer.expect_running("keys that type nothing")
            if key in typed:
                x.type_key(window, key)
            else:
                x.run(suite.args.wm_delete, window)
            viewer.expect_exit_zero(key)
        finally:
            viewer.stop()


def test_resize(suite, x):
    """Resizing moves nothing: the picture stays at (8, 8), more or less background shows."""
    viewer, window = suite.start_on_sample(x)
    try:
        picture = suite.rendering(suite.args.sample)
        for width, height in [(900, 800), (300, 200), (514, 520)]:
            x.run("xdotool", "windowsize", "--sync", window, str(width), str(height))
            poll(f"size {width}x{height}", lambda: x.geometry(window)[2:] == (width, height))
            x.wait_showing(window, client_area(width, height, picture))
        x.type_key(window, "x")
        viewer.expect_exit_zero("a typed key")
    finally:
        viewer.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=["pictures", "error_box", "keys", "resize"])
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--wm-delete", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()
    faulthandler.dump_traceback_later(8 * TIMEOUT, exit=True)  # a hang shows where it is
    with tempfile.TemporaryDirectory() as workdir, XServer() as x:
        try:
            globals()["test_" + args.group](Suite(args, workdir), x)
        except Failure as e:
            print(f"FAIL {args.group}: {e}", file=sys.stderr)
            return 1
    print(f"ok {args.group}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
