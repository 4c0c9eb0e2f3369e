#!/usr/bin/env python3
"""The Windows programs under Wine, each group on its own Xvfb display.

Usage: tools/with-xvfb.sh wine_test.py GROUP --prefix DIR --windows-build DIR [--render EXE]
Groups (tests/end_to_end_groups.txt):
  prefix       makes a fresh Wine prefix in DIR (the other groups start from a copy of it)
  pictures     the viewer shows the core's rendering of a scene pixel for pixel, unscaled at
               (8, 8) of its client area, and holds the scene file against writers
  error_box    a failure in creation gives the error box, then the empty window; both are owned
               by the application window captioned with the title
  taskbar      the title's window carries the taskbar button: the form minimises to it, is
               restored from it and closes from it
  manifest     the viewer's embedded manifest: UTF-8 ANSI code page, common controls 6
  keys         typed characters end the viewer with exit code 0, arrows do not, closing does
  error_codes  the Windows error codes of opening a scene file, and its read-only sharing
  gdi          the real GDI and our canvas draw the same pixels
  no_display   without an X display: status 1 and the reason on standard error
  desktop      under openbox: the taskbar entry and its icon, the keyboard, minimise, restore
               and close
Each other group runs in its own copy of that prefix, with a wineserver of its own, so the
groups may run side by side. Wine maps file names through the locale: the session's is UTF-8.
"""
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from screen import (  # noqa: E402
    SILENT_KEYS, TYPED_KEYS, Display, Failure, Picture, expect, facts, outcome, rendering,
    run_group, test_desktop, wait_until)

TIMEOUT = 60.0  # generous: Wine starts slowly on a loaded machine
SHOWING = 15.0  # for the window's content and state, once the window is up
SETTLE = 1.5  # how long the viewer must keep running after keys it ignores
FORM_RECT = "192,114,522,547"
ICON_SIZES = (16, 32)  # Wine's _NET_WM_ICON: the executable's icon in the large and small size


class WineSession(Display):
    """The Wine prefix on the display, run from workdir; stops the prefix's programs at the end."""

    def __init__(self, prefix, workdir):
        # No Mono or Gecko: nothing here needs them, and their installers would ask to download.
        # Under a locale that is not UTF-8, a name such as сцена.in has no Windows form.
        super().__init__(TIMEOUT, cwd=workdir, WINEPREFIX=prefix, WINEARCH="win64",
                         WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        self.workdir = workdir

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    def boot(self):
        """Starts the prefix's server for the whole group and boots the session with one of
        Wine's own programs. A server that ends with each program can still be shutting down as
        the next one connects, and the first program of a session also boots it: both are Wine's
        start, not ours, so the boot is tried up to three times and our programs only once."""
        for _ in range(3):
            self.end()  # whatever an earlier group or attempt left running
            self.run("wineserver", "-p")
            code, output, errors = outcome("wine", "cmd", "/c", "exit", timeout=TIMEOUT,
                                           env=self.env, cwd=self.workdir)
            if code == 0:
                return
            print(f"Wine's session did not start ({code}: {output.strip()} {errors.strip()})",
                  file=sys.stderr)
        raise Failure("Wine's session did not start in three attempts")

    def end(self):
        """Ends the prefix's server and every program in it."""
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stderr=subprocess.DEVNULL)

    def wine(self, exe, *args, check=True):
        return self.run("wine", exe, *args, check=check)

    def start(self, exe, *args):
        return super().start("wine", exe, *args)

    def type_keys(self, at, *keys):
        """Types with the pointer over `at` (x, y): without a window manager, keys go to the
        window under the pointer."""
        self.run("xdotool", "mousemove", str(at[0]), str(at[1]))
        self.run("xdotool", "key", "--delay", "50", *keys)


def numbers(text):
    return tuple(int(n) for n in text.split(","))


