"""Network faults met by the relay client, through the real `quorvex_query` and
`quorvex_validate_key` commands of the headless runner.

The relay's time-out is 120 s per attempt within a failover budget of 150 s; the runner runs with
QUORVEX_TIMEOUT_CEILING_MS (3 s here, see fault_rows.py), which stands in for it, so a stall or a
drip is shown to end at the time-out in seconds. Transport failures and 429/500/502/503/504 are
tried three times with waits of 1 s and 2 s; Retry-After is not read (the waits are the relay's
own). The relay's query answers only after the reply's last piece, so a failure's text is the
command's answer, after the one "message_start" chunk.

Each row: the fault, then in the same runner process the same command against the mended server,
which must answer correctly. Texts are exact; `{port}` is the server's port, `{ms}` libcurl's
measured milliseconds (checked against the time-out).

    python3 relay_faults_test.py build/quorvex-loomi-invoke
"""

from __future__ import annotations

import json
import os
import re
import sys
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_rows import TIMEOUT_CEILING_MS, Answer, FaultServer, answered, run_command, run_rows  # noqa: E402

RUNNER = ""
REPLY = {"response": "hi there", "model": "m1", "usage": {"input_tokens": 1, "output_tokens": 2}}
GOOD = json.dumps(REPLY).encode()
# The drip rows run with a ceiling half way between two bytes, so the count libcurl reports is fixed.
DRIP_CEILING_MS = 3500
ATTEMPTS = 3
RETRY_WAITS = 1 + 2
# Start-up of the runner and a loaded two-core machine.
SLACK = 6.0


@dataclass
class Row:
    name: str
    answers: list[Answer]
    # One attempt's failure text (repeated for each of the three attempts), or the whole answer
    # when `whole` is set; None: the command succeeds with REPLY.
    failure: str | None = None
    # The failure is the chat reply's reader's: key validation reads only the status.
    whole: bool = False
    # Longest a single attempt may take before the client gives up.
    attempt_seconds: float = 0.5
    retried: bool = True
    tls: bool = False
    ceiling_ms: int = TIMEOUT_CEILING_MS
    # Expected pause before the second request (a retry the relay waited for), in seconds.
    waited: float | None = None
    response: str = REPLY["response"]


def stall_text(received: int, total: int) -> str:
    return (f"Failed to read response body: Timeout was reached: Operation timed out after {{ms}} "
            f"milliseconds with {received} out of {total} bytes received")


ROWS = [
    Row("refused", [Answer.fault("refuse")],
        "HTTP request failed: Couldn't connect to server: Failed to connect to 127.0.0.1 port "
        "{port} after {ms} ms: Couldn't connect to server"),
    Row("closed before any byte", [Answer.fault("close_before_byte")],
        "HTTP request failed: Server returned nothing (no headers, no data): Empty reply from server"),
    Row("reset in the headers", [Answer.fault("reset_in_headers")],
        "HTTP request failed: Failure when receiving data from the peer: Recv failure: "
        "Connection reset by peer"),
    Row("stall past the time-out", [Answer.fault("stall_after_headers", stall_seconds=30, body=GOOD)],
        stall_text(0, len(GOOD)), attempt_seconds=TIMEOUT_CEILING_MS / 1000 + 0.5),
    Row("stall shorter than the time-out", [Answer.fault("stall_after_headers", stall_seconds=1, body=GOOD)]),
    Row("drip one byte a second", [Answer.fault("drip", body=GOOD)], stall_text(4, len(GOOD)),
        attempt_seconds=DRIP_CEILING_MS / 1000 + 0.5, ceiling_ms=DRIP_CEILING_MS),
    Row("chunked body cut", [Answer.fault("chunked_cut", body=[b'{"response":', b'"hi'])],
        "Failed to read response body: Transferred a partial file: transfer closed with "
        "outstanding read data remaining"),
    Row("gzip that does not inflate", [Answer.fault("bad_gzip", body=GOOD)],
        "Failed to read response body: Unrecognized or bad HTTP Content or Transfer-Encoding: "
        "Error while processing content unencoding: invalid stored block lengths"),
    Row("invalid UTF-8 in the JSON", [Answer.reply(200, b'{"response":"caf\xc3\x28 \xff","model":"m1"}')],
        response="caf\ufffd( \ufffd"),
    Row("NUL inside the JSON", [Answer.reply(200, b'{"response":"a\x00b"}')],
        "Failed to parse response: [json.exception.parse_error.101] parse error at line 1, column "
        "15: syntax error while parsing value - invalid string: control character U+0000 (NUL) "
        "must be escaped to \\u0000 \u2014 body: {\"response\":\"a\x00b\"}", whole=True, retried=False),
    Row("200 KB header line", [Answer.fault("huge_header")],
        "HTTP request failed: Out of memory: the response head has a line larger than libcurl accepts"),
    Row("429, Retry-After in seconds", [Answer.retry_after(429, seconds=5), Answer.reply(200, GOOD)],
        waited=1.0),
    Row("429, Retry-After as a date", [Answer.retry_after(429, date_in=5), Answer.reply(200, GOOD)],
        waited=1.0),
    Row("503, Retry-After in seconds", [Answer.retry_after(503, seconds=5), Answer.reply(200, GOOD)],
        waited=1.0),
    Row("503 every time, Retry-After as a date", [Answer.retry_after(503, date_in=5)], "HTTP 503"),
    Row("redirect loop", [Answer.fault("redirect_loop")], "HTTP request failed: too many redirects"),
    Row("untrusted TLS certificate", [Answer.reply(200, GOOD)],
        "HTTP request failed: SSL peer certificate or SSH remote key was not OK: SSL certificate "
        "problem: self-signed certificate", tls=True),
]


