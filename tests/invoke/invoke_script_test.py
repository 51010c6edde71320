#!/usr/bin/env python3
"""The headless runner's script mode, driven as a person or a test would: lines written one at a
time on standard input, answers read before the next line is written, against a loopback
stand-in of the Messages API."""
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fakes"))
from fake_messages_api import FakeMessagesApi  # noqa: E402

RUNNER = sys.argv.pop(1) if len(sys.argv) > 1 else "build/quorvex-loomi-invoke"
KEY = "sk-script-key-never-shown"
PATIENCE = 20


def runner_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("ANTHROPIC_API_KEY", "QUORVEX_API_KEY", "ANTHROPIC_BASE_URL", "QUORVEX_API_BASE")}
    env.update(extra)
    return env


class ScriptDriver:
    """The runner with `--script -`: write a line, read the lines it prints as they come."""

    def __init__(self, env):
        self.process = subprocess.Popen([RUNNER, "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))
        self.lines.put(None)

    def send(self, step):
        self.process.stdin.write(json.dumps(step) + "\n")
        self.process.stdin.flush()

    def next_line(self):
        line = self.lines.get(timeout=PATIENCE)
        self.seen.append(line)
        return line

    def answer(self):
        """Reads up to the next {"ok"} or {"error"} line; events before it are kept in `seen`."""
        while True:
            line = self.next_line()
            if line is None:
                raise AssertionError("the runner ended before it answered")
            if "ok" in line or "error" in line:
                return line

    def event(self, query_id, kind):
        """The chunk of this query and kind, read already or read now. A query's first chunks may
        come before its answer: the stream starts before the command answers."""
        def matches(line):
            payload = (line or {}).get("payload", {})
            return line and line.get("event") == "stream-chunk" and payload.get("query_id") == query_id \
                and payload.get("event_type") == kind
        for line in self.seen:
            if matches(line):
                return line["payload"]
        while True:
            line = self.next_line()
            if line is None:
                raise AssertionError(f"the runner ended before {kind} of {query_id}")
            if matches(line):
                return line["payload"]

    def finish(self):
        """Ends the input; answers the exit status, the lines still printed, and standard error."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        rest = []
        while (line := self.next_line()) is not None:
            rest.append(line)
        code = self.process.wait(timeout=PATIENCE)
        return code, rest, self.process.stderr.read()


class ScriptMode(unittest.TestCase):
    def test_a_driver_reads_the_query_id_then_cancels_and_the_stream_stops(self):
        with FakeMessagesApi(pieces=("Hel", "lo")) as api:
            api.release.clear()  # the reply's text waits until the test lets it go
            driver = ScriptDriver(runner_env(ANTHROPIC_API_KEY=KEY, QUORVEX_LOG="trace"))

            driver.send({"command": "initialize", "args": {"params": {"api_base": api.base_url}}})
            self.assertEqual(driver.answer(), {"ok": {"status": "ok", "version": "0.4.4", "model":
                                                      "claude-sonnet-4-20250514", "configured": True}})

            driver.send({"command": "query", "args": {"params": {"prompt": "Say hello"}}})
            answer = driver.answer()["ok"]
            self.assertEqual(answer["status"], "streaming")
            query_id = answer["query_id"]
            # Printed while the runner waits for the next line.
            self.assertEqual(driver.event(query_id, "message_start")["model"], "m-fake")

            driver.send({"command": "cancel_query", "args": {"queryId": query_id}})
            self.assertEqual(driver.answer(), {"ok": f"Cancelled query: {query_id}"})
            driver.send({"command": "engine_status"})
            self.assertEqual(driver.answer()["ok"]["active_queries"], 0)

            # The stream ends at once with what it had, marked stopped; nothing follows.
            stopped = driver.event(query_id, "stream_complete")
            self.assertEqual((stopped["text"], stopped["stopped"]), ("", True))
            api.release.set()
            chunks = [line["payload"] for line in driver.seen
                      if line and line.get("event") == "stream-chunk" and line["payload"]["query_id"] == query_id]
            self.assertEqual([c["event_type"] for c in chunks], ["message_start", "stream_complete"])

            # The input ends while a second stream is held: the runner waits for it to finish.
            api.release.clear()
            driver.send({"command": "query", "args": {"params": {"prompt": "Again"}}})
            second_id = driver.answer()["ok"]["query_id"]
            driver.process.stdin.close()
            api.release.set()
            code, _, errors = driver.finish()
            self.assertEqual(code, 0, errors)
            self.assertEqual(driver.event(second_id, "stream_complete")["text"], "Hello")

            self.assertNotIn(KEY, errors)
            self.assertIn("Query stream complete", errors)
            self.assertEqual(api.requests[0]["headers"].get("x-api-key"), KEY)
            self.assertEqual(api.requests[0]["body"]["messages"], [{"role": "user", "content": "Say hello"}])

    def test_every_line_answers_in_turn_and_bad_lines_do_not_stop_the_script(self):
        script = "\n".join([
            json.dumps({"command": "app_version"}),
            "",
            '{"command": "initialize", "args": {"params": {"api_key": "sk-ant-canary-7f3e',
            json.dumps([1, 2]),
            json.dumps({"wait_ms": 1}),
            json.dumps({"command": "app_version", "args": []}),
            json.dumps({"wait_ms": -1}),
            json.dumps({"args": {}}),
            json.dumps({"command": "cancel_query", "args": {"queryId": "q-1"}}),
            json.dumps({"command": "query", "args": {"params": {"prompt": "  "}}}),
            json.dumps({"command": "engine_status", "args": {}}),
        ]) + "\n"
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl") as file:
            file.write(script)
            file.flush()
            done = subprocess.run([RUNNER, "--script", file.name], capture_output=True, text=True, timeout=PATIENCE,
                                  env=runner_env())
        lines = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual(done.returncode, 0, done.stderr)
        # A broken line may hold a key: the answer names the line, never its text.
        self.assertNotIn("canary", done.stdout + done.stderr)
        expected_prefixes = [
            ("ok", "0.4.4"),
            ("error", "line 3 is not valid JSON"),
            ("error", "line 4 is not a JSON object"),
            ("error", 'line 6 "args" is not a JSON object'),
            ("error", 'line 7 "wait_ms" is not a whole number'),
            ("error", 'line 8 needs either "command" or "wait_ms"'),
            ("error", "Query not found or already completed: q-1"),
            ("error", "Prompt cannot be empty"),
        ]
        self.assertEqual(len(lines), len(expected_prefixes) + 1, lines)
        for line, (key, prefix) in zip(lines, expected_prefixes):
            self.assertTrue(str(line.get(key, "")).startswith(prefix), (line, prefix))
        self.assertEqual(lines[-1]["ok"]["initialized"], False)

    def test_a_script_that_cannot_be_opened_is_a_usage_error(self):
        for args in (["--script", "/nonexistent/script.jsonl"], ["--script"]):
            with self.subTest(args=args):
                done = subprocess.run([RUNNER, *args], capture_output=True, text=True, timeout=PATIENCE)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
