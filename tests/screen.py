"""What the end-to-end tests share: the command line of their groups, commands and the viewer run
with a time bound on the display that tools/with-xvfb.sh provides, and RGB pictures compared
with the renderer's (nevrikplot-render)."""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

IMAGE_LEFT, IMAGE_TOP = 8, 8  # the image control in a form's client area

# Keys as xdotool names them: those that type a character on Windows (WM_CHAR), which end the
# viewer, and those that type none, which must not. Both builds are tested with the same keys,
# with Num Lock on; "de:" names a key of the German layout (setxkbmap de), "ru,us:" one of the
# Russian and US layouts as two groups (xdotool types it in the group that has it).
TYPED_KEYS = ["a", "shift+a", "7", "comma", "shift+1", "space", "Return", "KP_Enter", "Escape",
              "BackSpace", "Tab", "ctrl+c", "ctrl+bracketleft", "ctrl+shift+bracketleft",
              "ctrl+shift+backslash", "ctrl+shift+bracketright", "ctrl+shift+grave", "ctrl+KP_1",
              "ctrl+KP_Decimal", "ctrl+KP_Multiply", "ctrl+KP_Add", "ctrl+KP_Subtract",
              "ctrl+KP_Divide", "de:ctrl+adiaeresis", "fr:ctrl+eacute",
              "ru:ctrl+Cyrillic_ef", "ru:ctrl+Cyrillic_ya", "ru:ctrl+shift+Cyrillic_es",
              "gr:ctrl+Greek_alpha", "ru,us:ctrl+a", "us,ru:ctrl+Cyrillic_ef"]
SILENT_KEYS = ["Delete", "alt+x", "alt+Return", "alt+Escape", "Left", "Right", "Up", "Down", "F1",
               "F5", "Home", "End", "Prior", "Next", "Insert", "Shift_L", "Control_L", "Alt_L",
               "Menu", "ctrl+Tab", "shift+KP_1", "shift+KP_8", "shift+KP_0", "shift+KP_5",
               "shift+KP_Decimal", "ctrl+shift+Return"]
# The same keys as a browser's keydown reports them, for the web build's key group: each keysym
# (with its layout's prefix) as (key, key with Shift, code); Shift on a keypad key with Num Lock on
# gives its navigation key, as the system hands it over. The modifiers come from the row.
BROWSER_KEYS = {
    "a": ("a", "A", "KeyA"), "c": ("c", "C", "KeyC"), "x": ("x", "X", "KeyX"),
    "1": ("1", "!", "Digit1"), "7": ("7", "&", "Digit7"), "comma": (",", "<", "Comma"),
    "space": (" ", " ", "Space"), "Return": ("Enter", "Enter", "Enter"),
    "KP_Enter": ("Enter", "Enter", "NumpadEnter"), "Escape": ("Escape", "Escape", "Escape"),
    "BackSpace": ("Backspace", "Backspace", "Backspace"), "Tab": ("Tab", "Tab", "Tab"),
    "bracketleft": ("[", "{", "BracketLeft"), "backslash": ("\\", "|", "Backslash"),
    "bracketright": ("]", "}", "BracketRight"), "grave": ("`", "~", "Backquote"),
    "KP_0": ("0", "Insert", "Numpad0"), "KP_1": ("1", "End", "Numpad1"),
    "KP_5": ("5", "Clear", "Numpad5"), "KP_8": ("8", "ArrowUp", "Numpad8"),
    "KP_Decimal": (".", "Delete", "NumpadDecimal"), "KP_Multiply": ("*", "*", "NumpadMultiply"),
    "KP_Add": ("+", "+", "NumpadAdd"), "KP_Subtract": ("-", "-", "NumpadSubtract"),
    "KP_Divide": ("/", "/", "NumpadDivide"), "de:adiaeresis": ("ä", "Ä", "Quote"),
    "fr:eacute": ("é", "2", "Digit2"), "ru:Cyrillic_ef": ("ф", "Ф", "KeyA"),
    "ru:Cyrillic_ya": ("я", "Я", "KeyZ"), "ru:Cyrillic_es": ("с", "С", "KeyC"),
    "gr:Greek_alpha": ("α", "Α", "KeyA"), "ru,us:a": ("a", "A", "KeyA"),
    "us,ru:Cyrillic_ef": ("ф", "Ф", "KeyA"), "Delete": ("Delete", "Delete", "Delete"),
    "Left": ("ArrowLeft", "ArrowLeft", "ArrowLeft"), "Up": ("ArrowUp", "ArrowUp", "ArrowUp"),
    "Right": ("ArrowRight", "ArrowRight", "ArrowRight"),
    "Down": ("ArrowDown", "ArrowDown", "ArrowDown"),
    "F1": ("F1", "F1", "F1"), "F5": ("F5", "F5", "F5"), "Home": ("Home", "Home", "Home"),
    "End": ("End", "End", "End"), "Prior": ("PageUp", "PageUp", "PageUp"),
    "Next": ("PageDown", "PageDown", "PageDown"), "Insert": ("Insert", "Insert", "Insert"),
    "Shift_L": ("Shift", "Shift", "ShiftLeft"), "Control_L": ("Control", "Control", "ControlLeft"),
    "Alt_L": ("Alt", "Alt", "AltLeft"), "Menu": ("ContextMenu", "ContextMenu", "ContextMenu"),
}
GROUPS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "end_to_end_groups.txt")
ICON_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop", "icons",
                         "nevrikplot-{}.png")  # the program's icon in each size
