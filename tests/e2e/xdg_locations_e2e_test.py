#!/usr/bin/env python3
"""Where the application writes: after one start in which a setting is saved, every file it left
is under XDG_DATA_HOME, XDG_CACHE_HOME or XDG_CONFIG_HOME, its site data under
XDG_DATA_HOME/com.quorvex.loomi, and nothing is in HOME outside them or in the working directory.
Usage: xdg_locations_e2e_test.py BUILD_DIR (run inside dbus-run-session)."""
import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Application, Xvfb, places_holding  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
IDENTIFIER = "com.quorvex.loomi"


def files_below(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


class WhereTheApplicationWrites(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="loomi-xdg-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.home = os.path.join(self.scratch, "home")
        self.working = os.path.join(self.scratch, "working")
        # The three places sit apart from each other and from HOME's default folders, so a file
        # written by a default (HOME/.local/share, HOME/.cache) would show outside them.
        self.places = {name: os.path.join(self.home, f"xdg-{name}") for name in ("data", "cache", "config")}
        for folder in (self.home, self.working):
            os.makedirs(folder)
        # WebKitWebDriver starts the application in the test's own working directory.
        previous = os.getcwd()
        os.chdir(self.working)
        self.addCleanup(os.chdir, previous)

    def test_one_start_with_a_saved_setting_writes_only_the_xdg_places(self):
        environment = {"XDG_DATA_HOME": self.places["data"], "XDG_CACHE_HOME": self.places["cache"],
                       "XDG_CONFIG_HOME": self.places["config"]}
        with Xvfb() as xvfb, Application(os.path.join(BUILD_DIR, "quorvex-loomi"), xvfb.display, self.home,
                                         extra_env=environment) as app:
            window = MainWindow(app.session)
            window.wait_for_screen("privacy", 20, "the consent screen")
            self.assertTrue(window.accept_privacy())
            window.wait_for_screen("language", 10)
            self.assertEqual(window.stored("quorvex_privacy_accepted"), "true")
            os.kill(app.pid(), signal.SIGTERM)
            app.wait_for_exit()

        self.assertEqual(files_below(self.working), [], "files in the working directory")
        outside = [path for path in files_below(self.home)
                   if not any(os.path.join(self.home, path).startswith(place + os.sep)
                              for place in self.places.values())]
        self.assertEqual(outside, [], "files in HOME outside the three XDG places")

        site_data = os.path.join(self.places["data"], IDENTIFIER)
        holding = places_holding("quorvex_privacy_accepted", {}, [self.home])
        self.assertTrue(holding, "the saved setting is nowhere on disk")
        for path in holding:
            with self.subTest(path=path):
                self.assertTrue(path.startswith(site_data + os.sep), path)
        self.assertTrue(os.path.isdir(os.path.join(self.places["cache"], IDENTIFIER)),
                        "the web context's cache folder")


if __name__ == "__main__":
    unittest.main(verbosity=2)
