#!/usr/bin/env python3
"""Checks the Debian package without installing it: what dpkg-deb says it holds and needs, the
desktop entry and AppStream description by their validators, the icons, and the unpacked tree
run where it lies: the headless runner answers the version, and the application opens its window
under Xvfb with the class and icon the desktop entry names.

Usage: check_package.py PACKAGE.deb, inside tests/credentials/with_keyring.sh (the application
reads its secrets from the session bus's keyring when it starts)."""
import configparser
import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
from harness import Xvfb, stop, wait_until  # noqa: E402

PACKAGE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
IDENTIFIER = "com.quorvex.loomi"
ICON_SIZES = (16, 32, 48, 64, 128, 256, 512)


def project_version():
    """The version the top CMakeLists.txt gives the project: the one source of it."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as top:
        return re.search(r"project\(\s*\S+\s+VERSION\s+([0-9.]+)", top.read()).group(1)


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **options)


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def expected_files():
    files = {
        "usr/bin/quorvex-loomi",
        "usr/bin/quorvex-loomi-invoke",
        f"usr/share/applications/{IDENTIFIER}.desktop",
        f"usr/share/metainfo/{IDENTIFIER}.metainfo.xml",
    }
    files |= {f"usr/share/icons/hicolor/{size}x{size}/apps/{IDENTIFIER}.png" for size in ICON_SIZES}
    return files


def tree_listing(root):
    """Every file and folder below `root` with its size and time, to tell whether a run wrote."""
    listing = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            listing[os.path.relpath(path, root)] = (status.st_size, status.st_mtime_ns)
    return listing


def window_icon_sizes(display, window_id):
    """The sizes of the images in the window's _NET_WM_ICON, as xprop lists them."""
    shown = run("xprop", "-display", display, "-id", window_id, "_NET_WM_ICON").stdout
    return sorted({(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", shown)})


def find_window(display, wm_class_line):
    """The id of the shown top-level window whose WM_CLASS is the given pair, or None. (GTK's
    hidden client leader window carries the program's class too.)"""
    tree = run("xwininfo", "-display", display, "-root", "-children").stdout
    for window_id in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE):
        shown = run("xprop", "-display", display, "-id", window_id, "WM_CLASS").stdout
        if wm_class_line not in shown:
            continue
        if "Map State: IsViewable" in run("xwininfo", "-display", display, "-id", window_id).stdout:
            return window_id
    return None


@unittest.skipIf(PACKAGE is None, "no package given")
class ThePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = project_version()
        cls.architecture = run("dpkg", "--print-architecture").stdout.strip()
        cls.tree = tempfile.mkdtemp(prefix="loomi-package-")
        extracted = run("dpkg-deb", "-x", PACKAGE, cls.tree)
        if extracted.returncode != 0:
            raise RuntimeError(f"dpkg-deb -x failed: {extracted.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def field(self, name):
        shown = run("dpkg-deb", "--field", PACKAGE, name)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        return shown.stdout.strip()

    def desktop_entry(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str  # keys are case-sensitive
        entry.read(os.path.join(self.tree, f"usr/share/applications/{IDENTIFIER}.desktop"), encoding="utf-8")
        return entry["Desktop Entry"]

    def test_file_name_and_control_fields(self):
        self.assertEqual(os.path.basename(PACKAGE), f"quorvex-loomi_{self.version}_{self.architecture}.deb")
        info = run("dpkg-deb", "--info", PACKAGE)
        self.assertEqual(info.returncode, 0, info.stderr)
        for name, value in [("Package", "quorvex-loomi"), ("Version", self.version),
                            ("Architecture", self.architecture)]:
            with self.subTest(field=name):
                self.assertEqual(self.field(name), value)
                self.assertIn(f" {name}: {value}\n", info.stdout)

    def test_dependencies_come_from_the_binaries_and_services_are_recommended(self):
        depends = [part.strip().split()[0] for part in re.split(r"[,|]", self.field("Depends"))]
        for library in ("libwebkit2gtk-4.1-0", "libsecret-1-0", "libgtk-3-0", "libcurl4"):
            with self.subTest(library=library):
                self.assertIn(library, depends)
        recommends = self.field("Recommends")
        self.assertIn("gnome-keyring", recommends)
        self.assertIn("fonts-noto-cjk", recommends)

    def test_contents_are_exactly_what_a_user_installs(self):
        listing = run("dpkg-deb", "--contents", PACKAGE)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files = set()
        for line in listing.stdout.splitlines():
            mode, path = line.split()[0], line.split()[-1]
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
        self.assertEqual(files, expected_files())
        self.assertNotIn("quorvex-relay-standin", listing.stdout, "the stand-in is a development tool")
        for program in ("quorvex-loomi", "quorvex-loomi-invoke"):
            with self.subTest(program=program):
                self.assertTrue(os.access(os.path.join(self.tree, "usr/bin", program), os.X_OK))

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        desktop = os.path.join(self.tree, f"usr/share/applications/{IDENTIFIER}.desktop")
        metainfo = os.path.join(self.tree, f"usr/share/metainfo/{IDENTIFIER}.metainfo.xml")
        for command in (["desktop-file-validate", desktop], ["appstreamcli", "validate", "--no-net", metainfo]):
            with self.subTest(tool=command[0]):
                checked = run(*command)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_desktop_entry_names_the_program_icon_and_window_class(self):
        entry = self.desktop_entry()
        self.assertEqual(entry["Name"], "Nimbo Zorbi Coding")
        self.assertEqual(entry["Exec"].split()[0], "quorvex-loomi")
        self.assertEqual(entry["Icon"], IDENTIFIER)
        self.assertEqual(entry["StartupWMClass"], IDENTIFIER)
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["Categories"], "Development;Utility;")

    def test_metainfo_describes_this_release_and_its_launcher(self):
        component = ElementTree.parse(os.path.join(self.tree, f"usr/share/metainfo/{IDENTIFIER}.metainfo.xml")).getroot()
        self.assertEqual(component.findtext("id"), IDENTIFIER)
        self.assertEqual(component.findtext("launchable"), f"{IDENTIFIER}.desktop")
        self.assertEqual([release.get("version") for release in component.iter("release")], [self.version])
        self.assertTrue(component.findtext("screenshots/screenshot/image", "").startswith("https://"))

    def test_each_icon_is_a_png_of_its_folders_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = os.path.join(self.tree, f"usr/share/icons/hicolor/{size}x{size}/apps/{IDENTIFIER}.png")
                self.assertEqual(png_size(icon), (size, size))

    def test_unpacked_runner_answers_the_version(self):
        answered = run(os.path.join(self.tree, "usr/bin/quorvex-loomi-invoke"), "app_version")
        self.assertEqual(answered.returncode, 0, answered.stderr)
        self.assertEqual(answered.stdout.strip(), f'{{"ok":"{self.version}"}}')

    def start_application(self, display, data_dirs):
        """The unpacked application in a throwaway HOME and working directory, with `data_dirs` as
        the places the icon theme is looked up in."""
        home = tempfile.mkdtemp(prefix="loomi-package-home-")
        self.addCleanup(shutil.rmtree, home, True)
        environment = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        environment.update(DISPLAY=display, HOME=home, NO_AT_BRIDGE="1", XDG_DATA_DIRS=data_dirs,
                           XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                           XDG_CONFIG_HOME=os.path.join(home, "config"))
        log = tempfile.TemporaryFile()
        self.addCleanup(log.close)
        application = subprocess.Popen([os.path.join(self.tree, "usr/bin/quorvex-loomi")], env=environment,
                                       cwd=home, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(stop, application)
        return application

    def window_of(self, display, application):
        wm_class = f'WM_CLASS(STRING) = "{IDENTIFIER}", "{IDENTIFIER}"'
        def shown():
            self.assertIsNone(application.poll(), "the application ended before showing its window")
            return find_window(display, wm_class)
        return wait_until(shown, 60, "the main window")

    def test_application_opens_its_window_with_the_installed_icon(self):
        before = tree_listing(self.tree)
        with Xvfb() as xvfb:
            application = self.start_application(xvfb.display, f"{self.tree}/usr/share:/usr/share")
            window_id = self.window_of(xvfb.display, application)
            title = run("xprop", "-display", xvfb.display, "-id", window_id, "_NET_WM_NAME").stdout
            self.assertIn('"Nimbo Zorbi Coding"', title)
            # From the theme GTK hands the window several of the installed sizes (the small ones
            # that fit its property); the embedded favicon would be one 32 px image.
            sizes = wait_until(lambda: window_icon_sizes(xvfb.display, window_id), 10, "the window's icon")
            self.assertIn((16, 16), sizes)
            self.assertIn((48, 48), sizes)
            self.assertLessEqual(set(sizes), {(size, size) for size in ICON_SIZES})
            stop(application)
        self.assertEqual(tree_listing(self.tree), before, "the application wrote beside its executable")

    @unittest.skipIf(os.path.exists(f"/usr/share/icons/hicolor/32x32/apps/{IDENTIFIER}.png"),
                     "the package is installed on this machine, so the theme has the icon")
    def test_application_outside_the_theme_shows_the_embedded_icon(self):
        with Xvfb() as xvfb:
            application = self.start_application(xvfb.display, "/usr/share")
            window_id = self.window_of(xvfb.display, application)
            sizes = wait_until(lambda: window_icon_sizes(xvfb.display, window_id), 10, "the window's icon")
            self.assertEqual(sizes, [(32, 32)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
