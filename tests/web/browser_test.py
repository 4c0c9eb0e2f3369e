"""End-to-end tests of the web build's page in headless Chromium, each group in a fresh browser.

Usage: browser_test.py GROUP --page FOLDER --render EXE --sample FILE --max-scene-awk FILE
Groups (tests/end_to_end_groups.txt): pictures, error_box, page_errors, titles, keys, files,
save. The test serves the page folder and its scenes on 127.0.0.1 itself, drives Chromium through
its DevTools protocol (chromium.py), and compares the pictures read back from the page's canvas,
shown on its screen and saved as PNG with the native renderer's (nevrikplot-render) of the same
scene. In every group the browser's network log must hold nothing but the page's own site.
"""
import base64
import faulthandler
import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from screen import (  # noqa: E402
    BROWSER_KEYS, SILENT_KEYS, TYPED_KEYS, Failure, Picture, expect, many_segments_scene,
    rendering, run, run_group)
from chromium import Chromium, Server  # noqa: E402

TIMEOUT = 30.0
ENDED = "The viewer has ended."
BOX_UP = "document.querySelector('dialog.nevrik-box[open]') !== null"
# Whether the viewer's window is on the page and visible.
SHOWN = "(form => form !== null && form.checkVisibility())(document.querySelector('.nevrik-form'))"
# The picture read back from the page's only canvas, as base64 RGB bytes, and whether every pixel
# is opaque (clear, as before painting: all alpha 0).
READ_CANVAS = """(() => {
  const canvas = document.querySelector('canvas');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const rgb = new Uint8Array(rgba.length / 4 * 3);
  let alphas = new Set();
  for (let i = 0, j = 0; i < rgba.length; i += 4) {
    rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2]; alphas.add(rgba[i + 3]);
  }
  let text = '';
  for (let i = 0; i < rgb.length; i += 32768) {
    text += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
  }
  return {width: canvas.width, height: canvas.height, rgb: btoa(text), alphas: [...alphas]};
})()"""
# CDP's modifier bits.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8


