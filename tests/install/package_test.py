#!/usr/bin/env python3
"""The programs as a user installs them, each group in a fresh temporary folder.

Usage: [tools/with-xvfb.sh] package_test.py GROUP --source DIR --version X.Y.Z --build DIR
           [--cmake EXE] [--cpack EXE] [--objdump EXE] [--render EXE]
Groups: prefix (`cmake --install --prefix`), deb (the Debian package: lintian's verdict, its
hardening among it, its manual pages, desktop entry and AppStream metainfo checked by man,
desktop-file-validate and appstreamcli, then unpacked with dpkg-deb), zip (the Windows ZIP: its
files, the executable's imports, icon and version), icons (the kept icon files against what
desktop/make-icons.sh draws with --render). The installed viewer must show the installed
renderer's picture of the sample on the display (a private Xvfb: the first two groups run under
tools/with-xvfb.sh) and end on a key; the installed `last` must write the running sums.
"""
import functools
import glob
import gzip
import os
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import screen  # noqa: E402
from screen import IMAGE_LEFT, IMAGE_TOP, Display, Failure, expect, rendering, run_group  # noqa: E402
import win_resources  # noqa: E402

TIMEOUT = 30.0
IMAGE = (IMAGE_LEFT, IMAGE_TOP, 500, 500)  # the image control in the window's client area
# What Windows itself provides; anything else would have to ship beside the executable.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "share/metainfo/invalid.nevrik.nevrikplot.metainfo.xml"
# What a Linux install holds besides the programs, under its prefix.
SHARED_FILES = (["share/man/man1/nevrikplot.1.gz", "share/man/man1/nevrikplot-render.1.gz",
                 "share/applications/nevrikplot.desktop", METAINFO, "share/doc/nevrik/copyright",
                 "share/doc/nevrik/changelog.gz", "share/doc/nevrik/last.txt",
                 "share/doc/nevrik/examples/sample.in", "share/doc/nevrik/examples/tobrex.in"]
                + [f"share/icons/hicolor/{n}x{n}/apps/nevrikplot.png" for n in ICON_SIZES])
run = functools.partial(screen.run, timeout=TIMEOUT)


def expect_files(root, programs, absent=()):
    for name in programs:
        if not os.access(os.path.join(root, name), os.X_OK):
            raise Failure(f"{name} is not installed as a program under {root}")
    for name in SHARED_FILES:
        if not os.path.isfile(os.path.join(root, name)):
            raise Failure(f"{name} is not installed under {root}")
    for name in absent:
        if os.path.exists(os.path.join(root, name)):
            raise Failure(f"{name} is installed under {root}")


