"""End-to-end tests of the viewer's window, each group on its own Xvfb display.

Usage: tools/with-xvfb.sh --screen 1280x1024x24 viewer_test.py GROUP --viewer EXE --render EXE
           --wm-delete EXE --sample FILE
Groups: pictures, error_box, titles, keys, resize. Windows are found with xdotool, keys are
typed with it, and screenshots (ImageMagick's import) are compared pixel by pixel with the
core's own rendering of the same scene (nevrikplot-render); the error box's text is read by OCR
(tesseract), its window properties by xprop.
"""
import faulthandler
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from screen import (  # noqa: E402
    SILENT_KEYS, TYPED_KEYS, Display, Failure, Picture, expect, poll, rendering, run_group)

BACKGROUND = bytes((192, 192, 192))  # FLTK's button face
RED = bytes((255, 0, 0))
FORM_GEOMETRY = (192, 114, 514, 520)  # client area on a screen without a window manager
TIMEOUT = 30.0  # generous: the sanitizer build starts slowly
SETTLE = 0.5  # how long the viewer must keep running after keys it ignores


class Suite:
    def __init__(self, args, workdir):
        self.args, self.workdir, self.x = args, workdir, Display(TIMEOUT)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def scene_file(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def rendering(self, scene):
        return rendering(self.args.render, scene, self.workdir, TIMEOUT)

    def start(self, executable, *args, cwd=None, argv0=None, **env):
        """The viewer started from `executable`; argv0: its path as started, when not that."""
        return self.x.start(executable if argv0 is None else argv0, *args, executable=executable,
                            cwd=cwd, **env)

    def viewer_named(self, name):
        """A copy of the viewer under another file name, for its title."""
        directory = self.path("bin")
        os.makedirs(directory, exist_ok=True)
        shutil.copy(self.args.viewer, os.path.join(directory, name))
        return os.path.join(directory, name)

    def wait_showing(self, window, picture, size=FORM_GEOMETRY[2:]):
        """Waits until the window's client area of `size` shows the picture (None: none)."""
        self.x.wait_showing(lambda: self.x.screenshot(window),
                            Picture.client_area(*size, BACKGROUND, picture))

    def start_on_sample(self):
        return self.start(self.args.viewer, self.args.sample)

    def sample_window(self, viewer):
        """Form1 of a viewer started on the sample, once it shows the sample's picture."""
        window = self.x.wait_window("Form1", viewer)
        self.wait_showing(window, self.rendering(self.args.sample))
        return window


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
        with suite.start(quoted_exe if name == "tie" else viewer_exe, scene) as viewer:
            window = x.wait_window("Form1", viewer)
            expect(f"{name}: geometry", x.geometry(window), FORM_GEOMETRY)
            if window not in x.run("xdotool", "search", "--classname", "^Nevrik-view$").split():
                raise Failure(f"{name}: the window's class is not the title")
            try:
                suite.wait_showing(window, suite.rendering(scene))
            except Failure as e:
                raise Failure(f"{name}: {e}")
            x.type_key(window, "x")
            viewer.expect_exit_zero(f"{name}: a typed key")


def shows_stop_icon(box):
    """The icon's red, left of the text."""
    return any(box.pixel(i, j) == RED for j in range(box.height) for i in range(box.width // 3))


def ocr(picture):
    """The words tesseract reads in a picture, each as (text, left, top, width, height); in
    sparse text mode, as a dialog's words stand apart."""
    ppm = b"P6 %d %d 255\n" % (picture.width, picture.height) + picture.rgb
    tsv = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "11", "tsv"], input=ppm,
                         capture_output=True, check=True, timeout=TIMEOUT).stdout.decode()
    rows = (line.split("\t") for line in tsv.splitlines()[1:])
    return [(row[11], *map(int, row[6:10])) for row in rows if len(row) == 12 and row[11].strip()]


def read_error_box(x, box, text):
    """Waits until OCR reads `text` in the box, the stop icon beside it and the OK button; returns
    the middle of OK, relative to the box."""
    read = []

    def readable():
        picture = x.screenshot(box)
        read[:] = ocr(picture)
        words = " ".join(word for word, *_ in read)
        return (f" {text} " in f" {words} " and shows_stop_icon(picture) and
                any(word == "OK" for word, *_ in read))

    try:
        poll(f'an error box reading "{text}" with the stop icon and OK', readable, TIMEOUT)
    except Failure:
        raise Failure(f"the error box reads {[word for word, *_ in read]}, expected {text!r}")
    _, left, top, width, height = next(word for word in read if word[0] == "OK")
    return left + width // 2, top + height // 2


def properties(x, window, *names):
    """The window's string properties, each as the list of its strings."""
    found = {}
    for line in x.run("xprop", "-id", window, *names).splitlines():
        name, _, value = line.partition(" = ")
        if value:
            found[name.split("(")[0]] = [v.strip().strip('"') for v in value.split(",")]
    return found


def test_error_box(suite, x):
    """A scene that fails to load: the error box comes first, reads the message, takes the keys
    and ignores a letter; once dismissed, Form1 opens with an empty picture area."""
    viewer_exe = suite.viewer_named("MyView.Exe")  # title "Myview"
    failures = {"missing": (None, "File not found."),
                "too many points": ("60000 0 0 0\n", "Too many points: 60000, at most 50000.")}

    def click(box, ok):
        x.run("xdotool", "mousemove", "--window", box, *map(str, ok), "click", "1")

    dismissals = [("Enter", "missing", lambda box, ok: x.type_key(box, "Return")),
                  ("Space", "too many points", lambda box, ok: x.type_key(box, "space")),
                  ("Escape", "missing", lambda box, ok: x.type_key(box, "Escape")),
                  ("a click on OK", "too many points", click),
                  ("the close box", "missing", lambda box, ok: x.run(suite.args.wm_delete, box))]
    for run, (how, failure, dismiss) in enumerate(dismissals):
        scene, text = failures[failure]
        cwd = suite.path(f"failing{run}")
        os.makedirs(cwd)
        if scene is not None:
            suite.scene_file(os.path.join(cwd, "nevrik.in"), scene)
        with suite.start(viewer_exe, cwd=cwd) as viewer:  # no argument: nevrik.in
            box = x.wait_window("Myview", viewer)
            if x.windows("Form1", visible=False):
                raise Failure("Form1 exists while the error box is up")
            ok = read_error_box(x, box, text)
            x.type_key(box, "a")
            viewer.expect_running("a key typed into the error box", SETTLE)
            if not x.windows("Myview"):
                raise Failure("a letter dismissed the error box")
            dismiss(box, ok)
            window = x.wait_window("Form1", viewer)
            if x.windows("Myview"):
                raise Failure(f"the error box is still up after {how}")
            suite.wait_showing(window, None)
            x.type_key(window, "q")
            viewer.expect_exit_zero(f"dismissing the box with {how} and typing a key")


def test_titles(suite, x):
    """The title comes from the path the viewer was started by: it captions the error box, and
    it is the X class of both windows and Form1's icon name, while Form1 keeps its name."""
    copy = suite.viewer_named("Nevrik-VIEW.x")
    link = suite.path("bin/MYVIEW.EXE")
    os.symlink(suite.args.viewer, link)
    cwd = suite.path("empty")
    os.makedirs(cwd)
    starts = [("a link", link, None, {}, "Myview"),
              ("a link found on PATH", "MYVIEW.EXE", None,
               {"PATH": os.path.dirname(link) + os.pathsep + x.env["PATH"]}, "Myview"),
              ("an empty program path", copy, "", {}, "Nevrik-view")]  # the executable's name
    for how, executable, argv0, env, title in starts:
        with suite.start(executable, cwd=cwd, argv0=argv0, **env) as viewer:
            box = x.wait_window(title, viewer)
            read_error_box(x, box, "File not found.")
            if properties(x, box, "WM_CLASS").get("WM_CLASS") != [title, title]:
                raise Failure(f"{how}: the error box's class is not {title!r}")
            x.type_key(box, "Return")
            window = x.wait_window("Form1", viewer)
            names = ["WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME", "WM_CLASS"]
            expected = {"WM_NAME": ["Form1"], "_NET_WM_NAME": ["Form1"], "WM_ICON_NAME": [title],
                        "_NET_WM_ICON_NAME": [title], "WM_CLASS": [title, title]}
            expect(f"{how}: Form1's properties", properties(x, window, *names), expected)
            x.type_key(window, "q")
            viewer.expect_exit_zero(f"{how}: a typed key")


def test_keys(suite, x):
    """Every key that types a character on Windows (WM_CHAR) ends the viewer with status 0, keys
    that type none do not; so does the window manager's close."""
    for key in TYPED_KEYS + ["WM_DELETE_WINDOW"]:
        with suite.start_on_sample() as viewer:
            window = suite.sample_window(viewer)
            x.run("xdotool", "windowfocus", "--sync", window)
            x.run("xdotool", "key", *SILENT_KEYS)
            viewer.expect_running("keys that type nothing", SETTLE)
            if key in TYPED_KEYS:
                x.type_key(window, key)
            else:
                x.run(suite.args.wm_delete, window)
            viewer.expect_exit_zero(key)


def test_resize(suite, x):
    """Resizing moves nothing: the picture stays at (8, 8), more or less background shows."""
    with suite.start_on_sample() as viewer:
        window = suite.sample_window(viewer)
        picture = suite.rendering(suite.args.sample)
        for width, height in [(900, 800), (300, 200), (514, 520)]:
            x.run("xdotool", "windowsize", "--sync", window, str(width), str(height))
            poll(f"size {width}x{height}", lambda: x.geometry(window)[2:] == (width, height),
                 TIMEOUT)
            suite.wait_showing(window, picture, (width, height))
        x.type_key(window, "x")
        viewer.expect_exit_zero("a typed key")


def main():
    faulthandler.dump_traceback_later(8 * TIMEOUT, exit=True)  # a hang shows where it is
    tests = {"pictures": test_pictures, "error_box": test_error_box, "titles": test_titles,
             "keys": test_keys, "resize": test_resize}

    def group(test):
        def run(args, workdir):
            suite = Suite(args, workdir)
            test(suite, suite.x)
        return run

    return run_group({name: group(test) for name, test in tests.items()},
                     required=["--viewer", "--render", "--wm-delete", "--sample"])


if __name__ == "__main__":
    sys.exit(main())