class Suite:
    """The groups, each a method, and what they share: the page served from a copy of its folder
    (with the page also under other names, for the title), scenes from the work folder."""

    def __init__(self, args, workdir):
        self.args, self.workdir = args, workdir
        self.page_dir = os.path.join(workdir, "web")
        shutil.copytree(args.page, self.page_dir)
        for name in ("MyView.Html", "ВИД.html"):
            shutil.copy(os.path.join(self.page_dir, "nevrikplot.html"),
                        os.path.join(self.page_dir, name))
        self.scenes = os.path.join(workdir, "scenes")
        os.mkdir(self.scenes)
        self.bare_dir = os.path.join(workdir, "bare")  # the page and its script, no wasm
        os.mkdir(self.bare_dir)
        for name in ("nevrikplot.html", "nevrikplot.js"):
            shutil.copy(os.path.join(args.page, name), self.bare_dir)

    def __enter__(self):
        def status(code):
            return lambda handler: handler.send_error(code)

        def drop(handler):
            handler.close_connection = True
            handler.connection.shutdown(2)

        def elsewhere(handler):
            handler.send_response(302)
            handler.send_header("Location", f"{self.elsewhere.origin}/scenes/sample.in")
            handler.end_headers()

        # Another site, with the same files, which must never be asked for anything.
        self.elsewhere = Server({"scenes": self.scenes}, host="127.0.0.2").__enter__()
        self.server = Server({"web": self.page_dir, "scenes": self.scenes, "bare": self.bare_dir},
                             {"/scenes/broken.in": status(500), "/scenes/dropped.in": drop,
                              "/scenes/moved.in": elsewhere}).__enter__()
        self.browser = Chromium(TIMEOUT).__enter__()
        return self

    def __exit__(self, *exc):
        requests = self.browser.requests()
        self.browser.__exit__()
        self.server.__exit__()
        self.elsewhere.__exit__()
        foreign = [url for url in requests if not url.startswith(self.server.origin + "/")
                   and not url.startswith("file:")]
        if exc[0] is None and (foreign or self.elsewhere.served):
            raise Failure(f"the page fetched from another origin: {foreign}, "
                          f"{self.elsewhere.served}")

    def scene_file(self, name, text):
        path = os.path.join(self.scenes, name)
        with open(path, "w" if isinstance(text, str) else "wb") as f:
            f.write(text)
        return path

    def rendering(self, scene):
        return rendering(self.args.render, scene, self.workdir, TIMEOUT)

    def open_page(self, scene=None, page="nevrikplot.html"):
        """The page (under the name `page`), with ?scene= naming a scene of the work folder."""
        url = f"{self.server.origin}/web/{urllib.parse.quote(page)}"
        if scene is not None:
            url += "?scene=" + urllib.parse.quote(f"/scenes/{scene}")
        self.browser.navigate(url)

    def wait_shown(self):
        self.browser.poll("the viewer's window", SHOWN)

    def canvas(self):
        """The page's picture read back: a Picture, or None while it is clear."""
        value = self.browser.evaluate(READ_CANVAS)
        picture = Picture(value["width"], value["height"], base64.b64decode(value["rgb"]))
        if value["alphas"] == [0]:
            return None
        if value["alphas"] != [255]:
            raise Failure(f"the canvas has alpha values {value['alphas']}")
        return picture

    def expect_showing(self, what, picture):
        """The only canvas, 500 by 500 at one CSS pixel a pixel, holds `picture` (None: clear)."""
        b = self.browser
        expect(f"{what}: canvases", b.evaluate("document.querySelectorAll('canvas').length"), 1)
        expect(f"{what}: the canvas's size", b.evaluate(
            "(c => [c.width, c.height, c.getBoundingClientRect().width,"
            " c.getBoundingClientRect().height])(document.querySelector('canvas'))"),
            [500, 500, 500, 500])
        shown = self.canvas()
        if picture is None or shown is None:
            if (picture is None) != (shown is None):
                raise Failure(f"{what}: the canvas is {'clear' if shown is None else 'painted'}")
            return
        difference = picture.first_difference(shown)
        if difference:
            raise Failure(f"{what}: {difference}")

    def screen(self, scale):
        """What the screen shows of the canvas, at `scale` device pixels a CSS pixel."""
        rect = self.browser.evaluate(  # in the document, as the screenshot's clip is
            "(r => [r.left + scrollX, r.top + scrollY])(document.querySelector('canvas')"
            ".getBoundingClientRect())")
        return decoded(self.browser.screenshot_png(rect[0], rect[1], 500, 500))

    def expect_ended(self, why):
        b = self.browser
        b.poll(f"the viewer to end after {why}",
               f"document.getElementById('status').textContent.startsWith({ENDED!r})")
        expect(f"after {why}: windows", b.evaluate("document.querySelectorAll('canvas').length"), 0)
        expect(f"after {why}: the focus", b.evaluate("document.activeElement.id"), "open")

    def box(self):
        """The error box up: its caption, text, whether it shows the stop icon and its focus."""
        return self.browser.evaluate("""(() => {
          const box = document.querySelector('dialog.nevrik-box');
          if (!box || !box.open) return null;
          return {caption: box.querySelector('.nevrik-caption').textContent,
                  text: box.querySelector('.nevrik-message').textContent,
                  icon: box.querySelector('svg.nevrik-stop circle').getAttribute('fill'),
                  buttons: [...box.querySelectorAll('button')].map(b => b.textContent),
                  focus: document.activeElement.className, modal: box.matches(':modal'),
                  label: document.getElementById(box.getAttribute('aria-describedby'))
                      .textContent};
        })()""")

    def press(self, row):
        """Types a row of the key table, as the browser reports that key."""
        layout, _, keys = row.rpartition(":")
        *modifiers, keysym = keys.split("+")
        name = f"{layout}:{keysym}" if layout else keysym
        if name not in BROWSER_KEYS:
            raise Failure(f"no browser form of the key {name!r}: add it to BROWSER_KEYS in "
                          "tests/screen.py")
        key, shifted, code = BROWSER_KEYS[name]
        bits = sum({"alt": ALT, "ctrl": CTRL, "shift": SHIFT}[m] for m in modifiers)
        if keysym.startswith(("Shift", "Control", "Alt")):  # a modifier alone is down for itself
            bits |= {"S": SHIFT, "C": CTRL, "A": ALT}[keysym[0]]
        key = shifted if bits & SHIFT else key
        text = key if len(key) == 1 and not bits & (CTRL | ALT) else ""
        location = 3 if code.startswith("Numpad") else 1 if code.endswith("Left") else 0
        self.browser.key(key, code, bits, text, location)

    def pictures(self):
        """Each scene: the page's canvas holds the renderer's picture byte for byte; the window is
        captioned with the title, which the document's title is too; the picture's text
        alternative gives its counts; on the screen it is the picture unscaled at a device pixel
        ratio of 1, and each pixel a crisp 2 by 2 block at 2."""
        with open(self.args.sample) as f:
            scenes = {"sample.in": f.read(), "single_point.in": "1 0 0 0\n7 7\n",
                      "tie.in": "2 0 0 0\n0 0\n6 0\n", "empty.in": "",
                      "hexadecimal_extremes.in": "2 1 0 0 $7FFFFFFF -$80000000 x1 0 1 2 0",
                      "ctrl_z.in": "1 0 0 0 7\x1a 7", "many_segments.in": many_segments_scene()}
        scenes.update(half_pixel_scenes())
        max_scene = os.path.join(self.scenes, "max.in")
        run("awk", "-v", f"scene={max_scene}", "-f", self.args.max_scene_awk, timeout=TIMEOUT)
        for name, text in scenes.items():
            self.scene_file(name, text)
        b = self.browser
        for name in [*scenes, "max.in"]:
            self.open_page(name)
            self.wait_shown()
            picture = self.rendering(os.path.join(self.scenes, name))
            self.expect_showing(name, picture)
            expect(f"{name}: the caption and title", b.evaluate(
                "[document.querySelector('.nevrik-form .nevrik-caption').textContent,"
                " document.title]"), ["nevrikplot", "nevrikplot"])
        expect("the text alternative", b.evaluate(
            "document.querySelector('canvas').getAttribute('aria-label')"),
            "The scene: 50000 points and 150000 segments")
        for scale in (1, 2):
            b.page("Emulation.setDeviceMetricsOverride", width=800, height=900,
                   deviceScaleFactor=scale, mobile=False)
            self.open_page("sample.in")
            self.wait_shown()
            picture = self.rendering(os.path.join(self.scenes, "sample.in"))
            difference = scaled(picture, scale).first_difference(self.screen(scale))
            if difference:
                raise Failure(f"the screen at a device pixel ratio of {scale}: {difference}")

    def error_box(self):
        """A scene that fails to load: the box comes first, modal, captioned with the title, with
        the stop icon, the message and OK, the focus on OK; a letter does nothing; Enter, Space,
        Escape or a click on OK dismisses it, and then the window shows its clear picture area
        with the focus in it, and a typed key ends the viewer."""
        failures = {"missing.in": (None, "File not found."),
                    "many.in": ("60000 0 0 0\n", "Too many points: 60000, at most 50000."),
                    "bad_number.in": ("2 0 0 0 1 1 x2G 3", "Invalid numeric input."),
                    "endpoint.in": ("2 1 0 0 1 1 2 2 1 3 0",
                                    "Segment 1 has endpoint 3; points are 1 to 2."),
                    "a%2Fb.in": (None, "Invalid filename.")}  # a "/" in the name
        b = self.browser

        def click_ok():
            x, y = b.evaluate("(r => [r.left + r.width / 2, r.top + r.height / 2])("
                              "document.querySelector('.nevrik-ok').getBoundingClientRect())")
            b.click(x, y)

        dismissals = [("Enter", lambda: b.key("Enter", "Enter", text="\r")),
                      ("Space", lambda: b.key(" ", "Space", text=" ")),
                      ("Escape", lambda: b.key("Escape", "Escape")),
                      ("a click on OK", click_ok)]
        for turn, (scene, (text, message)) in enumerate(failures.items()):
            how, dismiss = dismissals[turn % len(dismissals)]
            if text is not None:
                self.scene_file(scene, text)
            self.open_page(scene)
            b.poll("the error box", BOX_UP)
            expect(f"{scene}: the window visible with the box up", b.evaluate(SHOWN), False)
            expect(f"{scene}: the box", self.box(),
                   {"caption": "nevrikplot", "text": message, "icon": "#d00", "buttons": ["OK"],
                    "focus": "nevrik-ok", "modal": True, "label": message})
            b.key("a", "KeyA", text="a")
            if self.box() is None or b.evaluate(SHOWN):
                raise Failure(f"{scene}: a letter dismissed the error box")
            dismiss()
            self.wait_shown()
            if self.box() is not None:
                raise Failure(f"{scene}: the box is still up after {how}")
            self.expect_showing(f"{scene} after the box", None)
            expect(f"{scene}: the focus after the box", b.evaluate(
                "document.activeElement.className"), "nevrik-client")
            b.key("q", "KeyQ", text="q")
            self.expect_ended(f"{how} and a typed key")

    def page_errors(self):
        """What the program never sees, the page says itself in a clear text, and starts no
        viewer: an answer other than 404, a dropped connection, a redirection or an address to
        another site (neither fetched: the network log), a page opened from a file, a program
        that cannot be loaded."""
        cases = [("broken.in", "could not be fetched: the server answered 500"),
                 ("dropped.in", "could not be fetched: the network request failed"),
                 ("moved.in", "could not be fetched: the network request failed")]
        b = self.browser
        for scene, text in cases:
            self.open_page(scene)
            self.expect_said(scene, text)
        b.navigate(f"{self.server.origin}/web/nevrikplot.html?scene=" +
                   urllib.parse.quote(f"{self.elsewhere.origin}/scenes/sample.in"))
        self.expect_said("another site", "is not on this page's own site")
        b.navigate("file://" + urllib.parse.quote(self.page_dir) + "/nevrikplot.html?scene=x.in")
        self.expect_said("a page from a file", "A page opened from a file cannot fetch x.in")
        self.scene_file("sample.in", open(self.args.sample).read())
        b.navigate(f"{self.server.origin}/bare/nevrikplot.html?scene=/scenes/sample.in")
        self.expect_said("no wasm", "The viewer's program (/bare/nevrikplot.wasm) could not be "
                         "loaded: the server answered 404")

    def expect_said(self, what, text):
        said = self.browser.poll(f"{what}: the page's message", "document.getElementById("
                                 "'status').textContent")
        if text not in said:
            raise Failure(f"{what}: the page says {said!r}, expected {text!r} in it")
        if self.browser.evaluate("document.querySelectorAll('canvas, dialog').length"):
            raise Failure(f"{what}: a viewer started")

    def titles(self):
        """The title comes from the page's own file name: it captions the window and the error
        box, and it is the document's title."""
        b = self.browser
        for page, title in [("MyView.Html", "Myview"), ("ВИД.html", "Вид")]:
            self.open_page("missing.in", page=page)
            b.poll("the error box", BOX_UP)
            expect(f"{page}: the box's caption", self.box()["caption"], title)
            b.key("Enter", "Enter", text="\r")
            self.wait_shown()
            expect(f"{page}: the caption and title", b.evaluate(
                "[document.querySelector('.nevrik-form .nevrik-caption').textContent,"
                " document.title]"), [title, title])

    def keys(self):
        """The key table's rows, as a browser reports those keys: every key that types a character
        ends the viewer (the window goes, and the page says so), the silent keys before it do
        not."""
        self.scene_file("sample.in", open(self.args.sample).read())
        b = self.browser
        for key in TYPED_KEYS:
            self.open_page("sample.in")
            self.wait_shown()
            for silent in SILENT_KEYS:
                self.press(silent)
            if not b.evaluate(SHOWN) or b.evaluate("document.activeElement.className") != (
                    "nevrik-client"):
                raise Failure(f"the keys that type nothing ended the viewer or took its focus "
                              f"(before {key})")
            self.press(key)
            self.expect_ended(key)

    def files(self):
        """A file chosen with the picker, then one dropped on the page while it is shown, each in
        a fresh viewer, the only window; a dropped file that fails to load shows the error box."""
        b = self.browser
        sample = self.scene_file("sample.in", open(self.args.sample).read())
        tie = self.scene_file("tie.in", "2 0 0 0\n0 0\n6 0\n")
        bad = self.scene_file("bad.in", "1 0 0 0 7 $")
        self.open_page()
        b.poll("the page asking for a file",
               "document.getElementById('status').textContent.includes('Choose a scene file')")
        b.choose_file("#picker", sample)
        self.wait_shown()
        self.expect_showing("the chosen file", self.rendering(sample))
        for path in (tie, bad):
            b.evaluate("document.querySelector('.nevrik-form').classList.add('old')")
            b.drop_file(path, 400, 650)
            b.poll("a new viewer", "document.querySelector('.nevrik-form:not(.old)') !== null")
            if path == bad:
                b.poll("the error box", BOX_UP)
                expect("the dropped bad file's box", self.box()["text"], "Invalid numeric input.")
                b.key("Enter", "Enter", text="\r")
                self.wait_shown()
                self.expect_showing("the dropped bad file", None)
            else:
                self.wait_shown()
                self.expect_showing("the dropped file", self.rendering(tie))

    def save(self):
        """The Save button, clicked or by its access key (Alt+S, a key that types nothing for the
        viewer), saves a PNG named after the scene file whose pixels are the renderer's, at a
        device pixel ratio of 2 too; the viewer keeps running."""
        b = self.browser
        sample = self.scene_file("sample.in", open(self.args.sample).read())
        expected = self.rendering(sample)
        for turn, scale in enumerate((1, 2)):
            b.page("Emulation.setDeviceMetricsOverride", width=800, height=900,
                   deviceScaleFactor=scale, mobile=False)
            self.open_page("sample.in")
            self.wait_shown()
            b.poll("the Save button enabled", "!document.getElementById('save').disabled")
            if turn == 0:
                x, y = b.evaluate("(r => [r.left + r.width / 2, r.top + r.height / 2])("
                                  "document.getElementById('save').getBoundingClientRect())")
                b.click(x, y)
            else:
                b.key("s", "KeyS", ALT)
            saved = b.wait_download()
            expect("the saved file's name", os.path.basename(saved), "sample.png")
            with open(saved, "rb") as f:
                png = f.read()
            os.remove(saved)
            difference = expected.first_difference(decoded(png))
            if difference:
                raise Failure(f"the saved PNG at a device pixel ratio of {scale}: {difference}")
            if not b.evaluate(SHOWN):
                raise Failure("saving ended the viewer")


