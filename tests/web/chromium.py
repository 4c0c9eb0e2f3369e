"""Headless Chromium for the page's tests and benchmark, driven through its DevTools protocol over
--remote-debugging-pipe (no driver, no websocket), and the static web server on 127.0.0.1 that
serves the page to it."""

import base64
import http.server
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from screen import Failure  # noqa: E402

# What headless Chromium needs on a machine with no network but the loopback: no first-run
# pages, no background requests, no updates.
FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-default-browser-check", "--mute-audio", "--hide-scrollbars"]


class BrowserError(Failure):
    pass


def chromium_path():
    """Chromium as CHROMIUM names it, else the first of its usual names on PATH."""
    for name in [os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"]:
        if name and shutil.which(name):
            return shutil.which(name)
    raise BrowserError("no Chromium: install Debian's chromium, or name it in CHROMIUM")


class Server:
    """A static web server on `host` (of the loopback), on a free port, for the length of a
    `with`. `routes` maps a path's first segment to a folder to serve files from; `answers` maps a
    whole path to a function of the request handler that answers it (an error status, a dropped
    connection). `served` lists the paths asked for."""

    def __init__(self, routes, answers=None, host="127.0.0.1"):
        self.routes, self.answers, self.host, self.served = routes, answers or {}, host, []

    def __enter__(self):
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                parts = urllib.parse.unquote(urllib.parse.urlsplit(path).path).split("/")
                folder = server.routes.get(parts[1] if len(parts) > 1 else "")
                if folder is None or ".." in parts:
                    return "/nonexistent"
                return os.path.join(folder, *parts[2:])

            def do_GET(self):
                server.served.append(self.path)
                answer = server.answers.get(urllib.parse.urlsplit(self.path).path)
                if answer:
                    answer(self)
                else:
                    super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer((self.host, 0), Handler)
        self.origin = f"http://{self.host}:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class Chromium:
    """A headless Chromium with a fresh profile and one page, for the length of a `with`;
    `timeout` seconds for each command and wait. The network log: requests() gives the URLs of
    the requests the page made."""

    def __init__(self, timeout, device_scale_factor=1):
        self.timeout, self.scale = timeout, device_scale_factor
        self.next_id, self.events, self.buffer = 0, [], b""
        self.log = []  # [request id, URL, whether the browser blocked it before sending it]

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="nevrik-chromium-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.mkdir(self.downloads)
        to_browser, self.commands = os.pipe()
        self.replies, from_browser = os.pipe()
        # Chromium refuses to start as root with its sandbox; an ordinary user keeps it.
        sandbox = ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []

        def pipes_at_3_and_4():  # where Chromium reads and writes; Python's own fds close on exec
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.process = subprocess.Popen(
            [chromium_path(), *FLAGS, *sandbox, f"--user-data-dir={self.profile}",
             "--remote-debugging-pipe", "--window-size=800,900", "about:blank"],
            preexec_fn=pipes_at_3_and_4, close_fds=False,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        try:
            page = next(t for t in self.call("Target.getTargets")["targetInfos"]
                        if t["type"] == "page")
            self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                     flatten=True)["sessionId"]
            for domain in ("Page", "Runtime", "Network"):
                self.page(f"{domain}.enable")
            self.page("Emulation.setFocusEmulationEnabled", enabled=True)
            self.page("Emulation.setDeviceMetricsOverride", width=800, height=900,
                      deviceScaleFactor=self.scale, mobile=False)
            self.call("Browser.setDownloadBehavior", behavior="allow",
                      downloadPath=self.downloads, eventsEnabled=True)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()
        os.close(self.commands)
        os.close(self.replies)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _receive(self, deadline):
        """The next message from the browser; logs the page's requests."""
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.replies], [], [], left)[0]:
                raise BrowserError("the browser did not answer in time")
            chunk = os.read(self.replies, 1 << 20)
            if not chunk:
                raise BrowserError("the browser has gone")
            self.buffer += chunk
        text, _, self.buffer = self.buffer.partition(b"\0")
        message = json.loads(text)
        method, params = message.get("method"), message.get("params", {})
        if method == "Network.requestWillBeSent":
            self.log.append([params["requestId"], params["request"]["url"], False])
        elif method == "Network.loadingFailed" and params.get("blockedReason"):
            # A redirection's next request has the same id: the block is on the last one.
            entry = next(e for e in reversed(self.log) if e[0] == params["requestId"])
            entry[2] = True
        return message

    def requests(self):
        """The URLs that the page requested, less those the browser refused to send."""
        return [url for _, url, blocked in self.log if not blocked]

    def call(self, method, session=None, **params):
        """The result of a DevTools command, to the browser or to a session."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            self.events.append(reply)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    def wait_event(self, *methods, timeout=None):
        """The parameters of the next event of one of `methods`, taken off those kept so far."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") in methods:
                    return self.events.pop(i)["params"]
            self.events.append(self._receive(deadline))

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited, when a promise)."""
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise BrowserError(f"{expression}: "
                               f"{details.get('exception', {}).get('description', details)}")
        return result["result"].get("value")

    def navigate(self, url):
        self.events.clear()
        self.page("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def poll(self, what, expression, timeout=None):
        """The value of `expression` once it is true; fails after timeout seconds."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"timed out waiting for {what}")
            time.sleep(0.02)

    def key(self, key, code, modifiers=0, text="", location=0):
        """A key pressed and released, as the keyboard sends it to the focused element: `text`
        is what it types, if anything (not with Ctrl or Alt); a key of one character has that
        as its unmodified text, which access keys go by."""
        common = dict(key=key, code=code, modifiers=modifiers, location=location)
        unmodified = key if len(key) == 1 else ""
        self.page("Input.dispatchKeyEvent", type="keyDown" if unmodified else "rawKeyDown",
                  text=text, unmodifiedText=unmodified, **common)
        self.page("Input.dispatchKeyEvent", type="keyUp", **common)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.page("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def drop_file(self, path, x, y):
        """A file dragged from the desktop and dropped at (x, y)."""
        data = {"items": [], "files": [path], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.page("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)

    def choose_file(self, selector, path):
        """The file picker `selector` given a file, as a user chooses one in its dialog."""
        node = self.page("DOM.getDocument")["root"]["nodeId"]
        found = self.page("DOM.querySelector", nodeId=node, selector=selector)["nodeId"]
        self.page("DOM.setFileInputFiles", files=[path], nodeId=found)

    def screenshot_png(self, left, top, width, height):
        """The PNG of what the page shows in that rectangle (CSS pixels), at the device's scale."""
        clip = dict(x=left, y=top, width=width, height=height, scale=1)
        return base64.b64decode(self.page("Page.captureScreenshot", format="png", clip=clip,
                                          captureBeyondViewport=True)["data"])

    def wait_download(self):
        """The path of the next download, once complete."""
        guid_names = {}
        while True:
            event = self.wait_event("Browser.downloadWillBegin", "Browser.downloadProgress")
            if "suggestedFilename" in event:
                guid_names[event["guid"]] = event["suggestedFilename"]
            elif event.get("state") == "completed":
                return os.path.join(self.downloads, guid_names[event["guid"]])
            elif event.get("state") == "canceled":
                raise BrowserError("the download was cancelled")
