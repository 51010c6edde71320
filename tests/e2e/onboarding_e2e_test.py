#!/usr/bin/env python3
"""First run in the real application: consent, language, welcome with a key, Connect against the
relay stand-in, and the key read back from a real keyring after a restart.

Usage: onboarding_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Application, RelayStandin, Xvfb, wait_until  # noqa: E402
from page_actions import CLICK_BUTTON, INVOKE, type_and_enter  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
KEY = "qvx_live_onboarding42"

def screen(session):
    return session.poll("const s = document.querySelector('[data-screen]'); return s && s.dataset.screen")


def badge(session):
    return session.poll("const b = document.querySelector('[data-testid=connection-badge]');"
                       "return b && b.textContent")


class OnboardingInTheRealApplication(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().__enter__()
        cls.profile = tempfile.mkdtemp(prefix="loomi-onboarding-")
        cls.standin = RelayStandin(BUILD_DIR).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.standin.__exit__(None, None, None)
        cls.xvfb.__exit__(None, None, None)
        shutil.rmtree(cls.profile, ignore_errors=True)

    def start(self):
        return Application(os.path.join(BUILD_DIR, "quorvex-loomi"), self.xvfb.display, self.profile,
                           extra_env={"QUORVEX_RELAY_URL": self.standin.url})

    def test_first_run_then_restart(self):
        with self.start() as app:
            session = app.session
            wait_until(lambda: screen(session) == "privacy", 20, "the consent screen")
            self.assertTrue(session.run(CLICK_BUTTON, "[data-screen=privacy]", "I Understand"))
            wait_until(lambda: screen(session) == "language", 10, "the language screen")
            self.assertTrue(session.run(CLICK_BUTTON, "[data-screen=language]", "English"))
            wait_until(lambda: session.run(CLICK_BUTTON, "[data-screen=language]", "Continue"), 10,
                       "the Continue button")
            wait_until(lambda: screen(session) == "welcome", 10, "the welcome screen")
            type_and_enter(session, "[data-screen=welcome] input", f"  {KEY}  ")
            wait_until(lambda: session.poll("return !document.querySelector('[data-screen=welcome] input')"),
                       10, "the key field to go once the key is saved")
            self.assertTrue(session.run(CLICK_BUTTON, "[data-screen=welcome]", "Start Chatting"))
            wait_until(lambda: screen(session) == "main", 10, "the main view")
            self.assertEqual(badge(session), "Quorvex API", "a key saved on the welcome screen is not checked")

            # Connect checks the key with the relay stand-in.
            if not session.run(CLICK_BUTTON, "body", "Connect"):
                self.assertTrue(session.run(CLICK_BUTTON, "body", "Settings"))
                wait_until(lambda: session.run(CLICK_BUTTON, "body", "Connect"), 10, "the Connect button")
            wait_until(lambda: session.run(
                "return document.body.textContent.includes('Connected to Quorvex API')"), 15, "the check")
            self.assertEqual(badge(session), "Quorvex API")
            self.assertEqual(session.run_async(INVOKE, "secret_read", {"name": "quorvex_api_key"}), {"ok": KEY},
                             "the key is kept trimmed in the keyring")
            self.assertIsNone(session.run("return localStorage.getItem('quorvex_api_key')"))
            os.makedirs(os.path.join(BUILD_DIR, "screenshots"), exist_ok=True)
            session.screenshot(os.path.join(BUILD_DIR, "screenshots", "onboarding-connected.png"))
            os.kill(app.pid(), signal.SIGTERM)
            app.wait_for_exit()

        with self.start() as app:
            session = app.session
            wait_until(lambda: screen(session) == "welcome", 20, "the welcome screen after a restart")
            self.assertTrue(session.run(CLICK_BUTTON, "[data-screen=welcome]", "Start Chatting"))
            wait_until(lambda: screen(session) == "main", 10, "the main view")
            wait_until(lambda: badge(session) == "Quorvex API", 10, "the key read back from the keyring")


if __name__ == "__main__":
    unittest.main(verbosity=2)