def decoded(png):
    """A PNG's pixels, as ImageMagick decodes them."""
    return Picture.from_ppm(subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"],
                                           input=png, capture_output=True, check=True,
                                           timeout=TIMEOUT).stdout)


def scaled(picture, scale):
    """The picture with each pixel a scale by scale block."""
    rows = []
    for y in range(picture.height):
        row = b"".join(picture.pixel(x, y) * scale for x in range(picture.width))
        rows.extend([row] * scale)
    return Picture(picture.width * scale, picture.height * scale, b"".join(rows))


def half_pixel_scenes():
    """Scenes with points on exact half pixels, where the layout's rounding shows: for ranges
    from 8 to 3000 (every sixth that render_compare.sh draws) and for the widest ranges."""
    def halves(divisor):
        found, last = [], -12
        for k in range(1, 1000, 2):
            if divisor * k % 1000 == 0 and k - last >= 12:
                found.append(divisor * k // 1000)
                last = k
        return found

    def scene(x_divisor, y_divisor):
        x_min = 0 if x_divisor - 2 <= 2**31 - 1 else -2**31
        y_min = 0 if y_divisor - 2 <= 2**31 - 1 else -2**31
        xs = [x_min, x_min + x_divisor - 2] + [x_min + i - 1 for i in halves(x_divisor)]
        ys = [y_min, y_min + y_divisor - 2] + [y_min + i - 1 for i in halves(y_divisor)]
        count = max(len(xs), len(ys))
        xs += [x_min] * (count - len(xs))
        ys += [y_min] * (count - len(ys))
        return f"{count} 0 0 0\n" + "".join(f"{x} {y}\n" for x, y in zip(xs, ys))

    scenes = {f"halves_{d}.in": scene(d, d + 8) for d in range(8, 3001, 96)}
    scenes["halves_widest.in"] = scene(4294967296, 4294967288)
    scenes["halves_wide.in"] = scene(2147483648, 3000000000)
    return scenes


def main():
    faulthandler.dump_traceback_later(10 * TIMEOUT, exit=True)  # a hang shows where it is
    return run_group(__file__, Suite,
                     required=["--page", "--render", "--sample", "--max-scene-awk"])


if __name__ == "__main__":
    sys.exit(main())