def expect_application_window(what, window, title):
    expect(f"the caption of {what}'s owner", window.get("owner.caption"), title)
    expect(f"the process of {what}'s owner", window.get("owner.process"), "same")
    expect(f"the taskbar button of {what}'s owner", window.get("owner.taskbar"), "yes")


class Suite:
    """The groups, each a method, in a Wine session on the display."""

    def __init__(self, args, workdir):
        self.args = args
        self.own_prefix = os.path.join(workdir, "wine-prefix")
        self.session = WineSession(args.prefix if args.group == "prefix" else self.own_prefix,
                                   workdir)
        programs = os.path.join(args.windows_build, "tests", "win32")
        self.viewer = os.path.join(args.windows_build, "viewer", "nevrikplot.exe")
        self.window_probe = os.path.join(programs, "window_probe.exe")
        self.scene_file_probe = os.path.join(programs, "scene_file_probe.exe")
        self.gdi_oracle = os.path.join(programs, "gdi_oracle.exe")
        self.manifest_probe = os.path.join(programs, "manifest_probe.exe")

    def __enter__(self):
        if self.args.group != "prefix":  # that group makes the prefix the others copy
            if not os.path.isdir(self.args.prefix):
                raise Failure(f"no Wine prefix in {self.args.prefix}: the group prefix makes it")
            # Its links (drive c:, and z: for /) stay links.
            shutil.copytree(self.args.prefix, self.own_prefix, symlinks=True)
            self.session.boot()
        return self

    def __exit__(self, *exc):
        self.session.__exit__(*exc)

    def prefix(self):
        """A fresh prefix, for the other groups."""
        shutil.rmtree(self.args.prefix, ignore_errors=True)
        os.makedirs(os.path.dirname(self.args.prefix) or ".", exist_ok=True)
        self.session.run("wineboot", "--init")
        self.session.run("wineserver", "-w")

    def write(self, name, data):
        with open(os.path.join(self.session.workdir, name), "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return name

    def background(self):
        rgb = self.session.wine(self.window_probe, "button-face").strip()
        return bytes.fromhex(rgb)

    def form(self, title="nevrikplot"):
        """The shown form's facts, checked against its designed layout and its owner, the
        application window that carries the title's taskbar button; its client area."""
        form = facts(self.session.wine(self.window_probe, "form", "Form1"))
        expect("the form's class", form.get("class"), "TForm1")
        expect("the form's style", form.get("style"), "overlapped")
        expect("the form's outer rectangle", form.get("rect"), FORM_RECT)
        expect("the form's own taskbar button", form.get("taskbar"), "no")
        expect_application_window("the form", form, title)
        return form, numbers(form["client"])

    def expect_client(self, client, picture):
        """The client area shows the background, and the picture (if any) at (8, 8)."""
        expected = Picture.client_area(client[2], client[3], self.background(), picture)
        self.session.wait_showing(lambda: self.session.screenshot().crop(*client), expected,
                                  SHOWING)

    def rendering(self, scene):
        workdir = self.session.workdir
        return rendering(self.args.render, os.path.join(workdir, scene), workdir, TIMEOUT)

    def pictures(self):
        rng = random.Random(5)
        points = [(rng.randint(-1000, 1000), rng.randint(-300, 1200)) for _ in range(80)]
        segments = [(rng.randint(1, 80), rng.randint(1, 80), j) for j in range(300)]
        scenes = {
            "mixed.in": f"80 300 0 0\n" + "\n".join(f"{x} {y}" for x, y in points) + "\n" +
                        "\n".join(f"{a} {b} {c}" for a, b, c in segments) + "\n",
            "one_point.in": "1 0 0 0\n7 7\n",
            "empty.in": "",
            # Outside the ANSI code page: the manifest makes the ANSI functions take UTF-8.
            "сцена.in": "2 1 0 0\n-5 -5\n5 5\n1 2 0\n",
        }
        for index, (name, text) in enumerate(scenes.items()):
            self.write(name, text)
            picture = self.rendering(name)
            viewer = self.session.start(self.viewer, name)
            _, client = self.form()
            self.expect_client(client, picture)
            if index == 0:
                # Another process may read the open scene file but not write or delete it.
                access = self.session.wine(self.scene_file_probe, "access", name).strip()
                expect("access to the viewer's scene file", access, "read 0 write 32 delete 32")
                self.session.wine(self.window_probe, "repaint", "Form1")
                time.sleep(0.5)
                self.expect_client(client, picture)
            self.session.type_keys((client[0] + 250, client[1] + 250), "q")
            viewer.expect_exit_zero(f"typing q in {name}")
        # Typed at cmd, the line is as typed: no quotes around the program. `cmd /c` with a quoted
        # name would get it as \"a scene.in\" from Wine's argv quoting; a batch file gets it as is.
        shutil.copy(self.viewer, os.path.join(self.session.workdir, "nevrikplot.exe"))
        shutil.copy(os.path.join(self.session.workdir, "mixed.in"),
                    os.path.join(self.session.workdir, "a scene.in"))
        self.write("typed.bat", '@nevrikplot.exe "a scene.in"\r\n')
        for line, scene in [("nevrikplot.exe mixed.in", "mixed.in"), ("typed.bat", "a scene.in")]:
            viewer = self.session.start("cmd", "/c", line)
            _, client = self.form()
            self.expect_client(client, self.rendering(scene))
            self.session.type_keys((client[0] + 250, client[1] + 250), "q")
            viewer.expect_exit_zero(f"typing q in {line}")

    def error_box(self):
        # The title comes from the executable's name; no argument reads the missing nevrik.in.
        cases = [
            ("MYVIEW.EXE", "Myview", [], "File not found."),
            (".hidden.exe", "", [], "File not found."),
            ("nevrikplot.exe", "nevrikplot", ["bad.in"], "Invalid numeric input."),
            ("nevrikplot.exe", "nevrikplot", ["what?.in"], "I/O error 123."),
            # The system's lowering of every letter, in UTF-8 (the manifest's code page).
            ("ÄBÇDÉ.exe", "Äbçdé", [], "File not found."),
            ("ВИД.EXE", "Вид", [], "File not found."),
        ]
        self.write("bad.in", "2 0 0 0 12a 5\n")
        for exe, title, args, text in cases:
            copy = os.path.join(self.session.workdir, exe)
            shutil.copy(self.viewer, copy)
            viewer = self.session.start(copy, *args)
            box = facts(self.session.wine(self.window_probe, "box", title))
            expect("the box's text", box.get("text"), text)
            expect("the box's buttons", box.get("buttons"), "OK")
            expect("a form before the box is dismissed", box.get("form"), "none")
            expect_application_window("the box", box, title)
            left, top, width, height = numbers(box["rect"])
            shown = self.session.screenshot().crop(left, top, width, height)
            reddish = shown.count(lambda p: p[0] > 180 and p[1] < 90 and p[2] < 90)
            if reddish < 50:
                raise Failure(f"no stop icon in the box: {reddish} red pixels")
            self.session.type_keys((left + width // 2, top + height // 2), "Return")
            form, client = self.form(title)
            expect("the form's owner", form.get("owner"), box.get("owner"))
            self.expect_client(client, None)
            self.session.type_keys((client[0] + 250, client[1] + 250), "alt+F4")
            viewer.expect_exit_zero("closing the window")

    def taskbar(self):
        self.write("empty.in", "")
        picture = self.rendering("empty.in")
        for ending in ["restore", "close"]:
            viewer = self.session.start(self.viewer, "empty.in")
            _, client = self.form()
            self.send("form", "minimize")
            self.wait_state("minimised", {"shown": "no", "owner.iconic": "yes"})
            if ending == "close":
                # The button's Close, with the form hidden, ends the program as closing it does.
                self.send("owner", "close")
                viewer.expect_exit_zero("closing from the taskbar button")
                continue
            self.send("owner", "restore")
            self.wait_state("restored", {"shown": "yes", "iconic": "no", "owner.iconic": "no"})
            self.expect_client(client, picture)
            self.session.type_keys((client[0] + 250, client[1] + 250), "alt+F4")
            viewer.expect_exit_zero("Alt+F4 on the restored window")

    def send(self, target, command):
        """What the minimise box (target form) or the taskbar button (target owner) sends."""
        self.session.wine(self.window_probe, "send", "Form1", target, command)

    def wait_state(self, what, wanted):
        def unreached():
            state = facts(self.session.wine(self.window_probe, "state", "Form1"))
            if all(state.get(key) == value for key, value in wanted.items()):
                return None
            return f"{state}, expected {wanted}"

        wait_until(f"the form {what}", unreached, SHOWING)

    def manifest(self):
        manifest = self.session.wine(self.manifest_probe, self.viewer)
        assemblies = [line for line in manifest.splitlines() if line.startswith("assembly=")]
        expect("the ANSI code page", facts(manifest).get("activeCodePage"), "UTF-8")
        # Wine's side-by-side store holds its own 6.0 build of the common controls.
        controls = "assembly=Microsoft.Windows.Common-Controls 6."
        if not any(a.startswith(controls) for a in assemblies):
            raise Failure(f"no common controls 6 in the manifest's assemblies: {assemblies}")

    def keys(self):
        self.write("empty.in", "")
        for index, key in enumerate(TYPED_KEYS):
            name = self.session.keyboard(key, self.args.num_lock)
            viewer = self.session.start(self.viewer, "empty.in")
            _, client = self.form()
            middle = (client[0] + 250, client[1] + 250)
            if index == 0:  # once: each start of the viewer under Wine takes a second or two
                self.session.type_keys(middle, *SILENT_KEYS)
                viewer.expect_running("keys that type no character", SETTLE)
            self.session.type_keys(middle, name)
            viewer.expect_exit_zero(f"typing {key}")

    def error_codes(self):
        os.makedirs(os.path.join(self.session.workdir, "folder"), exist_ok=True)
        self.write("scene.in", "1 0 0 0 5 5\n")
        cases = [
            (["open", "scene.in"], "opened 12 bytes"),
            (["open", "missing.in"], "File not found"),
            (["open", "no_folder\\scene.in"], "Invalid filename"),
            (["open", "folder"], "File access denied"),
            (["open-held", "scene.in"], "I/O error 32"),
            (["open", "what?.in"], "I/O error 123"),
            (["open-access", "scene.in"], "read 0 write 32 delete 32"),
        ]
        for args, wanted in cases:
            expect(" ".join(args), self.session.wine(self.scene_file_probe, *args).strip(), wanted)

    def gdi(self):
        print(self.session.wine(self.gdi_oracle, "1", "1000").strip())

    def no_display(self):
        """No window can be made: the viewer says so and ends with 1, also where it would show
        the error box first."""
        self.write("empty.in", "")
        env = {k: v for k, v in self.session.env.items() if k != "DISPLAY"}
        for args in (["empty.in"], ["missing.in"]):
            code, _, errors = outcome("wine", self.viewer, *args, timeout=TIMEOUT, env=env,
                                      cwd=self.session.workdir)
            expect(f"the status without a display, {args}", code, 1)
            if "nevrikplot: cannot create the window" not in errors:
                raise Failure(f"no reason on standard error, {args}: {errors.strip()!r}")

    def desktop(self):
        """Under openbox, the application window carries the entry, labelled with the title."""
        self.write("empty.in", "")
        copy = os.path.join(self.session.workdir, "MYVIEW.EXE")
        shutil.copy(self.viewer, copy)

        def start(failing):  # no argument: the missing nevrik.in
            return self.session.start(copy, *([] if failing else ["empty.in"]))

        test_desktop(self.session, start, "Myview", ICON_SIZES)


def main():
    return run_group(__file__, Suite, required=["--prefix", "--windows-build"],
                     optional=["--render", "--num-lock"])


if __name__ == "__main__":
    sys.exit(main())
