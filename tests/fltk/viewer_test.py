"""End-to-end tests of the viewer's window, each group on its own Xvfb display.

Usage: tools/with-xvfb.sh --screen 1280x1024x24 viewer_test.py GROUP --viewer EXE --render EXE
           --wm-delete EXE --num-lock EXE --sample FILE --fault-shim LIBRARY|none
Groups (tests/end_to_end_groups.txt): pictures, error_box, titles, keys, resize, no_proc (as
root: without /proc), desktop (under openbox and icewm). Windows are found with xdotool, keys
are typed with it, and screenshots (ImageMagick's import) are compared pixel by pixel with the
core's own rendering of the same scene (nevrikplot-render); the error box's text is read by OCR
(tesseract), its window properties (and icon) by xprop.
"""
import faulthandler
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from screen import (  # noqa: E402
    ICEWM, SILENT_KEYS, TYPED_KEYS, Display, Failure, Picture, Skipped, WindowManager, expect,
    expect_program_icon, many_segments_scene, poll, rendering, run_group, test_desktop,
    wait_until)

BACKGROUND = bytes((192, 192, 192))  # FLTK's button face
RED = bytes((255, 0, 0))
FORM_GEOMETRY = (192, 114, 514, 520)  # client area on a screen without a window manager
ICON_SIZES = (16, 32, 48)  # the pictures of the windows' _NET_WM_ICON
TIMEOUT = 30.0  # generous: the sanitizer build starts slowly
SETTLE = 0.5  # how long the viewer must keep running after keys it ignores