def tool(*command):
    """A checking tool's exit status, standard output and standard error."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.strip(), done.stderr.strip()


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
    # As its own component, so that the user's install_manifest.txt is left alone.
    run(args.cmake, "--install", args.build, "--prefix", prefix, "--component", "Unspecified")
    expect_files(prefix, ["bin/nevrikplot", "bin/nevrikplot-render", "libexec/nevrik/last"],
                 absent=["bin/last"])
    check_last(os.path.join(prefix, "libexec/nevrik/last"), work)
    check_viewer(os.path.join(prefix, "bin/nevrikplot"),
                 os.path.join(prefix, "bin/nevrikplot-render"),
                 os.path.join(prefix, "share/doc/nevrik/examples/sample.in"), work)


def make_package(args, work):
    run(args.cpack, "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", work)
    packages = glob.glob(os.path.join(work, "nevrik*.*"))
    if len(packages) != 1:
        raise Failure(f"cpack made {packages}, not one package")
    return packages[0]


def test_deb(args, work):
    deb = make_package(args, work)
    status, tags, _ = tool("lintian", "--fail-on", "error,warning", "--display-info", deb)
    print(f"lintian:\n{tags}")
    if status != 0:
        raise Failure("lintian found errors or warnings")
    # Debian builds its programs hardened (dpkg-buildflags); lintian names what one lacks.
    hardening = [line for line in tags.splitlines() if ": hardening-" in line]
    if hardening:
        raise Failure(f"the programs are not hardened as Debian's are: {hardening}")
    expect("version", run("dpkg-deb", "--field", deb, "Version").strip(), args.version)
    depends = run("dpkg-deb", "--field", deb, "Depends")
    for package in ["libfltk1.3 ", "libpng16-16 "]:
        if package not in depends:
            raise Failure(f"the package does not depend on {package}: {depends}")
    root = os.path.join(work, "root")
    run("dpkg-deb", "--extract", deb, root)
    usr = os.path.join(root, "usr")
    expect_files(usr, ["bin/nevrikplot", "bin/nevrikplot-render", "libexec/nevrik/last"],
                 absent=["bin/last"])
    with gzip.open(os.path.join(usr, "share/doc/nevrik/changelog.gz"), "rt") as f:
        expect("the changelog's latest entry", f.readline().split()[:2],
               ["nevrik", f"({args.version})"])
    for page in ["nevrikplot.1.gz", "nevrikplot-render.1.gz"]:
        status, _, problems = tool("man", "--warnings", "-l",
                                   os.path.join(usr, "share/man/man1", page))
        if status != 0 or problems:
            raise Failure(f"man finds fault with {page}: {problems}")
    status, out, problems = tool("desktop-file-validate",
                                 os.path.join(usr, "share/applications/nevrikplot.desktop"))
    if status != 0 or out or problems:
        raise Failure(f"desktop-file-validate: {out} {problems}")
    status, out, problems = tool("appstreamcli", "validate", "--no-net", os.path.join(usr, METAINFO))
    if status != 0:
        raise Failure(f"appstreamcli validate: {out} {problems}")
    expect("nevrikplot-render --version",
           run(os.path.join(usr, "bin/nevrikplot-render"), "--version"),
           f"nevrikplot-render {args.version}\n")
    check_last(os.path.join(usr, "libexec/nevrik/last"), work)
    check_viewer(os.path.join(usr, "bin/nevrikplot"), os.path.join(usr, "bin/nevrikplot-render"),
                 os.path.join(usr, "share/doc/nevrik/examples/sample.in"), work)


def test_zip(args, work):
    with zipfile.ZipFile(make_package(args, work)) as package:
        names = sorted(package.namelist())
        if [os.path.basename(name) for name in names] != ["LICENSE.txt", "README.txt",
                                                          "nevrikplot.exe"]:
            raise Failure(f"the ZIP holds {names}")
        package.extractall(work)
    exe = os.path.join(work, names[2])
    imports = {line.split(":", 1)[1].strip().lower()
               for line in run(args.objdump, "-p", exe).splitlines() if "DLL Name:" in line}
    if not imports or not imports <= SYSTEM_DLLS:
        raise Failure(f"nevrikplot.exe imports {sorted(imports - SYSTEM_DLLS)}")
    with open(exe, "rb") as f:
        found = win_resources.resources(f.read())
    # Icon 1, which the windows load, holds every image of the desktop's icon file.
    with open(os.path.join(args.source, "desktop/icons/nevrikplot.ico"), "rb") as f:
        icon = win_resources.icon_images(f.read())
    if (win_resources.RT_GROUP_ICON, 1) not in found:
        raise Failure(f"nevrikplot.exe has no icon 1: {sorted(found)}")
    if win_resources.group_icon_images(found[(win_resources.RT_GROUP_ICON, 1)], found) != icon:
        raise Failure("nevrikplot.exe's icon 1 is not desktop/icons/nevrikplot.ico")
    file_version, product_version, strings = win_resources.version_info(
        found[(win_resources.RT_VERSION, 1)])
    expect("FileVersion", file_version, f"{args.version}.0")
    expect("ProductVersion", product_version, f"{args.version}.0")
    expect("version strings", {key: strings.get(key) for key in [
        "FileVersion", "ProductVersion", "ProductName", "OriginalFilename"]},
        {"FileVersion": args.version, "ProductVersion": args.version, "ProductName": "nevrik",
         "OriginalFilename": "nevrikplot.exe"})
    for key in ["FileDescription", "LegalCopyright"]:
        if not strings.get(key):
            raise Failure(f"nevrikplot.exe's version has no {key}: {strings}")


def test_icons(args, work):
    """The icon files in the repository are what desktop/make-icons.sh draws today."""
    run(os.path.join(args.source, "desktop/make-icons.sh"), args.render, work)
    kept = os.path.join(args.source, "desktop/icons")
    expect("icon files", sorted(os.listdir(work)), sorted(os.listdir(kept)))
    for name in os.listdir(kept):
        with open(os.path.join(kept, name), "rb") as a, open(os.path.join(work, name), "rb") as b:
            if a.read() != b.read():
                raise Failure(f"desktop/icons/{name} is not what desktop/make-icons.sh makes")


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

    def icons(self):
        test_icons(self.args, self.work)


def main():
    return run_group(__file__, Suite, required=["--source", "--version", "--build"],
                     optional=["--cmake", "--cpack", "--objdump", "--render"])


if __name__ == "__main__":
    sys.exit(main())