# The window managers of the desktop groups: the command, and the name it gives itself.
OPENBOX = (["openbox", "--sm-disable"], "Openbox")
ICEWM = (["icewm"], "IceWM")
SKIPPED = 77  # the status of a group that cannot run here, as ctest is told


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


def end_to_end_groups(script):
    """The groups of a script (its file name without .py), from the list CMake reads too."""
    with open(GROUPS_FILE) as f:
        for line in f:
            words = line.split()
            if words and words[0] == script:
                return words[1:]
    raise Failure(f"no groups for {script} in {GROUPS_FILE}")


def run_group(script, suite_class, required=(), optional=()):
    """Runs the group named first on the command line: the method of that name of a
    suite_class(args, workdir), entered as a context, in a fresh temporary folder. `script` is
    the caller's __file__; the other arguments are its `required` and `optional` options. Prints
    the outcome and returns the exit status."""
    groups = end_to_end_groups(os.path.splitext(os.path.basename(script))[0])
    missing = [group for group in groups if not callable(getattr(suite_class, group, None))]
    if missing:
        raise Failure(f"{suite_class.__name__} has no group {', '.join(missing)}")
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=groups)
    for option in required:
        parser.add_argument(option, required=True)
    for option in optional:
        parser.add_argument(option)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        try:
            with suite_class(args, workdir) as suite:
                getattr(suite, args.group)()
        except Skipped as skipped:
            print(f"skipped {args.group}: {skipped}")
            return SKIPPED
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


def wait_until(what, mismatch, timeout):
    """Calls mismatch() until it returns None; after timeout seconds fails with `what` and the
    last thing it said was wrong."""
    said = []

    def matches():
        said[:] = [mismatch()]
        return said[0] is None

    try:
        poll(what, matches, timeout)
    except Failure:
        raise Failure(f"{what}: {said[0]}")


def expect(what, actual, wanted):
    if actual != wanted:
        raise Failure(f"{what}: {actual!r}, expected {wanted!r}")


def facts(output):
    """A probe's key=value lines as a dict."""
    return dict(line.split("=", 1) for line in output.splitlines() if "=" in line)


def outcome(*command, timeout, **kwargs):
    """The command's exit status, standard output and standard error; a Failure when it outlives
    timeout seconds. Output goes to files, not pipes: helper processes (Wine's) inherit them and
    may keep a pipe open long after the command has ended."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        try:
            code = subprocess.run(command, stdout=out, stderr=err, timeout=timeout,
                                  **kwargs).returncode
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(command)} did not finish")
        out.seek(0)
        err.seek(0)
        return code, out.read(), err.read()


def run(*command, timeout, check=True, **kwargs):
    """The command's output; a Failure when it fails (with check) or outlives timeout seconds."""
    code, output, errors = outcome(*command, timeout=timeout, **kwargs)
    if check and code != 0:
        raise Failure(f"{' '.join(command)} ended with {code}: {output.strip()} {errors.strip()}")
    return output


def rendering(render, scene, workdir, timeout):
    """The renderer's picture of a scene file, written to workdir."""
    out = os.path.join(workdir, os.path.basename(scene) + ".ppm")
    run(render, scene, out, timeout=timeout)
    with open(out, "rb") as f:
        return Picture.from_ppm(f.read())


