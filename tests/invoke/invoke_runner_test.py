#!/usr/bin/env python3
"""Black-box checks of the headless runner: output lines, exit status, environment handling."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from contract import command, commands, not_a_command  # noqa: E402

RUNNER = sys.argv.pop(1) if len(sys.argv) > 1 else "build/quorvex-loomi-invoke"


def invoke(*args, env_extra=None, env_remove=(), stdin=None):
    env = {k: v for k, v in os.environ.items() if k not in env_remove}
    env.update(env_extra or {})
    done = subprocess.run([RUNNER, *args], input=stdin, capture_output=True, text=True, env=env, timeout=30)
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    return done.returncode, lines, done.stderr


# Commands that act on the machine even when given no arguments: never called bare here.
NOT_CALLED_BARE = {
    "local_llm_install_ollama": "installs software",
    "local_mlx_install": "installs software",
}


class InvokeRunner(unittest.TestCase):
    def test_app_version_prints_one_ok_line(self):
        code, lines, _ = invoke(command("app_version"))
        self.assertEqual(code, 0)
        self.assertEqual(lines, [{"ok": "0.4.4"}])

    def test_exact_output_text(self):
        done = subprocess.run([RUNNER, command("app_version"), "{}"], capture_output=True, text=True, timeout=30)
        self.assertEqual(done.stdout, '{"ok":"0.4.4"}\n')

    def test_unknown_command_is_declined_naming_it(self):
        code, lines, _ = invoke(not_a_command("Query"))
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 1)
        self.assertIn("Query", lines[0]["error"])
        self.assertIn("not found", lines[0]["error"])

    def test_the_runner_knows_exactly_the_commands_of_the_contract_that_are_not_planned(self):
        # With no arguments, a command that needs one is refused before it runs, so nothing here
        # reaches a keyring or the network; a relay address of a closed loopback port makes sure.
        # The history commands that need none run against a data folder of the test's own.
        data_home = tempfile.TemporaryDirectory()
        self.addCleanup(data_home.cleanup)
        for entry in commands():
            name = entry["name"]
            with self.subTest(command=name):
                if name in NOT_CALLED_BARE:
                    self.skipTest(NOT_CALLED_BARE[name])
                code, lines, _ = invoke(name, "{}", env_extra={"QUORVEX_RELAY_URL": "http://127.0.0.1:9/production",
                                                              "XDG_DATA_HOME": data_home.name})
                not_found = {"error": f"command {name} not found"}
                if entry.get("planned", False):
                    self.assertEqual((code, lines), (1, [not_found]), "the contract calls it planned")
                else:
                    self.assertNotEqual(lines[-1], not_found, "the runner does not register it")
                    self.assertEqual(code, 0 if "ok" in lines[-1] else 1, lines)

    def test_sandbox_variant_follows_the_environment(self):
        code, lines, _ = invoke(command("sandbox_info"), env_remove=("APP_SANDBOX_CONTAINER_ID",))
        self.assertEqual(code, 0)
        self.assertEqual(lines[0]["ok"]["variant"], "Dmg")
        self.assertEqual(lines[0]["ok"]["disabled_tools_prompt"], "")
        code, lines, _ = invoke(command("sandbox_info"), env_extra={"APP_SANDBOX_CONTAINER_ID": ""})
        self.assertEqual(lines[0]["ok"]["variant"], "Mas")
        self.assertTrue(lines[0]["ok"]["disabled_tools_prompt"].startswith(
            "\n\n# Mac App Store Sandbox Restrictions\n"))
        self.assertFalse(lines[0]["ok"]["bash_available"])

    def test_logs_stay_off_standard_output(self):
        _, lines, _ = invoke(command("iap_status"), env_extra={"QUORVEX_LOG": "trace"})
        self.assertEqual(len(lines), 1)
        self.assertEqual(lines[0]["ok"]["platform"], "macos")

    def test_bad_json_arguments_are_a_usage_error(self):
        for given, stdin in (("{", None), ("-", "{"), ("-", ""), ("[" * 65 + "]" * 65, None), ("-", "[" * 100000)):
            with self.subTest(arguments=given, stdin=(stdin or "")[:10]):
                done = subprocess.run([RUNNER, command("app_version"), given], input=stdin, capture_output=True,
                                      text=True, timeout=30)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertIn("JSON-ARGS is not valid JSON", done.stderr)
        done = subprocess.run([RUNNER, command("app_version"), "[" * 100000], capture_output=True, text=True,
                              timeout=30)
        self.assertIn("nested deeper than 64 levels", done.stderr)

    def test_a_dash_reads_the_arguments_from_standard_input(self):
        # Secrets go this way: a command line can be read by every local user through /proc.
        relay = {"QUORVEX_RELAY_URL": "http://127.0.0.1:9/production"}
        key = "qvx_live_never_on_the_command_line"
        cases = [
            (command("app_version"), "{}", {}, (0, [{"ok": "0.4.4"}])),
            (command("quorvex_query"), json.dumps({"params": {"prompt": " ", "api_key": key}}), relay,
             (1, [{"error": "Prompt cannot be empty"}])),
            (command("quorvex_validate_key"), json.dumps({"apiKey": "", "apiUrl": None}), relay,
             (1, [{"error": "Quorvex API key is required"}])),
            (command("quorvex_validate_key"), json.dumps({"apiKey": key, "apiUrl": "http://relay.example/production"}),
             relay, (1, [{"error": "Refusing to send the API key over plain HTTP to relay.example; use https"}])),
        ]
        for name, stdin, env, expected in cases:
            with self.subTest(command=name, stdin=stdin):
                code, lines, errors = invoke(name, "-", stdin=stdin, env_extra=env)
                self.assertEqual((code, lines), expected)
                self.assertNotIn(key, errors)


if __name__ == "__main__":
    unittest.main(verbosity=2)
