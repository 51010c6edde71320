#!/usr/bin/env python3
"""The whole application in its real web view: pages from our scheme, the bridge, persistence and
the navigation rules. Usage: shell_e2e_test.py BUILD_DIR (run inside dbus-run-session)."""
import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Application, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
BINARY = os.path.join(BUILD_DIR, "quorvex-loomi")

class ShellInTheRealWebView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().__enter__()
        cls.profile = tempfile.mkdtemp(prefix="loomi-profile-")

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.__exit__(None, None, None)

    def start(self):
        return Application(BINARY, self.xvfb.display, self.profile)

    def wait_for_version(self, window):
        """Gets past the first-run screens to the main view, where the header shows the version."""
        window.open_main_view()
        return wait_until(lambda: (version := window.version()) and "0.4.4" in version and version, 20,
                          "the version on the page")

    def test_page_bridge_and_screenshot(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.assertTrue(session.url().startswith("loomi://localhost/index.html"), session.url())
            self.assertIn("0.4.4", self.wait_for_version(window))
            self.assertEqual(session.run("return document.title"), "Nimbo Zorbi Coding")

            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})
            unknown = window.invoke_unknown("Query")
            self.assertIn("Query", unknown["rejected"])
            self.assertIn("not found", unknown["rejected"])
            self.assertIsInstance(unknown["rejected"], str)
            # A call the core rejects before running the command: the text names key and command.
            mistyped = window.invoke("companion_status", {"userId": 5})
            self.assertIn("userId", mistyped["rejected"])
            self.assertIn("companion_status", mistyped["rejected"])
            # The other pages of ours have the bridge too; anything outside our files is a 404.
            status = session.run_async("""
              const done = arguments[0];
              Promise.all(['/companion.html', '/favicon.png', '/../etc/passwd', '/etc/passwd'].map(
                (path) => fetch(path).then((answer) => answer.status, () => 'failed'))).then(done);""")
            self.assertEqual(status, [200, 200, 404, 404])

            shot = os.path.join(BUILD_DIR, "screenshots", "main-window.png")
            os.makedirs(os.path.dirname(shot), exist_ok=True)
            session.screenshot(shot)
            with open(shot, "rb") as image:
                self.assertEqual(image.read(8), b"\x89PNG\r\n\x1a\n")

    def test_local_storage_survives_a_restart(self):
        with self.start() as app:
            window = MainWindow(app.session)
            self.wait_for_version(window)
            window.store({"quorvex_e2e_marker": "kept"})
            # Stopping right after the change (the system shutting down, Ctrl+C) closes the
            # windows the normal way and must not lose it.
            os.kill(app.pid(), signal.SIGTERM)
            app.wait_for_exit()
        with self.start() as app:
            window = MainWindow(app.session)
            self.wait_for_version(window)
            self.assertEqual(window.stored("quorvex_e2e_marker"), "kept")

    def test_outside_navigation_is_refused_and_handed_to_the_system(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.wait_for_version(window)
            session.run("window.location.href = 'https://example.com/docs';")
            wait_until(lambda: "open https://example.com/docs" in app.opened_links(), 10, "the opener")
            session.run("window.location.href = 'file:///etc/passwd';")
            # A link the page marks for a new window goes to the system as well.
            session.run("""
              const link = document.createElement('a');
              link.href = 'mailto:someone@example.com'; link.target = '_blank'; link.textContent = 'mail';
              document.body.appendChild(link); link.click();""")
            wait_until(lambda: "open mailto:someone@example.com" in app.opened_links(), 10, "the opener")
            self.assertTrue(session.url().startswith("loomi://localhost/index.html"), session.url())
            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})
            self.assertNotIn("file:", "\n".join(app.opened_links()))

    def test_companion_window_commands(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.wait_for_version(window)
            # Two listeners; the second one stops listening after the first event.
            session.run_async("""
              const done = arguments[0];
              window.__kept = []; window.__dropped = [];
              const bridge = window.__LOOMI_INTERNALS__;
              bridge.listen('companion:update', (p) => window.__kept.push(p));
              bridge.listen('companion:update', (p) => {
                window.__dropped.push(p);
                window.__stopDropped();
              }).then((unlisten) => { window.__stopDropped = unlisten; done(null); });""")
            self.assertEqual(window.invoke("toggle_companion_always_on_top"),
                             {"rejected": "Companion window not open"})
            self.assertEqual(window.invoke("close_companion_window"), {"ok": None})

            self.assertEqual(window.invoke("open_companion_window"), {"ok": None})
            self.assertEqual(window.invoke("open_companion_window"), {"ok": None})
            self.assertEqual(app.log().count("window companion opened"), 1, "the second call only focuses")
            # The core tells every window which companion to draw: the user's own.
            kept = wait_until(lambda: session.run("return window.__kept.length >= 2 && window.__kept"),
                              10, "two companion updates")
            self.assertEqual(session.run("return window.__dropped.length"), 1, "no event after unlisten")
            status = window.invoke("companion_status")["ok"]
            self.assertEqual(kept[0], {"species": status["species"], "eye": status["eye"],
                                       "shiny": status["shiny"], "name": status["name"]})

            self.assertEqual(window.invoke("toggle_companion_always_on_top"), {"ok": False})
            self.assertEqual(window.invoke("toggle_companion_always_on_top"), {"ok": True})
            self.assertEqual(window.invoke("close_companion_window"), {"ok": None})
            wait_until(lambda: window.invoke("toggle_companion_always_on_top")
                       == {"rejected": "Companion window not open"}, 10, "the companion window to close")
            # The main window lives on.
            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})


if __name__ == "__main__":
    unittest.main(verbosity=2)