def many_segments_scene():
    """A scene of 400 points and 3,000 segments, enough for the drawing's threads, the same in
    every build's pictures group."""
    rng = random.Random(4)
    points = [(rng.randint(-5000, 5000), rng.randint(0, 30000)) for _ in range(400)]
    segments = [(rng.randint(1, 400), rng.randint(1, 400), 0) for _ in range(3000)]
    lines = [f"{len(points)} {len(segments)} 0 0"]
    lines += [f"{px} {py}" for px, py in points] + [f"{a} {b} {c}" for a, b, c in segments]
    return "\n".join(lines) + "\n"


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
        """The ids of the windows named exactly `name` (past ASCII: by _NET_WM_NAME, which
        xdotool's search does not match)."""
        options = ["--onlyvisible"] if visible else []
        if name.isascii():
            return self.run("xdotool", "search", *options, "--name", f"^{name}$",
                            check=False).split()
        named = self.run("xdotool", "search", *options, "--name", ".", check=False).split()
        return [w for w in named
                if self.properties(w, "_NET_WM_NAME").get("_NET_WM_NAME") == [name]]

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
        wait_until("window content differs", lambda: expected.first_difference(shot()),
                   timeout or self.timeout)

    def properties(self, window, *names):
        """The window's properties, each as the list of its values (strings unquoted)."""
        found = {}
        utf8 = dict(self.env, LC_ALL="C.UTF-8")  # UTF8_STRING values as they are
        for line in run("xprop", "-id", window, *names, timeout=self.timeout, env=utf8).splitlines():
            name, _, value = line.partition(" = ")
            if value:
                found[name.split("(")[0]] = [v.strip().strip('"') for v in value.split(",")]
        return found

    def icon(self, window):
        """The window's _NET_WM_ICON: each picture's size and its ARGB words, row by row."""
        words = self.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                         "_NET_WM_ICON").partition("=")[2].split(",")
        words = [int(w) for w in words if w.strip()]
        pictures = {}
        while len(words) >= 2:
            width, height = words[:2]
            pictures[(width, height)] = words[2:2 + width * height]
            words = words[2 + width * height:]
        return pictures

    def viewable(self, window):
        return "IsViewable" in self.run("xwininfo", "-id", window, check=False)

    def keyboard(self, key, num_lock):
        """Sets the layout that `key` names with "de:", "ru,us:", ... (else the US one) and turns
        Num Lock on with the tool num_lock, for the next start of the viewer; the server keeps
        both (tools/with-xvfb.sh: -noreset). Returns the key's xdotool name."""
        layout, _, name = key.rpartition(":")
        self.run("setxkbmap", layout or "us")
        self.run(num_lock)
        return name


def icon_picture(size):
    """The program's icon of that size as _NET_WM_ICON holds it: ARGB words, row by row."""
    rgba = subprocess.run(["convert", ICON_FILE.format(size), "-depth", "8", "RGBA:-"],
                          capture_output=True, check=True, timeout=60).stdout
    return [a << 24 | r << 16 | g << 8 | b for r, g, b, a in zip(*[iter(rgba)] * 4)]


def expect_program_icon(x, window, sizes, what):
    """The window (`what`) carries the program's icon: the desktop's pictures of these sizes."""
    wanted = {(size, size): icon_picture(size) for size in sizes}

    def wrong():
        icon = x.icon(window)
        if sorted(icon) != sorted(wanted):
            return f"its sizes are {sorted(icon)}, expected {sorted(wanted)}"
        differ = [f"{w}x{h}" for (w, h), picture in wanted.items() if icon[(w, h)] != picture]
        return f"its {', '.join(differ)} pictures differ from desktop/icons" if differ else None

    wait_until(f"the program's icon on {what}", wrong, x.timeout)


