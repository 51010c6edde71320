"""Network faults met by the direct Messages API client (`initialize` then `query`, in the
runner's script mode) and by the key check (`claude_check_key`), through the real commands.

A direct query's time-out is 300 s and the key check's 15 s; the runner runs with
QUORVEX_TIMEOUT_CEILING_MS (3 s here, see fault_rows.py), which stands in for both, so a stall or
a drip is shown to end at the time-out in seconds. The query client retries 429 and 529, waiting
the Retry-After seconds when given as a number and its own backoff (1 s first) otherwise; a
transport failure is not retried. A failure before the reply starts is the query's answer; one
after it is an error chunk, and every stream ends with its closing "stream_complete" chunk.
The key check reads only the status: 2xx "valid", 401/403 "refused", anything else and every
network failure "unreachable".

Each row: the fault, then in the same runner process the same command against a healthy server,
which must answer correctly. Texts are exact; `{port}` is the server's port, `{ms}` libcurl's
measured milliseconds (checked against the time-out).

    python3 engine_faults_test.py build/quorvex-loomi-invoke
"""

from __future__ import annotations

import json
import os
import re
import sys
import unittest
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fakes"))
from fake_messages_api import reply_frames  # noqa: E402
from fault_rows import TIMEOUT_CEILING_MS, Answer, FaultServer, answered, run_command, run_rows  # noqa: E402

RUNNER = ""
SSE = [("Content-Type", "text/event-stream")]
HEAD, REST = reply_frames("m-fake", ["Hel", "lo"])
GOOD = b"".join(HEAD + REST)
MODELS = json.dumps({"data": [{"type": "model", "id": "m-fake"}], "has_more": False})
BUSY = '{"type":"error","error":{"type":"overloaded_error","message":"busy"}}'
DRIP_CEILING_MS = 3500  # half way between two bytes, so the count libcurl reports is fixed
SLACK = 6.0  # start-up of the runner and a loaded two-core machine
CLOSED = "stream_complete"


@dataclass
class Row:
    name: str
    answers: list[Answer]
    # The query: its answer's error text; or, when the reply started, its error chunk's text
    # (`chunk`); neither: the reply "Hello" (`text`).
    answer_error: str | None = None
    chunk: str | None = None
    text: str = "Hello"
    # The key check's answer.
    key: dict | None = None
    seconds: float = 0.5  # the longest the request itself may take
    waited: float | None = None  # the pause before the retried request
    tls: bool = False
    ceiling_ms: int = TIMEOUT_CEILING_MS


def timed_out(received: int, total: int) -> str:
    return (f"HTTP error: Timeout was reached: Operation timed out after {{ms}} milliseconds with "
            f"{received} out of {total} bytes received")


def unreachable(detail: str) -> dict:
    return {"status": "unreachable", "detail": detail}


VALID = {"status": "valid"}
STALLED = TIMEOUT_CEILING_MS / 1000 + 0.5
DRIPPED = DRIP_CEILING_MS / 1000 + 0.5
REFUSED = ("Couldn't connect to server: Failed to connect to 127.0.0.1 port {port} after {ms} ms: "
           "Couldn't connect to server")
CLOSED_EARLY = "Server returned nothing (no headers, no data): Empty reply from server"
RESET = "Failure when receiving data from the peer: Recv failure: Connection reset by peer"
HUGE = "Out of memory: the response head has a line larger than libcurl accepts"
LOOP = "too many redirects"
UNTRUSTED = ("SSL peer certificate or SSH remote key was not OK: SSL certificate problem: "
             "self-signed certificate")

