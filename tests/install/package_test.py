#!/usr/bin/env python3
"""The programs as a user installs them, each group in a fresh temporary folder.

Usage: [tools/with-xvfb.sh] package_test.py GROUP --sample FILE --build DIR [--cmake EXE]
           [--cpack EXE] [--objdump EXE]
Groups: prefix (`cmake --install --prefix`), deb (the Debian package, unpacked with dpkg-deb),
zip (the Windows ZIP: its files, and the executable's imports). The installed viewer must show
the installed renderer's picture of the sample on the display (a private Xvfb: the first two
groups run under tools/with-xvfb.sh) and end on a key; the installed `last` must write the
running sums.
"""
import functools
import glob
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import screen  # noqa: E402
from screen import IMAGE_LEFT, IMAGE_TOP, Display, Failure, rendering, run_group  # noqa: E402

TIMEOUT = 30.0
IMAGE = (IMAGE_LEFT, IMAGE_TOP, 500, 500)  # the image control in the window's client area
# What Windows itself provides; anything else would have to ship beside the executable.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
run = functools.partial(screen.run, timeout=TIMEOUT)


def expect_files(root, expected, absent=()):
    for name in expected:
        if not os.access(os.path.join(root, name), os.X_OK):
            raise Failure(f"{name} is not installed as a program under {root}")
    for name in absent:
        if os.path.exists(os.path.join(root, name)):
            raise Failure(f"{name} is installed under {root}")


def check_last(last, work):
    folder = os.path.join(work, "sums")
    os.makedirs(folder)
    with open(os.path.join(folder, "tobrex.in"), "w") as f:
        f.write("5 -2 10\n")
    run(last, cwd=folder)
    with open(os.path.join(folder, "tobrex.out")) as f:
        if f.read() != "0\n5\n3\n13":
            raise Failure(f"{last} wrote the wrong sums")


def check_viewer(viewer, render, sample, work):
    """The window shows the renderer's picture of the sample; a typed key ends it with 0."""
    expected = rendering(render, sample, work, TIMEOUT)
    x = Display(TIMEOUT)
    with x.start(viewer, sample) as process:
        window = x.wait_window("Form1", process)
        x.wait_showing(lambda: x.screenshot(window).crop(*IMAGE), expected)
        x.type_key(window, "q")
        process.expect_exit_zero("a key")


def test_prefix(args, work):
    prefix = os.path.join(work, "prefix")
    run(args.cmake, "--install", args.build, "--prefix", prefix)
    expect_files(prefix, ["bin/nevrikplot", "bin/nevrikplot-render", "libexec/nevrik/last"],
                 absent=["bin/last"])
    check_last(os.path.join(prefix, "libexec/nevrik/last"), work)
    check_viewer(os.path.join(prefix, "bin/nevrikplot"),
                 os.path.join(prefix, "bin/nevrikplot-render"), args.sample, work)


def make_package(args, work):
    run(args.cpack, "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", work)
    packages = glob.glob(os.path.join(work, "nevrik*.*"))
    if len(packages) != 1:
        raise Failure(f"cpack made {packages}, not one package")
    return packages[0]


def test_deb(args, work):
    deb = make_package(args, work)
    listing = run("dpkg-deb", "--contents", deb)
    for name in ["./usr/bin/nevrikplot", "./usr/bin/nevrikplot-render",
                 "./usr/libexec/nevrik/last"]:
        if f" {name}\n" not in listing:
            raise Failure(f"{name} is not in the package:\n{listing}")
    depends = run("dpkg-deb", "--field", deb, "Depends")
    for package in ["libfltk1.3 ", "libpng16-16 "]:
        if package not in depends:
            raise Failure(f"the package does not depend on {package}: {depends}")
    root = os.path.join(work, "root")
    run("dpkg-deb", "--extract", deb, root)
    check_last(os.path.join(root, "usr/libexec/nevrik/last"), work)
    check_viewer(os.path.join(root, "usr/bin/nevrikplot"),
                 os.path.join(root, "usr/bin/nevrikplot-render"), args.sample, work)


def test_zip(args, work):
    with zipfile.ZipFile(make_package(args, work)) as package:
        names = sorted(package.namelist())
        if [os.path.basename(name) for name in names] != ["README.txt", "nevrikplot.exe"]:
            raise Failure(f"the ZIP holds {names}")
        package.extractall(work)
    exe = os.path.join(work, names[1])
    imports = {line.split(":", 1)[1].strip().lower()
               for line in run(args.objdump, "-p", exe).splitlines() if "DLL Name:" in line}
    if not imports or not imports <= SYSTEM_DLLS:
        raise Failure(f"nevrikplot.exe imports {sorted(imports - SYSTEM_DLLS)}")


class Suite:
    """The groups, each a method."""

    def __init__(self, args, work):
        self.args, self.work = args, work

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pass

    def prefix(self):
        test_prefix(self.args, self.work)

    def deb(self):
        test_deb(self.args, self.work)

    def zip(self):
        test_zip(self.args, self.work)


def main():
    return run_group(__file__, Suite, required=["--sample", "--build"],
                     optional=["--cmake", "--cpack", "--objdump"])


if __name__ == "__main__":
    sys.exit(main())