class Suite:
    """The groups, each a method, and what they share."""

    def __init__(self, args, workdir):
        self.args, self.workdir, self.x = args, workdir, Display(TIMEOUT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass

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

    def pictures(self):
        """Each scene: the window where designed, named by the title, showing the core's picture."""
        x = self.x
        viewer_exe = self.viewer_named("Nevrik-VIEW.x")  # title "Nevrik-view"
        with open(self.args.sample) as f:
            scenes = {"sample": f.read(), "single point": "1 0 0 0\n7 7\n",
                      "tie": "2 0 0 0\n0 0\n6 0\n", "many segments": many_segments_scene()}
        # A double quote (and a blank) in the program's path must not hide its argument.
        quoted_dir = self.path('a"b c')
        os.makedirs(quoted_dir)
        quoted_exe = shutil.copy(viewer_exe, quoted_dir)
        for name, text in scenes.items():
            scene = self.scene_file(name.replace(" ", "_") + ".in", text)
            with self.start(quoted_exe if name == "tie" else viewer_exe, scene) as viewer:
                window = x.wait_window("Form1", viewer)
                expect(f"{name}: geometry", x.geometry(window), FORM_GEOMETRY)
                if window not in x.run("xdotool", "search", "--classname", "^Nevrik-view$").split():
                    raise Failure(f"{name}: the window's class is not the title")
                try:
                    self.wait_showing(window, self.rendering(scene))
                except Failure as e:
                    raise Failure(f"{name}: {e}")
                x.type_key(window, "x")
                viewer.expect_exit_zero(f"{name}: a typed key")

    def error_box(self):
        """A scene that fails to load, or memory that runs out while it is drawn: the error box
        comes first, reads the message, takes the keys and ignores a letter; once dismissed, Form1
        opens with an empty picture area (a white picture, when drawing had begun)."""
        x = self.x
        viewer_exe = self.viewer_named("MyView.Exe")  # title "Myview"
        # Each failure: its scene (None: no file), message, the picture left, and the environment.
        failures = {"missing": (None, "File not found.", None, {}),
                    "too many points": ("60000 0 0 0\n", "Too many points: 60000, at most 50000.",
                                        None, {})}

        def click(box, ok):
            x.run("xdotool", "mousemove", "--window", box, *map(str, ok), "click", "1")

        dismissals = [("Enter", "missing", lambda box, ok: x.type_key(box, "Return")),
                      ("Space", "too many points", lambda box, ok: x.type_key(box, "space")),
                      ("Escape", "missing", lambda box, ok: x.type_key(box, "Escape")),
                      ("a click on OK", "too many points", click),
                      ("the close box", "missing", lambda box, ok: x.run(self.args.wm_delete, box))]
        if self.args.fault_shim != "none":
            # The fault shim fails the drawing's one allocation of 2 MB or more, its lines.
            white = self.rendering(self.scene_file("empty.in", "0 0 0 0"))
            failures["out of memory"] = (
                "2 150000 0 0 0 0 10 10\n" + "1 2 0\n" * 150000, "Out of memory.", white,
                {"LD_PRELOAD": self.args.fault_shim, "NEVRIK_FAULT": "malloc:1:12",
                 "NEVRIK_FAULT_MIN_SIZE": "2000000"})
            dismissals.append(("Enter", "out of memory", lambda box, ok: x.type_key(box, "Return")))
        for run, (how, failure, dismiss) in enumerate(dismissals):
            scene, text, picture, env = failures[failure]
            cwd = self.path(f"failing{run}")
            os.makedirs(cwd)
            if scene is not None:
                self.scene_file(os.path.join(cwd, "nevrik.in"), scene)
            with self.start(viewer_exe, cwd=cwd, **env) as viewer:  # no argument: nevrik.in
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
                self.wait_showing(window, picture)
                x.type_key(window, "q")
                viewer.expect_exit_zero(f"{failure}: dismissing the box with {how} and typing a key")

    def titles(self):
        """The title comes from the path the viewer was started by: it captions the error box, and
        it is the X class of both windows (FLTK writes the class proper with a capital) and Form1's
        icon name, while Form1 keeps its name. Started as its desktop entry starts it, the class is
        the entry's StartupWMClass."""
        x = self.x
        copy = self.viewer_named("Nevrik-VIEW.x")
        unicode = self.viewer_named("ÄBÇDÉ.exe")
        link = self.path("bin/MYVIEW.EXE")
        os.symlink(self.args.viewer, link)
        entry = desktop_entry()
        command = entry["Exec"].split()[0]
        self.viewer_named(command)
        on_path = {"PATH": os.path.dirname(link) + os.pathsep + x.env["PATH"]}
        cwd = self.path("empty")
        os.makedirs(cwd)
        starts = [("a link", link, None, {}, "Myview", "Myview"),
                  ("a link found on PATH", "MYVIEW.EXE", None, on_path, "Myview", "Myview"),
                  ("an empty program path", copy, "", {}, "Nevrik-view",  # the executable's name
                   "Nevrik-view"),
                  ("a name past ASCII", unicode, None, {}, "Äbçdé", None),
                  ("its desktop entry", command, None, on_path, command, entry["StartupWMClass"])]
        for how, executable, argv0, env, title, x_class in starts:
            with self.start(executable, cwd=cwd, argv0=argv0, **env) as viewer:
                box = x.wait_window(title, viewer)
                read_error_box(x, box, "File not found.")
                # FLTK writes its STRING properties in UTF-8, which only ASCII survives.
                if x_class and x.properties(box, "WM_CLASS").get("WM_CLASS") != [title, x_class]:
                    raise Failure(f"{how}: the error box's class is not {title!r}, {x_class!r}")
                x.type_key(box, "Return")
                window = x.wait_window("Form1", viewer)
                expected = {"_NET_WM_NAME": ["Form1"], "_NET_WM_ICON_NAME": [title]}
                if x_class:
                    expected.update({"WM_NAME": ["Form1"], "WM_ICON_NAME": [title],
                                     "WM_CLASS": [title, x_class]})
                names = list(expected)
                expect(f"{how}: Form1's properties", x.properties(window, *names), expected)
                x.type_key(window, "q")
                viewer.expect_exit_zero(f"{how}: a typed key")

    def keys(self):
        """Every key that types a character on Windows (WM_CHAR) ends the viewer with status 0, keys
        that type none do not; so does the window manager's close."""
        x = self.x
        for turn, key in enumerate(TYPED_KEYS + ["WM_DELETE_WINDOW"]):
            name = x.keyboard(key, self.args.num_lock)
            with self.start_on_sample() as viewer:
                window = self.sample_window(viewer)
                x.run("xdotool", "windowfocus", "--sync", window)
                # The silent keys before every typed one; once is enough to see they end nothing.
                x.run("xdotool", "key", *SILENT_KEYS)
                viewer.expect_running("keys that type nothing", SETTLE if turn == 0 else 0)
                if key in TYPED_KEYS:
                    x.type_key(window, name)
                else:
                    x.run(self.args.wm_delete, window)
                viewer.expect_exit_zero(key)

    def resize(self):
        """Resizing moves nothing: the picture stays at (8, 8), more or less background shows."""
        x = self.x
        with self.start_on_sample() as viewer:
            window = self.sample_window(viewer)
            picture = self.rendering(self.args.sample)
            for width, height in [(900, 800), (300, 200), (514, 520)]:
                x.run("xdotool", "windowsize", "--sync", window, str(width), str(height))
                poll(f"size {width}x{height}", lambda: x.geometry(window)[2:] == (width, height),
                     TIMEOUT)
                self.wait_showing(window, picture, (width, height))
            x.type_key(window, "x")
            viewer.expect_exit_zero("a typed key")

    def no_proc(self):
        """Without /proc (a mount namespace with an empty file system there), main's arguments
        stand in: the named file opens, not nevrik.in, and the title is the program's name."""
        if os.geteuid() != 0:
            raise Skipped("mounting an empty /proc in a mount namespace needs root")
        # A chroot whose root is not a mount point, for one, has no private mount namespace.
        refused = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if refused.returncode != 0:
            raise Skipped(f"no private mount namespace here (unshare --mount: "
                          f"{refused.stderr.strip()})")
        with open(self.args.viewer, "rb") as f:
            if b"__asan_init" in f.read():
                raise Skipped("the sanitizers' runtime reads /proc itself")
        viewer_exe = self.viewer_named("Nevrik-VIEW.x")
        cwd = self.path("no_proc")
        os.makedirs(cwd)
        self.scene_file(os.path.join(cwd, "nevrik.in"), "1 0 0 0\n7 7\n")  # not to be shown
        scene = self.scene_file("tie.in", "2 0 0 0\n0 0\n6 0\n")
        mount_and_run = 'mount -t tmpfs none /proc && [ ! -e /proc/self ] && exec "$0" "$@"'
        with self.x.start("unshare", "--mount", "sh", "-c", mount_and_run, viewer_exe, scene,
                          cwd=cwd) as viewer:
            window = self.x.wait_window("Form1", viewer)
            expect("the icon name", self.x.properties(window, "_NET_WM_ICON_NAME"),
                   {"_NET_WM_ICON_NAME": ["Nevrik-view"]})
            self.wait_showing(window, self.rendering(scene))
            self.x.type_key(window, "x")
            viewer.expect_exit_zero("a typed key")

    def desktop(self):
        """Under openbox; the outer frame where designed, as on Windows. Under icewm too, which
        draws the window's icon in its frame and on its taskbar: the frame, the entry, the icon."""
        viewer_exe = self.viewer_named("MyView.Exe")  # title "Myview"
        cwd = self.path("empty")
        os.makedirs(cwd)

        def start(failing):
            return self.start(viewer_exe, *([] if failing else [self.args.sample]), cwd=cwd)

        test_desktop(self.x, start, "Myview", ICON_SIZES, frame_at=FORM_GEOMETRY[:2])
        with WindowManager(self.x, ICEWM) as wm, start(failing=False) as viewer:
            form = self.x.wait_window("Form1", viewer)
            entry = wm.wait_entry("Myview", False, "under icewm")
            expect_program_icon(self.x, entry, ICON_SIZES, "the taskbar entry under icewm")
            expect("Form1's frame under icewm", wm.frame(form)[:2], FORM_GEOMETRY[:2])
            expect("Form1's client area under icewm", wm.client(form)[2:], FORM_GEOMETRY[2:])
            self.x.type_key(form, "x")
            viewer.expect_exit_zero("a key typed under icewm")


def desktop_entry():
    """The keys of the viewer's desktop entry and their values."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop",
                        "nevrikplot.desktop")
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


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

    def unreadable():
        picture = x.screenshot(box)
        read[:] = ocr(picture)
        words = " ".join(word for word, *_ in read)
        if (f" {text} " in f" {words} " and shows_stop_icon(picture) and
                any(word == "OK" for word, *_ in read)):
            return None
        return f"it reads {[word for word, *_ in read]}"

    wait_until(f'an error box reading "{text}" with the stop icon and OK', unreadable, TIMEOUT)
    _, left, top, width, height = next(word for word in read if word[0] == "OK")
    return left + width // 2, top + height // 2


def main():
    faulthandler.dump_traceback_later(8 * TIMEOUT, exit=True)  # a hang shows where it is
    return run_group(__file__, Suite,
                     required=["--viewer", "--render", "--wm-delete", "--num-lock", "--sample",
                               "--fault-shim"])


if __name__ == "__main__":
    sys.exit(main())
