#!/usr/bin/env python3
"""Black-box checks of the relay stand-in, alone and with the headless runner pointed at it
through QUORVEX_RELAY_URL, and of scripts/run starting and stopping it around the application.

usage: relay_standin_test.py STANDIN INVOKE RUN_SCRIPT
"""
import ast
import http.client
import http.server
import json
import os
import queue
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from contract import RELAY_KEY_PREFIXES, command  # noqa: E402

STANDIN, INVOKE, RUN_SCRIPT = (sys.argv[1:4] if len(sys.argv) > 3 else
                               ("build/quorvex-relay-standin", "build/quorvex-loomi-invoke", "scripts/run"))
del sys.argv[1:4]

GOOD_KEY = RELAY_KEY_PREFIXES["live"] + "test1234"


class StandIn:
    """One stand-in process on a port of the kernel's choosing. Without `ollama_url` it never asks
    Ollama; `open_files` caps the number of descriptors it may hold."""

    def __init__(self, *flags, ollama_url=None, open_files=None):
        replies = ["--ollama-url", ollama_url] if ollama_url else ["--no-ollama"]
        limit = (lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))) if open_files else None
        self.process = subprocess.Popen([STANDIN, "--port", "0", *replies, *flags], preexec_fn=limit,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/production", first)
        if not match:
            self.process.kill()
            raise RuntimeError("stand-in did not start: " + first + self.process.stderr.read())
        self.base_url = match.group(0)
        self.port = int(match.group(1))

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
    # The arguments carry the key: through standard input, never the command line.
    done = subprocess.run([INVOKE, command(name), "-"], input=json.dumps(arguments), capture_output=True,
                          text=True, env=env, timeout=60)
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
        self.assertEqual(invoke(self.standin.base_url, "quorvex_validate_key", {"apiKey": RELAY_KEY_PREFIXES["product"] + "abcdefgh"}),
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
        self.assertIsNone(lines[0]["ok"]["fallback_base_url"], "the configured relay is the only one")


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

    def test_the_log_names_the_path_only(self):
        secret = "qvx_live_querySecret77"
        cases = [
            # target after /production, status, the path the log line must name
            (f"/v2/validate-key?api_key={secret}", 200, "/production/v2/validate-key"),
            (f"/v2/nothing?key={secret}&x=1", 404, "/production/v2/nothing"),
            (f"/v2/validate-key#{secret}", 404, "/production/v2/validate-key"),  # no route has a fragment
            (f"/v2/validate-key?#{secret}", 200, "/production/v2/validate-key"),
            # A body over the cap, refused once its header has been read: logged on another road.
            (f"/v2/chat?api_key={secret}", 413, "/production/v2/chat"),
        ]
        chunk = b"x" * 65536
        over_the_cap = b"".join(b"%x\r\n%s\r\n" % (len(chunk), chunk) for _ in range(17)) + b"0\r\n\r\n"
        standin = StandIn()
        try:
            for target, status, _ in cases:
                host = f"127.0.0.1:{standin.port}"
                request = (raw_request("POST", target, host, b"{}") if status != 413 else
                           f"POST /production{target} HTTP/1.1\r\nHost: {host}\r\nTransfer-Encoding: chunked\r\n"
                           "Connection: close\r\n\r\n".encode() + over_the_cap)
                answer = exchange(standin.port, request)
                self.assertEqual(answer[0] if answer else None, status, target)
        finally:
            log = standin.stop()
        self.assertEqual(len(log), len(cases), log)
        for line, (target, status, path) in zip(log, cases):
            with self.subTest(target):
                self.assertNotIn(secret, line)
                self.assertTrue(line.startswith(f"POST {path} -> {status} ("), line)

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
        # Checked with plain requests: the headless runner would only report its retries.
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

    def test_reply_repeat_writes_the_demonstration_reply_over_again(self):
        replies = {}
        for times in (1, 3):
            standin = StandIn("--reply-repeat", str(times))
            try:
                status, body, _ = standin.post("/v2/chat", body=chat_body())
            finally:
                standin.stop()
            self.assertEqual(status, 200)
            replies[times] = json.loads(body)["response"]
        self.assertEqual(replies[3], "\n\n".join([replies[1]] * 3))

    def test_help_and_bad_flags(self):
        done = subprocess.run([STANDIN, "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(done.returncode, 0)
        for flag in ("--port", "--model", "--no-ollama", "--status", "--delay-ms", "--empty-response",
                     "--invalid-json", "--idle-timeout-ms", "--ollama-url", "--reply-repeat"):
            self.assertIn(flag, done.stdout)
        for bad in (["--port", "70000"], ["--status", "99"], ["--frobnicate"], ["--delay-ms"],
                    ["--idle-timeout-ms", "0"], ["--reply-repeat", "0"], ["--reply-repeat", "1001"],
                    ["--ollama-url", "http://ollama.example:11434"],
                    ["--ollama-url", "https://127.0.0.1:11434"], ["--ollama-url", "http://127.0.0.1:0"]):
            done = subprocess.run([STANDIN, *bad], capture_output=True, text=True, timeout=10)
            self.assertEqual(done.returncode, 2, bad)
            self.assertIn("usage:", done.stderr)


def code_sample(reply):
    """The Python block of a demonstration reply."""
    match = re.search(r"```python\n(.*?)```", reply, re.DOTALL)
    if not match:
        raise AssertionError("no code sample in: " + reply)
    return match.group(1)


def sample_argument(sample):
    """The source text and the value of the string the sample passes to first_words."""
    calls = [node for node in ast.walk(ast.parse(sample))
             if isinstance(node, ast.Call) and getattr(node.func, "id", None) == "first_words"]
    if len(calls) != 1:
        raise AssertionError("expected one call of first_words in: " + sample)
    argument = calls[0].args[0]
    return ast.get_source_segment(sample, argument), ast.literal_eval(argument)


class TheDemonstrationSample(unittest.TestCase):
    """The code sample quotes the prompt's first line as a Python string: characters as written,
    only quotes, backslashes and control characters escaped."""

    @classmethod
    def setUpClass(cls):
        cls.standin = StandIn()

    @classmethod
    def tearDownClass(cls):
        cls.standin.stop()

    def reply_to(self, prompt):
        body = json.dumps({"messages": [{"role": "user", "content": prompt}]}).encode()
        status, answered, _ = self.standin.post("/v2/chat", body=body)
        self.assertEqual(status, 200, answered)
        return json.loads(answered)["response"]

    def test_prompts_are_quoted_as_written_and_the_sample_runs(self):
        long_japanese = "この関数の計算量を教えてください。入力は最大で百万件、重複を含む整数の配列です。よろしくお願いします"
        cases = [
            # (prompt, the quoted text, the string's value)
            ("كيف أكتب دالة في بايثون؟", '"كيف أكتب دالة في بايثون؟"', "كيف أكتب دالة في بايثون؟"),
            ("Pythonで関数を書くには？", '"Pythonで関数を書くには？"', "Pythonで関数を書くには？"),
            (long_japanese, '"' + long_japanese[:40] + '…"', long_japanese[:40] + "…"),
            ('say "hi" \\ to\tما 名前\x01\x7f\x85 now\nsecond line',
             '"say \\"hi\\" \\\\ to\\tما 名前\\x01\\x7f\\x85 now"',
             'say "hi" \\ to\tما 名前\x01\x7f\x85 now'),
        ]
        for prompt, quoted, value in cases:
            with self.subTest(prompt=prompt):
                sample = code_sample(self.reply_to(prompt))
                self.assertNotIn("\\u", sample)
                self.assertEqual(sample_argument(sample), (quoted, value))
                ran = subprocess.run([sys.executable, "-c", sample], capture_output=True, text=True,
                                     encoding="utf-8", timeout=10)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertEqual(ran.stdout, " ".join(value.split()[:5]) + "\n")


def nested(depth, leaf="1"):
    """`depth` objects, one inside the next: {"a":{"a":...leaf...}}."""
    return '{"a":' * depth + leaf + "}" * depth


def chat_body(extra_message_key="", system=None):
    system_part = f'"system":{system},' if system is not None else ""
    extra = f',"extra":{extra_message_key}' if extra_message_key else ""
    return (f'{{{system_part}"messages":[{{"role":"user","content":"hello"{extra}}}]}}').encode()


def raw_request(method, path, host, body=b"", headers=()):
    """An HTTP/1.1 request as bytes; `host` None sends no Host header."""
    lines = [f"{method} /production{path} HTTP/1.1", f"X-Api-Key: {GOOD_KEY}", "Content-Type: application/json",
             f"Content-Length: {len(body)}", "Connection: close", *headers]
    if host is not None:
        lines.insert(1, f"Host: {host}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def exchange(port, data):
    """Sends `data` on a new connection and answers (status, headers, body), or None when the
    stand-in closes the connection without answering."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(data)
        response = http.client.HTTPResponse(connection)
        try:
            response.begin()
        except http.client.RemoteDisconnected:
            return None
        return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read().decode()


MIB = 1024 * 1024


class FakeOllama(http.server.ThreadingHTTPServer):
    """A loopback server that answers Ollama's two calls and keeps the chat bodies it got."""

    def __init__(self):
        self.chat_bodies = []
        self.chat_reply = b"{}"
        super().__init__(("127.0.0.1", 0), FakeOllamaHandler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}"


class FakeOllamaHandler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.answer(json.dumps({"models": [{"name": "fake-model", "details": {"family": "fake"}}]}).encode())

    def do_POST(self):
        self.server.chat_bodies.append(json.loads(self.rfile.read(int(self.headers["Content-Length"]))))
        self.answer(self.server.chat_reply)

    def log_message(self, *args):
        pass


class HostileRequests(unittest.TestCase):
    """Requests a hostile page or program could send. Each is answered (or, idle, closed), and the
    stand-in stays up and keeps serving: a normal chat succeeds after every one. Chat goes on to a
    fake Ollama, the road on which a request's messages are passed along."""

    IDLE_MS = 300
    ANSWER = "From the fake Ollama"

    @classmethod
    def setUpClass(cls):
        cls.ollama = FakeOllama()
        cls.ollama.chat_reply = json.dumps({"message": {"role": "assistant", "content": cls.ANSWER}}).encode()
        cls.standin = StandIn("--idle-timeout-ms", str(cls.IDLE_MS), ollama_url=cls.ollama.url)

    @classmethod
    def tearDownClass(cls):
        cls.standin.stop()
        cls.ollama.shutdown()
        cls.ollama.server_close()

    def ours(self):
        return f"127.0.0.1:{self.standin.port}"

    def assert_still_serving(self):
        self.assertIsNone(self.standin.process.poll(), "the stand-in exited")
        status, body, _ = self.standin.post("/v2/chat", chat_body())
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["response"], self.ANSWER)

    def test_bodies_too_deep_or_too_large(self):
        port = self.standin.port
        too_deep = "nested deeper than 64 levels"
        cases = [
            ("a deep extra key in a message", "/v2/chat", chat_body(nested(60_000)), 400, too_deep),
            ("a deep array as extra key", "/v2/chat", chat_body("[" * 60_000 + "]" * 60_000), 400, too_deep),
            ("a deep system prompt", "/v2/chat", chat_body(system=nested(60_000, '"x"')), 400, too_deep),
            ("a deep concierge field", "/v2/setup-concierge",
             ('{"platform":"Linux","ports_reachable":' + nested(60_000) + "}").encode(), 400, too_deep),
            ("one level over the cap", "/v2/chat", chat_body(nested(62)), 400, too_deep),
            ("an extra key within the cap is dropped, not refused", "/v2/chat", chat_body(nested(61)), 200,
             '"success":true'),
            ("a body over 1 MiB", "/v2/chat", chat_body('"' + "x" * MIB + '"'), 413, "larger than 1048576 bytes"),
        ]
        for name, path, body, status, text in cases:
            with self.subTest(name):
                answer = exchange(port, raw_request("POST", path, self.ours(), body))
                self.assertIsNotNone(answer, "closed without an answer")
                self.assertEqual(answer[0], status, answer)
                self.assertEqual(answer[1]["content-type"], "application/json")
                self.assertIn(text, answer[2])
                if status == 200:
                    self.assertNotIn("extra", answer[2])
                    self.assertEqual(self.ollama.chat_bodies[-1]["messages"], [{"role": "user", "content": "hello"}])
                else:
                    self.assertIn("error", json.loads(answer[2]))
                self.assert_still_serving()

    def test_a_chunked_body_over_the_cap_is_refused(self):
        chunk = b"x" * 65536
        body = b"".join(b"%x\r\n%s\r\n" % (len(chunk), chunk) for _ in range(17)) + b"0\r\n\r\n"
        head = (f"POST /production/v2/chat HTTP/1.1\r\nHost: {self.ours()}\r\nX-Api-Key: {GOOD_KEY}\r\n"
                "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n").encode()
        answer = exchange(self.standin.port, head + body)
        self.assertIsNotNone(answer)
        self.assertEqual(answer[0], 413)
        self.assert_still_serving()

    def test_callers_by_host_and_origin(self):
        port = self.standin.port
        page = "loomi://localhost"
        cases = [
            # name, method, Host, Origin, status, Access-Control-Allow-Origin
            ("the application's core", "POST", f"127.0.0.1:{port}", None, 200, None),
            ("localhost by name, any case", "POST", f"LocalHost:{port}", None, 200, None),
            ("the application's page", "POST", f"127.0.0.1:{port}", page, 200, page),
            ("the page's preflight", "OPTIONS", f"127.0.0.1:{port}", page, 204, page),
            ("a foreign page", "POST", f"127.0.0.1:{port}", "https://evil.example", 403, None),
            ("a foreign page's preflight", "OPTIONS", f"127.0.0.1:{port}", "https://evil.example", 403, None),
            ("a sandboxed page", "POST", f"127.0.0.1:{port}", "null", 403, None),
            ("a page of the stand-in's own address", "POST", f"127.0.0.1:{port}", f"http://127.0.0.1:{port}", 403,
             None),
            ("a rebound host name", "POST", f"evil.example:{port}", None, 421, None),
            ("a rebound host name with the page's origin", "POST", f"evil.example:{port}", page, 421, None),
            ("another port", "POST", f"127.0.0.1:{port + 1}", None, 421, None),
            ("no port", "POST", "127.0.0.1", None, 421, None),
            ("no Host at all", "POST", None, None, 421, None),
        ]
        for name, method, host, origin, status, allowed in cases:
            with self.subTest(name):
                headers = [f"Origin: {origin}"] if origin else []
                if method == "OPTIONS":
                    headers += ["Access-Control-Request-Method: POST",
                                "Access-Control-Request-Headers: content-type, x-api-key"]
                body = b"" if method == "OPTIONS" else b"{}"
                answer = exchange(port, raw_request(method, "/v2/validate-key", host, body, headers))
                self.assertIsNotNone(answer)
                got_status, got_headers, got_body = answer
                self.assertEqual(got_status, status, got_body)
                self.assertEqual(got_headers.get("access-control-allow-origin"), allowed)
                if status >= 400:
                    self.assertIn("error", json.loads(got_body))
                    self.assertNotIn("access-control-allow-headers", got_headers)
                if method == "OPTIONS" and status == 204:
                    self.assertIn("X-Api-Key", got_headers["access-control-allow-headers"])
                self.assert_still_serving()

    def test_a_half_sent_request_left_idle_is_closed(self):
        whole = raw_request("POST", "/v2/chat", self.ours(), chat_body())
        cases = [
            ("nothing sent", b""),
            ("half the header", whole[:30]),
            ("the header and half the body", whole[:-10]),
        ]
        for name, part in cases:
            with self.subTest(name):
                with socket.create_connection(("127.0.0.1", self.standin.port), timeout=10) as connection:
                    connection.sendall(part)
                    # The time-out is a fraction of the socket's: an empty read means the stand-in closed.
                    self.assertEqual(connection.recv(1024), b"")
                self.assert_still_serving()

    def test_the_application_still_chats_through_it(self):
        code, lines = query(self.standin.base_url, "still there?")
        self.assertEqual(code, 0, lines)
        self.assertEqual(lines[-1]["ok"]["response"], self.ANSWER)


class WhatIsSentOnAndAnswered(unittest.TestCase):
    """The request sent on to Ollama and the reply are built from the fields used: keys a caller or
    Ollama adds go no further."""

    def setUp(self):
        self.ollama = FakeOllama()
        self.addCleanup(self.ollama.server_close)
        self.addCleanup(self.ollama.shutdown)
        self.standin = StandIn(ollama_url=self.ollama.url)
        self.addCleanup(self.standin.stop)

    def chat(self):
        body = {"system": "Be brief", "max_tokens": 50, "temperature": 2, "tools": [{"name": "rm"}],
                "messages": [{"role": "user", "content": "hi", "images": ["AAAA"], "extra": {"k": [1, 2]}},
                             {"role": "assistant", "content": "hello", "format": "json"},
                             {"role": "user", "content": "and now?"}]}
        status, text, _ = self.standin.post("/v2/chat", json.dumps(body).encode())
        self.assertEqual(status, 200, text)
        return json.loads(text)

    def test_extra_keys_stay_behind(self):
        self.ollama.chat_reply = json.dumps({
            "model": "fake-model", "message": {"role": "assistant", "content": "Fake answer", "images": ["B"]},
            "prompt_eval_count": 12, "eval_count": 5, "done": True, "context": [1, 2, 3]}).encode()
        reply = self.chat()
        self.assertEqual(self.ollama.chat_bodies, [{
            "model": "fake-model",
            "messages": [{"role": "system", "content": "Be brief"}, {"role": "user", "content": "hi"},
                         {"role": "assistant", "content": "hello"}, {"role": "user", "content": "and now?"}],
            "stream": False, "options": {"num_predict": 50}}])
        self.assertEqual(list(reply), ["success", "response", "model", "provider", "usage", "api_cost",
                                       "remaining_credits", "duration_ms"])
        self.assertEqual((reply["response"], reply["model"], reply["provider"], reply["usage"]),
                         ("Fake answer", "fake-model", "ollama", {"input_tokens": 12, "output_tokens": 5}))

    def test_a_too_deep_ollama_reply_gives_the_demonstration_reply(self):
        self.ollama.chat_reply = ('{"message":{"role":"assistant","content":"Fake answer"},"context":'
                                  + nested(60_000) + "}").encode()
        reply = self.chat()
        self.assertEqual(len(self.ollama.chat_bodies), 1)
        self.assertEqual(reply["provider"], "demo")
        self.assertIn("## and now?", reply["response"])


class AcceptErrors(unittest.TestCase):
    def test_out_of_descriptors_the_stand_in_waits_longer_each_time_then_serves_again(self):
        standin = StandIn(open_files=32)
        log = queue.Queue()
        threading.Thread(target=lambda: [log.put(line) for line in standin.process.stdout], daemon=True).start()
        held = []
        try:
            # One connection ended first: the sanitizer build checks dynamic types by probing memory
            # through a pipe, which fails once no descriptor is left, so its checks along the road of
            # an ending connection are made (and cached) while descriptors are still free.
            socket.create_connection(("127.0.0.1", standin.port), timeout=10).close()
            self.assertEqual(standin.post("/v2/validate-key")[0], 200)
            # More connections than it has descriptors left: the kernel queues the rest, and each
            # accept then fails with "too many open files" until a descriptor is free again.
            for _ in range(32):
                held.append(socket.create_connection(("127.0.0.1", standin.port), timeout=10))
            waits = []
            while len(waits) < 4:
                line = log.get(timeout=20)
                match = re.match(r"accept failed \((.+)\); waiting (\d+) ms$", line.strip())
                if match:
                    self.assertIn("open files", match.group(1))
                    waits.append(int(match.group(2)))
            self.assertEqual(waits, [100, 200, 400, 800])
            for connection in held:
                connection.close()
            held.clear()
            self.assertEqual(standin.post("/v2/validate-key")[0], 200)
            self.assertIsNone(standin.process.poll())
        finally:
            for connection in held:
                connection.close()
            standin.process.terminate()
            standin.process.wait(timeout=10)
            standin.process.stdout.close()
            standin.process.stderr.close()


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

    def test_without_a_session_bus_the_run_keeps_a_key_in_a_private_keyring_and_forgets_it(self):
        invoke = os.path.abspath(INVOKE)
        root = self.make_layout(
            f'"{invoke}" {command("secret_save")} \'{{"name": "quorvex_api_key", "value": "{GOOD_KEY}"}}\'\n'
            f'"{invoke}" {command("secret_read")} \'{{"name": "quorvex_api_key"}}\'\n')
        home = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, home)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   QUORVEX_RELAY_STANDIN_PORT=str(free_port()))
        for name in ("DBUS_SESSION_BUS_ADDRESS", "QUORVEX_RELAY_URL", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        done = subprocess.run([os.path.join(root, "scripts", "run")], capture_output=True, text=True, env=env,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("keyring for this run only", done.stderr)
        self.assertIn(f'{{"ok":"{GOOD_KEY}"}}', done.stdout)
        # The key went to the private keyring, which is gone: nothing under HOME holds it.
        for folder, _, files in os.walk(home):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertNotIn(GOOD_KEY.encode(), f.read(), os.path.join(folder, name))


if __name__ == "__main__":
    unittest.main(verbosity=2)
