#!/usr/bin/env python3
"""Checks the Debian package without installing it: what dpkg-deb says it holds and needs, what
lintian says of it, the changelog, copyright file and manual pages Debian asks for, the desktop
entry and AppStream description by their validators, the icons, and the unpacked tree run where
it lies: the headless runner answers the version, and the application opens its window
under Xvfb with the class and icon the desktop entry names.

Usage: check_package.py PACKAGE.deb, inside tests/credentials/with_keyring.sh (the application
reads its secrets from the session bus's keyring when it starts)."""
import configparser
import contextlib
import datetime
import email.utils
import gzip
import json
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
PROGRAMS = ("quorvex-loomi", "quorvex-loomi-invoke")
DOCS = "usr/share/doc/quorvex-loomi"

# lintian's warnings the package may carry, each with the reason it stays. Any error fails, and
# so does any warning not listed here.
ACCEPTED_LINTIAN_WARNINGS = {
    # None today: the package carries no warning. A tag added here needs its reason beside it.
}

# Variables of the README's table that the manual pages leave out, with the reason.
UNDOCUMENTED_IN_MANUAL = {
    "APP_SANDBOX_CONTAINER_ID": "only the macOS build reads it; this package is for Linux",
}


def project_version():
    """The version the top CMakeLists.txt gives the project: the one source of it."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as top:
        return re.search(r"project\(\s*\S+\s+VERSION\s+([0-9.]+)", top.read()).group(1)


def release_day():
    """The day packaging/release-day keeps for the project's version, or None when it keeps a
    day for another version (the build then dates the release itself)."""
    with open(os.path.join(SOURCE_DIR, "packaging", "release-day"), encoding="utf-8") as kept:
        for line in kept:
            if line.strip() and not line.startswith("#"):
                version, day = line.split()
                return day if version == project_version() else None
    return None


def run(*command, timeout=60, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)


def gzip_header(path):
    """The flags, modification time and extra flags of a gzip file's header (RFC 1952)."""
    with open(path, "rb") as compressed:
        header = compressed.read(10)
    if header[:3] != b"\x1f\x8b\x08":
        return None
    return header[3], struct.unpack("<I", header[4:8])[0], header[8]


def deb822_paragraphs(text):
    """Paragraphs of a Debian control-style file as lists of (field, first line, more lines)."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = []
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[-1][2].append(line[1:])
            else:
                name, _, value = line.partition(":")
                fields.append((name, value.strip(), []))
        paragraphs.append(fields)
    return paragraphs


def page_production_packages():
    """(name, version, license) of each package npm's lock file does not mark as for development
    only: what the page bundle may be built from, by npm's own account."""
    with open(os.path.join(SOURCE_DIR, "frontend", "package-lock.json"), encoding="utf-8") as lock_file:
        packages = json.load(lock_file)["packages"]
    return {(path.rsplit("node_modules/", 1)[1], entry["version"], entry.get("license"))
            for path, entry in packages.items()
            if path and not entry.get("dev") and not entry.get("devOptional")}


