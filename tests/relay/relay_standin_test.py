#!/usr/bin/env python3
"""Black-box checks of the relay stand-in, alone and with the headless runner pointed at it
through QUORVEX_RELAY_URL, and of scripts/run starting and stopping it around the application.

usage: relay_standin_test.py STANDIN INVOKE RUN_SCRIPT
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from contract import command  # noqa: E402

STANDIN, INVOKE, RUN_SCRIPT = (sys.argv[1:4] if len(sys.argv) > 3 else
                               ("build/quorvex-relay-standin", "build/quorvex-loomi-invoke", "scripts/run"))
del sys.argv[1:4]

GOOD_KEY = "qvx_live_test1234"


class StandIn:
    """One stand-in process on a port of the kernel's choosing."""

    def __init__(self, *flags):
        self.process = subprocess.Popen([STANDIN, "--port", "0", "--no-ollama", *flags],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/production", first)
        if not match:
            self.process.kill()
            raise RuntimeError("stand-in did not start: " + first + self.process.stderr.read())
        self.base_url = match.group(0)

    def post(self, path, body=b"{}", key=GOOD_KEY, method="POST"):
        request = urllib.request.Request(self.base_url + path, data=body if method == "POST" else None,
                                         method=method)
        request.add_header("Content-Type", "application/json")
        if key is not None:
            request.add_header("X-Api-Key", key)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.read().decode(), dict(response.headers)
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode(), dict(error.headers)

    def stop(self):
        """Stops the process and answers its log lines (after the start line)."""
        self.process.terminate()
        out, _ = self.process.communicate(timeout=10)
        return out.splitlines()


def invoke(base_url, name, arguments):
    env = dict(os.environ, QUORVEX_RELAY_URL=base_url)
    done = subprocess.run([INVOKE, command(name), json.dumps(arguments)], capture_output=True, text=True,
                          env=env, timeout=60)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines()]


def query(base_url, prompt, key=GOOD_KEY, **extra):
    return invoke(base_url, "quorvex_query", {"params": {"prompt": prompt, "api_key": key, **extra}})