ROWS = [
    Row("refused", [Answer.fault("refuse")], answer_error="HTTP error: " + REFUSED,
        key=unreachable(REFUSED)),
    Row("closed before any byte", [Answer.fault("close_before_byte")],
        answer_error="HTTP error: " + CLOSED_EARLY, key=unreachable(CLOSED_EARLY)),
    Row("reset in the headers", [Answer.fault("reset_in_headers")],
        answer_error="HTTP error: " + RESET, key=unreachable(RESET)),
    # The key check has its answer in the status line; the body it does not read.
    Row("stall past the time-out",
        [Answer.fault("stall_after_headers", stall_seconds=30, body=GOOD, headers=SSE)],
        chunk=timed_out(0, len(GOOD)), key=VALID, seconds=STALLED),
    Row("stall shorter than the time-out",
        [Answer.fault("stall_after_headers", stall_seconds=1, body=GOOD, headers=SSE)],
        key=VALID, seconds=1.5),
    Row("drip one byte a second", [Answer.fault("drip", body=GOOD, headers=SSE)],
        chunk=timed_out(4, len(GOOD)), key=VALID, seconds=DRIPPED, ceiling_ms=DRIP_CEILING_MS),
    Row("chunked body cut", [Answer.fault("chunked_cut", body=HEAD, headers=SSE)],
        chunk="HTTP error: Transferred a partial file: transfer closed with outstanding read data "
              "remaining", key=VALID),
    Row("gzip that does not inflate", [Answer.fault("bad_gzip", body=GOOD, headers=SSE)],
        chunk="HTTP error: Unrecognized or bad HTTP Content or Transfer-Encoding: Error while "
              "processing content unencoding: invalid stored block lengths", key=VALID),
    Row("invalid UTF-8 in the JSON",
        [Answer.reply(200, GOOD.replace(b"Hel", b"H\xc3\x28\xff"), content_type="text/event-stream")],
        text="H\ufffd(\ufffdlo", key=VALID),
    Row("NUL inside the JSON",
        [Answer.reply(200, GOOD.replace(b"Hel", b"H\x00l"), content_type="text/event-stream")],
        chunk="The reply held an unreadable event: content_block_delta", key=VALID),
    Row("a 200 that is not an event stream", [Answer.reply(200, MODELS)],
        chunk="The reply ended before message_stop", key=VALID),
    Row("200 KB header line", [Answer.fault("huge_header")], answer_error="HTTP error: " + HUGE,
        key=unreachable(HUGE)),
    Row("429, Retry-After in seconds",
        [Answer.retry_after(429, seconds=2), Answer.reply(200, GOOD, content_type="text/event-stream")],
        waited=2.0, key=unreachable("HTTP 429")),
    Row("429, Retry-After as a date (the client's backoff)",
        [Answer.retry_after(429, date_in=4), Answer.reply(200, GOOD, content_type="text/event-stream")],
        waited=1.0, key=unreachable("HTTP 429")),
    Row("503, Retry-After in seconds (not retried)", [Answer.retry_after(503, seconds=2, body=BUSY)],
        answer_error="API error 503: busy", key=unreachable("HTTP 503")),
    Row("503, Retry-After as a date (not retried)", [Answer.retry_after(503, date_in=2, body=BUSY)],
        answer_error="API error 503: busy", key=unreachable("HTTP 503")),
    Row("redirect loop", [Answer.fault("redirect_loop")], answer_error="HTTP error: " + LOOP,
        key=unreachable(LOOP)),
    Row("untrusted TLS certificate", [Answer.reply(200, GOOD, content_type="text/event-stream")],
        answer_error="HTTP error: " + UNTRUSTED, key=unreachable(UNTRUSTED), tls=True),
]


def settled(count: int):
    """`count` queries are over: answered with an error, or their stream closed."""
    def predicate(records):
        errors = sum("error" in r for r in records if "event" not in r)
        closes = sum(r.get("event") == "stream-chunk" and r["payload"]["event_type"] == CLOSED
                     for r in records)
        return errors + closes >= count
    return predicate


def query_row(row: Row):
    """initialize at the fault, query; initialize at a healthy server, query: one process."""
    healthy = [Answer.reply(200, GOOD, content_type="text/event-stream")]
    with FaultServer(row.answers, tls=row.tls) as server, FaultServer(healthy) as good:
        def initialize(base):
            return {"command": "initialize", "args": {"params": {"api_key": "k", "api_base": base}}}
        query = {"command": "query", "args": {"params": {"prompt": "hi"}}}
        outcome = run_command(
            RUNNER, "", {}, env={"QUORVEX_TIMEOUT_CEILING_MS": str(row.ceiling_ms)},
            script=[initialize(server.url()), query, {"until": settled(1)},
                    initialize(good.url()), query, {"until": settled(2)}])
        return outcome, server.port, [r.at for r in server.requests]


