#!/usr/bin/env python3
"""First run in the real application: consent, language, welcome with a key, Connect against the
relay stand-in, and the key read back from a real keyring after a restart.

Usage: onboarding_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from contract import secret  # noqa: E402
from harness import CANARY_KEY as KEY, WindowTestCase, places_holding, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

# The section of the settings panel on screen (its side list has a "Connection" tab too).
SHOWN_SECTION = "[role=tabpanel]:not([hidden])"

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")


class OnboardingInTheRealApplication(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-onboarding-"
    relay_flags = ()

    def test_first_run_then_restart(self):
        with self.start() as app:
            window = MainWindow(app.session)
            window.wait_for_screen("privacy", 20, "the consent screen")
            self.assertTrue(window.accept_privacy())
            window.wait_for_screen("language", 10)
            self.assertTrue(window.choose_language("English"))
            window.continue_past_language()
            window.wait_for_screen("welcome", 10)
            window.enter_key(f"  {KEY}  ")
            wait_until(window.key_field_gone, 10, "the key field to go once the key is saved")
            self.assertTrue(window.start_chatting())
            window.wait_for_screen("main", 10, "the main view")
            self.assertEqual(window.badge(), "Quorvex API", "a key saved on the welcome screen is not checked")

            # Connect checks the key with the relay stand-in.
            if not window.press("Connect"):
                self.assertTrue(window.press("Settings"))
                window.press("Connect", within=SHOWN_SECTION, timeout=10)
            wait_until(lambda: window.shows("Connected to Quorvex API"), 15, "the check")
            self.assertEqual(window.badge(), "Quorvex API")
            self.assertEqual(window.invoke("secret_read", {"name": secret("quorvex_api_key")}), {"ok": KEY},
                             "the key is kept trimmed in the keyring")
            self.assertIsNone(window.stored("quorvex_api_key"))
            os.makedirs(os.path.join(BUILD_DIR, "screenshots"), exist_ok=True)
            app.session.screenshot(os.path.join(BUILD_DIR, "screenshots", "onboarding-connected.png"))
            os.kill(app.pid(), signal.SIGTERM)
            app.wait_for_exit()

        with self.start() as app:
            window = MainWindow(app.session)
            window.wait_for_screen("welcome", 20, "the welcome screen after a restart")
            self.assertTrue(window.start_chatting())
            window.wait_for_screen("main", 10, "the main view")
            wait_until(lambda: window.badge() == "Quorvex API", 10, "the key read back from the keyring")

        # The key went to the keyring and the relay only: no log, no storage, no file holds it.
        self.assertEqual(places_holding(KEY, {"application log": app.log(), "stand-in log": self.standin.log()},
                                        [self.profile]), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
