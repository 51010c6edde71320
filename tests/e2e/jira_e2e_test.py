#!/usr/bin/env python3
"""The Jira integration in the real application: the panel's Save & Verify against a Jira site on
loopback (through the core's jira_http command), then a ticket prompt in the chat creates an issue
and shows the success message with its link, and the token is kept in the keyring only.

Usage: jira_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import base64
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_jira import ACCOUNT_ID, FakeJira  # noqa: E402
from harness import CANARY_KEY, WindowTestCase, places_holding, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
PANEL = "section[aria-labelledby=jira-heading]"
TOKEN = "ATATT3xFfGF0e2e:canary-token"
EMAIL = "e2e@example.com"


class JiraInTheRealApplication(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-jira-"
    relay_flags = ()

    @classmethod
    def add_resources(cls):
        cls.jira = cls.resources.enter_context(FakeJira())

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "jira", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)

    def test_connect_then_create_a_ticket_from_a_prompt(self):
        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)

            # The Jira section of the settings: site, e-mail and token, then Save & Verify.
            window.press("Settings", within="header", timeout=10)
            window.press("Jira", within="[role=tablist]", timeout=10)
            wait_until(lambda: window.shows("Jira Integration"), 10, "the Jira panel")
            window.type_text(f"{PANEL} input[type=url]", self.jira.url + "/")
            window.type_text(f"{PANEL} input[type=email]", EMAIL)
            window.type_text(f"{PANEL} input[type=password]", TOKEN)
            window.press("Save & Verify", within=PANEL, timeout=10)
            wait_until(lambda: window.shows("2 projects synced."), 20, "the verified connection")
            self.assertTrue(window.shows("Projects: WEB, KAN"))
            self.shot(window, "1-connected")

            verify = self.jira.requests[0]
            self.assertEqual(verify["path"], "/rest/api/3/myself")
            expected = "Basic " + base64.b64encode(f"{EMAIL}:{TOKEN}".encode()).decode()
            self.assertEqual(verify["headers"].get("Authorization"), expected)
            stored = json.loads(window.stored("quorvex_jira_config"))
            self.assertEqual((stored["baseUrl"], stored["accountId"]), (self.jira.url, ACCOUNT_ID))
            self.assertNotIn("apiToken", stored)

            # A ticket prompt becomes an issue; the model is not asked.
            window.press("Settings", within="header")
            window.send("Create a high priority bug for the login page in project WEB")
            wait_until(lambda: window.shows("Jira ticket created:"), 20, "the ticket message")
            self.shot(window, "2-ticket")
            created = [r for r in self.jira.requests if r["method"] == "POST"]
            self.assertEqual(len(created), 1)
            fields = json.loads(created[0]["body"])["fields"]
            self.assertEqual((fields["project"], fields["issuetype"], fields["priority"], fields["assignee"]),
                             ({"key": "WEB"}, {"name": "Bug"}, {"name": "High"}, {"accountId": ACCOUNT_ID}))
            link = window.session.run(
                "const a = document.querySelector('article[data-role=system] a');"
                " return a && [a.textContent, a.getAttribute('href')];")
            self.assertEqual(link, ["WEB-42", f"{self.jira.url}/browse/WEB-42"])
            self.assertEqual(window.roles(), ["user", "system"])
            self.assertNotIn("/v2/chat", self.standin.log())

        # The token went to the keyring and the site only: no log, no storage, no file holds it,
        # neither as typed nor inside the authorisation value.
        for secret in (TOKEN, expected.removeprefix("Basic ")):
            self.assertEqual(places_holding(secret, {"application log": app.log()}, [self.profile]), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