def readme_environment_variables():
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as readme:
        table = readme.read().split("## Environment variables", 1)[1].split("\n## ", 1)[0]
    return {name for row in table.splitlines() if row.startswith("| `")
            for name in re.findall(r"`([A-Z][A-Z0-9_]+)`", row.split("|")[1])}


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
        f"{DOCS}/changelog.gz",
        f"{DOCS}/copyright",
    }
    files |= {f"usr/share/man/man1/{program}.1.gz" for program in PROGRAMS}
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

    def test_lintian_finds_no_error_and_no_warning_left_unexplained(self):
        checked = run("lintian", "--tag-display-limit", "0", PACKAGE, timeout=600)
        tags = re.findall(r"^([EWX]): quorvex-loomi(?: \w+)?: (\S+)(.*)$", checked.stdout, re.MULTILINE)
        self.assertIn(checked.returncode, (0, 2), checked.stdout + checked.stderr)
        errors = [f"{tag}{rest}" for level, tag, rest in tags if level == "E"]
        self.assertEqual(errors, [], checked.stdout)
        unexplained = [f"{tag}{rest}" for level, tag, rest in tags
                       if level == "W" and tag not in ACCEPTED_LINTIAN_WARNINGS]
        self.assertEqual(unexplained, [], checked.stdout)

    def test_synopsis_is_short_and_the_long_description_fits_a_terminal(self):
        synopsis, *long_lines = self.field("Description").splitlines()
        self.assertLess(len(synopsis), 80)
        self.assertFalse(synopsis.endswith("."))
        self.assertNotRegex(synopsis.lower(), r"^(a|an|the) ")
        self.assertGreaterEqual(len(long_lines), 2)
        self.assertTrue(all(len(line) <= 80 for line in long_lines), long_lines)

    def test_changelog_is_this_version_by_the_maintainer_on_the_release_day(self):
        path = os.path.join(self.tree, DOCS, "changelog.gz")
        flags, mtime, extra_flags = gzip_header(path)
        self.assertEqual((flags & 0x08, mtime, extra_flags), (0, 0, 2), "gzip -9n: no name, no time, best")
        with gzip.open(path, "rt", encoding="utf-8") as changelog, tempfile.NamedTemporaryFile("w") as plain:
            plain.write(changelog.read())
            plain.flush()
            parsed = run("dpkg-parsechangelog", "-l", plain.name)
        self.assertEqual(parsed.returncode, 0, parsed.stderr)
        fields = dict(re.findall(r"^(\w+): (.*)$", parsed.stdout, re.MULTILINE))
        self.assertEqual(fields["Source"], "quorvex-loomi")
        self.assertEqual(fields["Version"], self.version)
        self.assertEqual(fields["Maintainer"], self.field("Maintainer"))
        day = release_day()
        if day is not None:
            self.assertEqual(fields["Date"], email.utils.format_datetime(
                datetime.datetime.fromisoformat(day).replace(tzinfo=datetime.timezone.utc)))

    def test_copyright_names_the_project_and_every_package_bundled_into_the_page(self):
        with open(os.path.join(self.tree, DOCS, "copyright"), encoding="utf-8") as copyright_file:
            paragraphs = deb822_paragraphs(copyright_file.read())
        header, project, *rest = [{name: (first, more) for name, first, more in fields} for fields in paragraphs]
        self.assertEqual(header["Format"][0], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(project["Files"][0], "*")
        self.assertEqual(project["License"][0], "LicenseRef-proprietary")
        files = [paragraph for paragraph in rest if "Files" in paragraph]
        licenses = {paragraph["License"][0]: paragraph["License"][1] for paragraph in rest if "Files" not in paragraph}
        listed = set()
        for paragraph in files:
            name, version = re.fullmatch(r"(\S+) (\S+), bundled into the page", paragraph["Comment"][0]).groups()
            self.assertTrue(paragraph["Files"][0].startswith("frontend/node_modules/"), paragraph["Files"])
            self.assertTrue(paragraph["Copyright"][0], name)
            listed.add((name, version, paragraph["License"][0]))
        production = page_production_packages()
        self.assertEqual({(name, version) for name, version, _ in listed},
                         {(name, version) for name, version, _ in production})
        # Where the lock gives the license field (old packages give theirs only in the manifest).
        from_lock = {(name, version, re.sub(r" (OR|AND) ", lambda m: f" {m[1].lower()} ", license.strip("()")))
                     for name, version, license in production if license}
        self.assertLessEqual(from_lock, listed)
        named = {name for *_, expression in listed for name in re.split(r" or | and ", expression)}
        self.assertEqual(set(licenses), named | {"LicenseRef-proprietary"})
        for name, text in licenses.items():
            with self.subTest(license=name):
                self.assertGreater(len(" ".join(text)), 60, "a license paragraph carries the text")

    def test_each_program_has_a_manual_page_that_man_reads_without_warnings(self):
        environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        documented = ""
        for program in PROGRAMS:
            with self.subTest(program=program):
                path = os.path.join(self.tree, f"usr/share/man/man1/{program}.1.gz")
                flags, mtime, extra_flags = gzip_header(path)
                self.assertEqual((flags & 0x08, mtime, extra_flags), (0, 0, 2))
                shown = run("man", "--warnings", "-E", "UTF-8", "-l", path, env=environment)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertEqual(shown.stderr, "")
                # Plain text with the justification's extra spaces taken out.
                text = re.sub(r" +", " ", run("col", "-bx", input=shown.stdout).stdout)
                self.assertRegex(text, rf"NAME\n {re.escape(program)} - ")
                for section in ("SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"):
                    self.assertIn(f"\n{section}\n", text)
                documented += text
        self.assertIn("--script FILE", documented)
        for variable in sorted(readme_environment_variables() - set(UNDOCUMENTED_IN_MANUAL)):
            with self.subTest(variable=variable):
                self.assertIn(variable, documented)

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