def key_row(row: Row):
    """claude_check_key at the fault, then at the mended server (the refused TLS row: again)."""
    with FaultServer(row.answers, tls=row.tls) as server:
        mend = (lambda: None) if row.tls else (lambda: server.switch_to([Answer.reply(200, MODELS)]))
        check = {"command": "claude_check_key", "args": {"apiKey": "k"}}
        outcome = run_command(
            RUNNER, "", {}, env={"ANTHROPIC_BASE_URL": server.url(),
                                 "QUORVEX_TIMEOUT_CEILING_MS": str(row.ceiling_ms)},
            script=[check, {"until": answered(1)}, {"call": mend}, check])
        return outcome, server.port


class EngineFaults(unittest.TestCase):
    def assert_text(self, text, expected: str, port: int, row: Row):
        self.assertIsInstance(text, str)
        pattern = re.escape(expected).replace(r"\{port\}", str(port)).replace(r"\{ms\}", r"(\d+)")
        match = re.fullmatch(pattern, text)
        self.assertIsNotNone(match, f"\n{text}\n!=\n{expected}")
        for ms in match.groups():
            # A refusal takes no time; libcurl checks its deadline on its own clock, so a time-out
            # may be reported a few milliseconds under the ceiling.
            low = 0 if "connect" in expected else row.ceiling_ms - 50
            self.assertTrue(low <= int(ms) < low + 1000, text)

    def test_query(self):
        for row, result in run_rows(ROWS, query_row):
            with self.subTest(row.name):
                if isinstance(result, Exception):
                    raise result
                outcome, port, times = result
                answers = [record for _, record in outcome.answers()]
                self.assertEqual(len(answers), 4, outcome.lines)
                self.assertEqual(answers[0]["ok"]["status"], "ok")
                first_query = answers[1]
                chunks = outcome.chunks()
                if row.answer_error is not None:
                    self.assert_text(first_query.get("error"), "API request failed: " + row.answer_error,
                                     port, row)
                    first_chunks, ended_at = [], outcome.answers()[1][0]
                else:
                    query_id = first_query["ok"]["query_id"]
                    first_chunks = [c for c in chunks if c["query_id"] == query_id]
                    ended_at = next(at for at, r in outcome.lines
                                    if r.get("payload", {}).get("event_type") == CLOSED)
                    self.assertEqual(first_chunks[-1]["event_type"], CLOSED, first_chunks)
                    errors = [c["error"] for c in first_chunks if c["event_type"] == "error"]
                    if row.chunk is not None:
                        self.assertEqual(len(errors), 1, first_chunks)
                        self.assert_text(errors[0], "stream_error: " + row.chunk, port, row)
                    else:
                        self.assertEqual(errors, [])
                        self.assertEqual(first_chunks[-1]["text"], row.text)
                # How long until the user sees the end: the request, the retry wait, start-up.
                self.assertLess(ended_at, row.seconds + (row.waited or 0) + SLACK, first_chunks)
                if row.waited is not None:
                    self.assertEqual(len(times), 2)
                    self.assertAlmostEqual(times[1] - times[0], row.waited, delta=0.9)
                    self.assertEqual([c["text"] for c in first_chunks if c["event_type"] == "notice"],
                                     ["Retryable API error, backing off"])
                else:
                    self.assertLessEqual(len(times), 1 if row.name != "redirect loop" else 11)
                # Usable afterwards: the next query, at a healthy server, is answered whole.
                self.assertEqual(answers[2]["ok"]["status"], "ok")
                second_id = answers[3]["ok"]["query_id"]
                second = [c for c in chunks if c["query_id"] == second_id]
                self.assertEqual([c["event_type"] for c in second],
                                 ["message_start", "text_delta", "text_delta", "message_stop",
                                  "stream_end", CLOSED])
                self.assertEqual(second[-1]["text"], "Hello")

    def test_claude_check_key(self):
        for row, result in run_rows(ROWS, key_row):
            with self.subTest(row.name):
                if isinstance(result, Exception):
                    raise result
                outcome, port = result
                (first_at, first), (_, second) = outcome.answers()
                self.assertEqual(set(first["ok"]), set(row.key), first)
                self.assertEqual(first["ok"]["status"], row.key["status"])
                if "detail" in row.key:
                    self.assert_text(first["ok"]["detail"], row.key["detail"], port, row)
                self.assertLess(first_at, row.seconds + SLACK)
                self.assertEqual(second, first if row.tls else {"ok": VALID})


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
