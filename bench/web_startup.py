"""The runs of bench/web_startup.sh, on the display it was given: RUNS rounds, each the native
viewer on the scene to its mapped window (bench/map_timer), then the page on it in headless
Chromium to its window on the screen; prints the medians and their ratio.

Usage: web_startup.py RUNS PAGE_FOLDER NATIVE_BUILD_DIR SCENE"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from chromium import Chromium, Server  # noqa: E402

MARKS = "['nevrik-run', 'nevrik-picture', 'nevrik-shown'].map(" \
        "name => performance.getEntriesByName(name)[0]?.startTime)"


def main():
    runs, page, build, scene = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    native, shown, started, program = [], [], [], []
    with Server({"web": page, "scenes": os.path.dirname(scene)}) as server, \
            Chromium(60) as browser:
        browser.page("Network.setCacheDisabled", cacheDisabled=True)
        url = f"{server.origin}/web/nevrikplot.html?scene=/scenes/{os.path.basename(scene)}"
        for turn in range(runs + 1):  # the first round warms up, uncounted
            seconds = float(subprocess.run(
                [os.path.join(build, "bench", "map_timer"),
                 os.path.join(build, "viewer", "nevrikplot"), scene],
                capture_output=True, text=True, check=True, timeout=60).stdout)
            browser.navigate(url)
            run, picture, on_screen = browser.poll("the window on the screen",
                                                   f"(m => m[2] && m)({MARKS})")
            if turn > 0:
                native.append(seconds * 1000)
                shown.append(on_screen)
                started.append(run)
                program.append(picture - run)
    web, desktop = statistics.median(shown), statistics.median(native)
    print(f"the largest scene's start-up, median of {runs} runs each, "
          f"nproc {len(os.sched_getaffinity(0))}:")
    print(f"  headless Chromium, navigation to the picture on the screen  {web:8.1f} ms")
    print(f"    navigation to the program's start (page, wasm, scene)     "
          f"{statistics.median(started):8.1f} ms")
    print(f"    the program, from its start to its picture (one thread)   "
          f"{statistics.median(program):8.1f} ms")
    print(f"  native viewer, start to mapped window (bench/startup.sh)    {desktop:8.1f} ms")
    print(f"  ratio browser / native {web / desktop:.2f}")


if __name__ == "__main__":
    main()