def expected_failure(row: Row, url: str, prefix: str) -> str:
    if row.whole:
        return row.failure
    one = f"{url}: {row.failure}"
    return prefix + "All endpoints exhausted: " + "; ".join([one] * ATTEMPTS)


def bound(row: Row) -> float:
    if row.failure is None:
        return (row.waited or 0) + 2 * row.attempt_seconds + 1 + SLACK
    if not row.retried:
        return row.attempt_seconds + SLACK
    return ATTEMPTS * row.attempt_seconds + RETRY_WAITS + SLACK


def run_row(row: Row, command: str, args: dict):
    """The command against the fault, then against the mended server, in one runner process.

    The untrusted certificate cannot be mended (the URL stays https): there the same command is
    asked again and must be refused again, the same way."""
    with FaultServer(row.answers, tls=row.tls) as server:
        mend = (lambda: None) if row.tls else (lambda: server.switch_to([Answer.reply(200, GOOD)]))
        step = {"command": command, "args": args}
        outcome = run_command(
            RUNNER, "", {}, script=[step, {"until": answered(1)}, {"call": mend}, step],
            env={"QUORVEX_RELAY_URL": server.url("/production"),
                 "QUORVEX_TIMEOUT_CEILING_MS": str(row.ceiling_ms)})
        times = [r.at for r in server.requests]
        return outcome, server.url("/production"), server.port, times


class RelayFaults(unittest.TestCase):
    def check(self, command: str, args: dict, prefix: str, succeeded, reads_reply: bool):
        results = run_rows(ROWS, lambda row: run_row(row, command, args))
        for row, result in results:
            with self.subTest(row.name):
                if isinstance(result, Exception):
                    raise result
                outcome, url, port, times = result
                answers = outcome.answers()
                self.assertEqual(len(answers), 2, outcome.lines)
                (first_at, first), (_, second) = answers
                self.assertLess(first_at, bound(row), first)
                if row.failure is None or (row.whole and not reads_reply):
                    succeeded(self, first, row.response)
                else:
                    self.assert_text(first.get("error"), expected_failure(row, url, prefix), port, row)
                if row.waited is not None:
                    self.assertGreaterEqual(len(times), 2)
                    self.assertAlmostEqual(times[1] - times[0], row.waited, delta=0.9)
                if row.tls:
                    self.assert_text(second.get("error"), expected_failure(row, url, prefix), port, row)
                else:
                    succeeded(self, second, REPLY["response"])

    def assert_text(self, text, expected: str, port: int, row: Row):
        self.assertIsNotNone(text)
        pattern = re.escape(expected).replace(r"\{port\}", str(port)).replace(r"\{ms\}", r"(\d+)")
        match = re.fullmatch(pattern, text)
        self.assertIsNotNone(match, f"\n{text}\n!=\n{expected}")
        for ms in match.groups():
            # A refused connect takes no time; a time-out takes the ceiling and a little. libcurl
            # checks its deadline on its own clock, so it may report a few milliseconds under it.
            low = 0 if "connect" in expected else row.ceiling_ms - 50
            self.assertTrue(low <= int(ms) < low + 1000, text)

    def test_quorvex_query(self):
        def succeeded(test, answer, response):
            test.assertEqual(answer.get("ok", {}).get("response"), response, answer)
            test.assertEqual(answer["ok"]["model"], REPLY["model"])
        self.check("quorvex_query", {"params": {"prompt": "hi", "api_key": "k"}},
                   "All inference endpoints failed: ", succeeded, reads_reply=True)

    def test_quorvex_validate_key(self):
        def succeeded(test, answer, _response):
            test.assertEqual(answer, {"ok": "valid"})
        self.check("quorvex_validate_key", {"apiKey": "k"}, "Key validation failed: ", succeeded,
                   reads_reply=False)


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