class ChatThroughTheRunner(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.standin = StandIn()

    @classmethod
    def tearDownClass(cls):
        cls.standin.stop()

    def test_query_prints_the_chunks_then_the_answer(self):
        code, lines = query(self.standin.base_url, "Explain why Rust needs lifetimes",
                            conversation=[{"role": "user", "content": "hi"}, {"role": "assistant", "content": "hello"}])
        self.assertEqual(code, 0, lines)
        *events, last = lines
        answer = last["ok"]
        self.assertEqual(list(answer), ["query_id", "response", "model", "provider", "input_tokens",
                                        "output_tokens", "api_cost", "remaining_credits", "duration_ms"])
        chunks = [e["payload"] for e in events]
        self.assertTrue(all(e["event"] == "stream-chunk" for e in events))
        self.assertTrue(all(c["query_id"] == answer["query_id"] for c in chunks))
        kinds = [c["event_type"] for c in chunks]
        self.assertEqual(kinds[0], "message_start")
        self.assertEqual(chunks[0], {"event_type": "message_start", "query_id": answer["query_id"],
                                     "model": "quorvex-api"})
        self.assertEqual(kinds[-2:], ["message_stop", "stream_complete"])
        deltas = [c["text"] for c in chunks if c["event_type"] == "text_delta"]
        self.assertEqual(len(deltas), len(chunks) - 3)
        self.assertTrue(all(len(d) == 60 for d in deltas[:-1]))
        self.assertTrue(0 < len(deltas[-1]) <= 60)
        self.assertEqual("".join(deltas), answer["response"])
        self.assertEqual(chunks[-2]["input_tokens"], answer["input_tokens"])
        self.assertEqual(chunks[-2]["output_tokens"], answer["output_tokens"])
        self.assertEqual(chunks[-1]["text"], answer["response"])
        self.assertEqual(chunks[-1]["model"], answer["model"])
        # The demonstration reply: a reasoning block, a heading, a list and a code block.
        self.assertTrue(answer["response"].startswith("<thinking>\n"))
        self.assertIn("## Explain why Rust needs lifetimes", answer["response"])
        self.assertIn("- The conversation holds 2 earlier messages.", answer["response"])
        self.assertIn("```python\n", answer["response"])
        self.assertEqual(answer["provider"], "demo")
        self.assertGreater(answer["input_tokens"], 0)
        self.assertEqual(answer["api_cost"], 0.25)
        self.assertIsInstance(answer["duration_ms"], int)

    def test_credits_count_down_per_call(self):
        credits = []
        for prompt in ("one", "two"):
            code, lines = query(self.standin.base_url, prompt)
            self.assertEqual(code, 0, lines)
            self.assertFalse(lines[-1]["ok"]["response"].startswith("<thinking>"))
            credits.append(lines[-1]["ok"]["remaining_credits"])
        self.assertEqual(credits[1], credits[0] - 0.25)
        self.assertLess(credits[0], 100)

    def test_validate_key(self):
        self.assertEqual(invoke(self.standin.base_url, "quorvex_validate_key", {"apiKey": GOOD_KEY}),
                         (0, [{"ok": "valid"}]))
        self.assertEqual(invoke(self.standin.base_url, "quorvex_validate_key", {"apiKey": "quorvex_abcdefgh"}),
                         (0, [{"ok": "valid"}]))
        self.assertEqual(invoke(self.standin.base_url, "quorvex_validate_key", {"apiKey": "sk-wrong"}),
                         (1, [{"error": 'Key validation failed: {"error":"Invalid API key"}'}]))

    def test_a_bad_key_is_refused_by_chat_too(self):
        code, lines = query(self.standin.base_url, "hello", key="qvx_live_x")
        self.assertEqual(code, 1)
        self.assertEqual([l["payload"]["event_type"] for l in lines[:-1]], ["message_start"])
        self.assertEqual(lines[-1], {"error": 'API returned 401: {"error":"Invalid API key"}'})

    def test_bad_input_gives_no_chunk(self):
        self.assertEqual(query(self.standin.base_url, "  \n "), (1, [{"error": "Prompt cannot be empty"}]))
        self.assertEqual(query(self.standin.base_url, "hi", key=""), (1, [{"error": "Quorvex API key is required"}]))

    def test_relay_info_shows_the_configured_primary(self):
        code, lines = invoke(self.standin.base_url + "/", "quorvex_relay_info", {})
        self.assertEqual(code, 0)
        self.assertEqual(lines[0]["ok"]["primary_base_url"], self.standin.base_url)
        self.assertTrue(lines[0]["ok"]["fallback_base_url"].startswith("https://"))


class StandInAlone(unittest.TestCase):
    def test_routes_statuses_and_the_log(self):
        standin = StandIn()
        try:
            self.assertEqual(standin.post("/v2/validate-key", key=None)[:2],
                             (401, '{"error":"Missing X-Api-Key header"}'))
            status, body, headers = standin.post("/v2/validate-key", key=GOOD_KEY)
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body)["valid"], True)
            self.assertEqual(headers["Content-Type"], "application/json")
            self.assertEqual(standin.post("/v2/nothing")[0], 404)
            self.assertEqual(standin.post("/v2/chat", method="GET")[0], 405)
            self.assertEqual(standin.post("/v2/chat", body=b"{not json")[0], 400)
            self.assertEqual(standin.post("/v2/chat", body=b'{"messages":[]}')[0], 400)
            status, _, headers = standin.post("/v2/setup-concierge", method="OPTIONS", key=None)
            self.assertEqual(status, 204)
            self.assertIn("X-Api-Key", headers["Access-Control-Allow-Headers"])

            for fields, expect_install in (({"platform": "Macintosh", "arch": "arm64", "ollama_installed": False,
                                             "docker_installed": False, "ports_reachable": {"ollama": False},
                                             "last_error": "Ollama not running",
                                             "local_llm_base_url": "http://127.0.0.1:11434"}, True),
                                           ({"platform": "X11; Linux", "arch": "x64", "ollama_installed": True,
                                             "docker_installed": False, "ports_reachable": {"ollama": True},
                                             "local_llm_base_url": "http://127.0.0.1:11434"}, False)):
                status, body, _ = standin.post("/v2/setup-concierge", json.dumps(fields).encode())
                self.assertEqual(status, 200)
                steps = json.loads(body)["steps"]
                self.assertGreater(len(steps), 0)
                for step in steps:
                    self.assertEqual(set(step), {"title", "explanation", "action"})
                    if step["action"]["type"] == "shell":
                        self.assertIsInstance(step["action"]["command"], str)
                titles = [s["title"] for s in steps]
                self.assertEqual("Install Ollama" in titles, expect_install)
                self.assertEqual("Look at the last error" in titles, "last_error" in fields)
                if expect_install:
                    self.assertIn("brew install ollama", [s["action"].get("command") for s in steps])
        finally:
            log = standin.stop()
        self.assertEqual(len(log), 9)  # one line per request; the start line was read earlier
        self.assertTrue(all(GOOD_KEY not in line for line in log), log)
        self.assertIn("POST /production/v2/validate-key -> 401", log[0])

    def test_misbehaviour_flags(self):
        cases = [
            (["--status", "401"], ("API returned 401: " + '{"error":"Stand-in told to answer with status 401"}'),
             ["message_start"]),
            (["--empty-response", "Out of credits"], "Out of credits", ["message_start", "error"]),
            (["--invalid-json"], None, ["message_start"]),
        ]
        for flags, expected, kinds in cases:
            with self.subTest(flags=flags):
                standin = StandIn(*flags)
                try:
                    code, lines = query(standin.base_url, "hello")
                finally:
                    standin.stop()
                self.assertEqual(code, 1)
                self.assertEqual([l["payload"]["event_type"] for l in lines[:-1]], kinds)
                if expected is not None:
                    self.assertEqual(lines[-1]["error"], expected)
                else:
                    self.assertTrue(lines[-1]["error"].startswith("Failed to parse response: "))
                    self.assertIn(" \u2014 body: <html>", lines[-1]["error"])
                if "error" in kinds:
                    self.assertEqual(lines[-2]["payload"]["error"], expected)

    def test_fixed_status_and_delay_apply_to_every_path(self):
        # A 503 would send the application on to the built-in fallback, so it is checked here directly.
        standin = StandIn("--status", "503", "--delay-ms", "200")
        try:
            started = time.monotonic()
            status, body, _ = standin.post("/v2/validate-key")
            waited = time.monotonic() - started
            self.assertEqual(status, 503)
            self.assertEqual(json.loads(body), {"error": "Stand-in told to answer with status 503"})
            self.assertGreaterEqual(waited, 0.2)
            self.assertEqual(standin.post("/v2/chat")[0], 503)
        finally:
            standin.stop()

    def test_help_and_bad_flags(self):
        done = subprocess.run([STANDIN, "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        for flag in ("--port", "--model", "--no-ollama", "--status", "--delay-ms", "--empty-response",
                     "--invalid-json"):
            self.assertIn(flag, done.stdout)
        for bad in (["--port", "70000"], ["--status", "99"], ["--frobnicate"], ["--delay-ms"]):
            done = subprocess.run([STANDIN, *bad], capture_output=True, text=True, timeout=10)
            self.assertEqual(done.returncode, 2, bad)
            self.assertIn("usage:", done.stderr)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RunScript(unittest.TestCase):
    """scripts/run in a copy of the layout whose "application" is a small script."""

    def make_layout(self, app_body):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "scripts"))
        os.makedirs(os.path.join(root, "build"))
        shutil.copy(RUN_SCRIPT, os.path.join(root, "scripts", "run"))
        os.symlink(os.path.abspath(STANDIN), os.path.join(root, "build", "quorvex-relay-standin"))
        app = os.path.join(root, "build", "quorvex-loomi")
        with open(app, "w") as f:
            f.write("#!/usr/bin/env bash\n" + app_body)
        os.chmod(app, 0o755)
        return root

    def test_the_application_talks_to_the_stand_in_which_stops_afterwards(self):
        port = free_port()
        root = self.make_layout(
            f'echo "url=$QUORVEX_RELAY_URL"\n"{os.path.abspath(INVOKE)}" {command("quorvex_validate_key")} '
            f'\'{{"apiKey": "{GOOD_KEY}"}}\'\nexit 7\n')
        env = dict(os.environ, QUORVEX_RELAY_STANDIN_PORT=str(port))
        env.pop("QUORVEX_RELAY_URL", None)
        done = subprocess.run([os.path.join(root, "scripts", "run")], capture_output=True, text=True, env=env,
                              timeout=60)
        self.assertEqual(done.returncode, 7, done.stderr)
        self.assertIn(f"url=http://127.0.0.1:{port}/production\n", done.stdout)
        self.assertIn('{"ok":"valid"}', done.stdout)
        with socket.socket() as s:
            self.assertNotEqual(s.connect_ex(("127.0.0.1", port)), 0, "the stand-in still listens")

    def test_a_relay_url_set_by_the_user_is_kept_and_no_stand_in_starts(self):
        port = free_port()
        root = self.make_layout('echo "url=$QUORVEX_RELAY_URL"\n')
        env = dict(os.environ, QUORVEX_RELAY_URL="http://127.0.0.1:1/mine", QUORVEX_RELAY_STANDIN_PORT=str(port))
        done = subprocess.run([os.path.join(root, "scripts", "run")], capture_output=True, text=True, env=env,
                              timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, "url=http://127.0.0.1:1/mine\n")
        self.assertNotIn("listening", done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
