#!/usr/bin/env python3
"""The secret commands through the headless runner against a real keyring: each call is its own
process, so what one saves another reads back, as the application does after a restart. Run
inside `with_keyring.sh unlocked`."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from contract import command, secret  # noqa: E402

RUNNER = sys.argv.pop(1) if len(sys.argv) > 1 else "build/quorvex-loomi-invoke"


def invoke(name, arguments):
    # The arguments hold secrets: through standard input, not the command line.
    done = subprocess.run([RUNNER, command(name), "-"], input=json.dumps(arguments), capture_output=True,
                          text=True, timeout=30)
    return done.returncode, json.loads(done.stdout.splitlines()[-1]), done.stdout + done.stderr


API_KEY = secret("quorvex_api_key")


class SecretCommandsInAKeyring(unittest.TestCase):
    def test_a_saved_key_is_read_back_by_the_next_process_until_deleted(self):
        key = "qvx-key-4b1d"
        self.assertEqual(invoke("secret_read", {"name": API_KEY})[:2], (0, {"ok": None}))
        code, line, output = invoke("secret_save", {"name": API_KEY, "value": key})
        self.assertEqual((code, line), (0, {"ok": None}))
        self.assertNotIn(key, output)
        self.assertEqual(invoke("secret_read", {"name": API_KEY})[:2], (0, {"ok": key}))
        self.assertEqual(invoke("secret_read", {"name": secret("jira_api_token")})[:2], (0, {"ok": None}))
        self.assertEqual(invoke("secret_delete", {"name": API_KEY})[:2], (0, {"ok": None}))
        self.assertEqual(invoke("secret_read", {"name": API_KEY})[:2], (0, {"ok": None}))

    def test_other_names_are_refused(self):
        code, line, _ = invoke("secret_save", {"name": "openai_api_key", "value": "v"})
        self.assertEqual(code, 1)
        self.assertIn('"quorvex_api_key", "jira_api_token" and "anthropic_api_key"', line["error"])


if __name__ == "__main__":
    unittest.main()