class WindowManager:
    """A window manager (OPENBOX, ICEWM) on the display for the length of a `with`, and what a
    taskbar reads of it."""

    def __init__(self, x, manager=OPENBOX):
        self.x = x
        self.command, self.name = manager

    def __enter__(self):
        self.process = subprocess.Popen(self.command, env=self.x.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def managing():
            # Its own check window, not one that an earlier manager left named on the root.
            check = self.x.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).split()
            return check and f'"{self.name}' in self.x.run("xprop", "-id", check[-1],
                                                           "_NET_WM_NAME", check=False)

        poll(f"{self.name} to manage the screen", managing, self.x.timeout)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()

    def entries(self):
        """The taskbar's entries: the managed windows (_NET_CLIENT_LIST) that do not skip the
        taskbar, each as (window, its icon name, whether it is minimised)."""
        listed = self.x.run("xprop", "-root", "_NET_CLIENT_LIST").partition("#")[2]
        found = []
        for window in (w.strip() for w in listed.split(",") if w.strip()):
            facts = self.x.properties(window, "_NET_WM_STATE", "WM_ICON_NAME", "_NET_WM_ICON_NAME")
            state = facts.get("_NET_WM_STATE", [])
            if "_NET_WM_STATE_SKIP_TASKBAR" in state:
                continue
            label = facts.get("_NET_WM_ICON_NAME", facts.get("WM_ICON_NAME", [""]))[0]
            found.append((window, label, "_NET_WM_STATE_HIDDEN" in state))
        return found

    def wait_entry(self, title, minimised, when):
        """The program's one taskbar entry, once it is labelled `title` and (not) minimised."""
        def wrong():
            entries = self.entries()
            if [(label, hidden) for _, label, hidden in entries] != [(title, minimised)]:
                return f"entries (window, label, minimised) {entries}"
            return None

        wait_until(f"one taskbar entry {title!r}, minimised {minimised}, {when}", wrong,
                   self.x.timeout)
        return self.entries()[0][0]

    def client(self, window):
        """The window's client area on the screen, as (left, top, width, height)."""
        info = dict(line.strip().partition(": ")[::2]
                    for line in self.x.run("xwininfo", "-id", window).splitlines())
        return tuple(int(info[key]) for key in (
            "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def frame(self, window):
        """The window's outer frame on the screen, as (left, top, width, height)."""
        x, y, width, height = self.client(window)
        left, right, top, bottom = map(int, self.x.properties(
            window, "_NET_FRAME_EXTENTS")["_NET_FRAME_EXTENTS"])
        return x - left, y - top, width + left + right, height + top + bottom


def test_desktop(x, start, title, icon_sizes, frame_at=None):
    """The viewer under openbox, as a user meets it: one taskbar entry labelled with the title
    and showing the program's icon (the desktop's pictures of icon_sizes); the error box in the
    middle of the screen; the keyboard is the viewer's at start and after the error box, with no
    click; minimised and restored from the entry it shows Form1 and nothing else; the entry's
    Close and Alt+F4 end it with 0. start(failing) starts it on a scene, or where it fails to
    load one; frame_at: where Form1's outer frame must stand."""
    width, height = map(int, x.run("xdotool", "getdisplaygeometry").split())
    x.run("xdotool", "mousemove", str(width - 1), str(height - 1))  # keys need no pointer
    with WindowManager(x) as wm:
        desktop = x.screenshot()
        with start(failing=False) as viewer:
            form = x.wait_window("Form1", viewer)
            entry = wm.wait_entry(title, False, "while Form1 is up")
            expect_program_icon(x, entry, icon_sizes, "the taskbar entry while Form1 is up")
            if frame_at:
                frame = wm.frame(form)
                expect("Form1's frame", frame[:2], frame_at)
                expect("Form1's client area", wm.client(form)[2:], (514, 520))
            x.run("xdotool", "key", "x")
            viewer.expect_exit_zero("a key typed at start, without a click")
        with start(failing=True) as viewer:
            x.wait_window(title, viewer)
            entry = wm.wait_entry(title, False, "while the error box is up")
            expect_program_icon(x, entry, icon_sizes, "the taskbar entry of the error box")

            def box_off_middle():
                # The box is the largest window of that name (Wine's application window has it
                # too, and may be mapped first); its client area's middle, which its caption
                # moves down a little.
                left, top, box_width, box_height = max(
                    (wm.client(window) for window in x.windows(title)), key=lambda g: g[2] * g[3])
                middle = (left + box_width // 2, top + box_height // 2)
                if abs(middle[0] - width // 2) > 2 or not -2 <= middle[1] - height // 2 <= 16:
                    return f"its middle is {middle}"
                return None

            wait_until("the error box in the middle of the screen", box_off_middle, x.timeout)
            x.run("xdotool", "key", "Return")
            x.wait_window("Form1", viewer)
            wm.wait_entry(title, False, "while Form1 is up after the error box")
            x.run("xdotool", "key", "x")
            viewer.expect_exit_zero("a key typed after the error box, without a click")
        with start(failing=False) as viewer:
            form = x.wait_window("Form1", viewer)
            frame = wm.frame(form)
            x.run("xdotool", "windowminimize", form)  # as the frame's minimise button does
            entry = wm.wait_entry(title, True, "once Form1 is minimised")
            poll("Form1 hidden", lambda: not x.viewable(form), x.timeout)
            x.run("wmctrl", "-i", "-a", entry)  # as a click on the entry does
            wm.wait_entry(title, False, "once restored from the entry")
            # openbox shows the restoring frame grow from the entry for a moment.
            poll("Form1 back where it was", lambda: x.viewable(form) and wm.frame(form) == frame,
                 x.timeout)
            # Outside Form1's frame the screen shows what it showed before the viewer started.
            wait_until("the screen beside Form1 after restoring it", lambda: desktop.cover(
                *frame).first_difference(x.screenshot().cover(*frame)), x.timeout)
            x.run("xdotool", "key", "alt+F4")
            viewer.expect_exit_zero("Alt+F4")
        with start(failing=False) as viewer:
            x.wait_window("Form1", viewer)
            x.run("wmctrl", "-i", "-c", wm.wait_entry(title, False, "before closing it"))
            viewer.expect_exit_zero("the taskbar entry's Close")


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

    def cover(self, left, top, width, height):
        """This picture with the rectangle black, so that a comparison skips it."""
        return self.paste(Picture.filled(width, height, bytes(3)), max(0, left), max(0, top))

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
