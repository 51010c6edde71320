"""Network faults met by `jira_http`, through the real command of the runner.

`jira_http` carries the page's Jira requests: plain http only to this machine (so the stand-in is
reached as the command allows), https anywhere with certificates checked. Its time-out is 30 s for
the whole exchange; QUORVEX_TIMEOUT_CEILING_MS=3000 stands in for it, and the time-out text names
the 3 s really waited. A reply of any status is an answer ({"status", "statusText", "body"}), so a
429 or 503 is handed to the page as it came, Retry-After and all, without a retry; only a failed
exchange is an error.

Each row runs one runner process in script mode: the request against the misbehaving server, then,
once the user has its outcome, the same request against a healthy server, which must answer as
usual. The outcome is asserted exactly (libcurl's wording as it prints here, the port taken from
the server); only the milliseconds libcurl took to be refused are free.
"""

from __future__ import annotations

import os
import re
import sys
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_rows import Answer, FaultServer, answered, run_command, run_rows  # noqa: E402

RUNNER = os.environ.get("QUORVEX_INVOKE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "quorvex-loomi-invoke")

TIMEOUT = 3.0  # 30 s, under the ceiling
SLACK = 4.0    # for a loaded two-core machine
GOOD = b'{"accountId":"a1","displayName":"Ada"}'
FAILED = "The Jira request failed: "


def answer(status: int, status_text: str, body: str) -> dict:
    return {"ok": {"status": status, "statusText": status_text, "body": body}}


def failure(text: str) -> dict:
    return {"error": text}


@dataclass(frozen=True)
class Row:
    name: str
    fault: Answer
    seen: object           # what the user sees, or a function of the server's port giving it
    at_least: float = 0.0  # seconds: a time-out is really waited for
    at_most: float = SLACK
    requests: int | None = None
    tls: bool = False


ROWS = [
    Row("refused", Answer.fault("refuse"),
        lambda port: failure("Could not connect to Jira: Couldn't connect to server: Failed to "
                             f"connect to 127.0.0.1 port {port} after <ms> ms: Couldn't connect "
                             "to server"), requests=0),
    Row("closed before any byte", Answer.fault("close_before_byte"),
        failure(FAILED + "Server returned nothing (no headers, no data): Empty reply from server")),
    Row("reset in the headers", Answer.fault("reset_in_headers"),
        failure(FAILED + "Failure when receiving data from the peer: Recv failure: Connection "
                         "reset by peer")),
    Row("stall past the time-out", Answer.fault("stall_after_headers", body=GOOD, stall_seconds=30),
        failure("Jira did not answer within 3 seconds"), at_least=TIMEOUT - 0.2,
        at_most=TIMEOUT + SLACK),
    Row("short stall, then the body", Answer.fault("stall_after_headers", body=GOOD, stall_seconds=1),
        answer(200, "OK", GOOD.decode()), at_least=0.9, at_most=TIMEOUT + SLACK),
    Row("drip", Answer.fault("drip", body=GOOD * 20, drip_seconds=1),
        failure("Jira did not answer within 3 seconds"), at_least=TIMEOUT - 0.2,
        at_most=TIMEOUT + SLACK),
    Row("chunked body cut", Answer.fault("chunked_cut", body=[GOOD[:10]]),
        failure(FAILED + "Transferred a partial file: transfer closed with outstanding read data "
                         "remaining")),
    Row("gzip that does not inflate", Answer.fault("bad_gzip", body=GOOD),
        failure(FAILED + "Unrecognized or bad HTTP Content or Transfer-Encoding: Error while "
                         "processing content unencoding: invalid stored block lengths")),
    # The body is carried as text: bytes that are not UTF-8 reach the page as U+FFFD, a raw NUL as
    # itself (escaped in the JSON line), for the page's reader to refuse.
    Row("invalid UTF-8 in the JSON", Answer.reply(200, b'{"displayName":"\xff\xfeA"}'),
        answer(200, "OK", '{"displayName":"\ufffd\ufffdA"}')),
    Row("NUL in the JSON", Answer.reply(200, b'{"displayName":"a\x00b"}'),
        answer(200, "OK", '{"displayName":"a\x00b"}')),
    Row("200 KB header line", Answer.fault("huge_header"),
        failure(FAILED + "Out of memory: the response head has a line larger than libcurl accepts")),
    Row("429, Retry-After in seconds", Answer.retry_after(429, seconds=7, body="slow down"),
        answer(429, "Too Many Requests", "slow down"), requests=1),
    Row("503, Retry-After as a date", Answer.retry_after(503, date_in=60, body="maintenance"),
        answer(503, "Service Unavailable", "maintenance"), requests=1),
    Row("redirect loop", Answer.fault("redirect_loop"), failure(FAILED + "too many redirects"),
        requests=11),
    Row("untrusted certificate", Answer.reply(200, GOOD),
        failure(FAILED + "SSL peer certificate or SSH remote key was not OK: SSL certificate "
                         "problem: self-signed certificate"), requests=0, tls=True),
]


def request(url: str) -> dict:
    return {"command": "jira_http",
            "args": {"method": "GET", "url": url + "/rest/api/3/myself",
                     "headers": {"Accept": "application/json", "Authorization": "Basic YTpi"},
                     "body": None}}


def run_row(row: Row):
    with FaultServer([row.fault], tls=row.tls) as bad, FaultServer([Answer.reply(200, GOOD)]) as good:
        outcome = run_command(RUNNER, "", {}, script=[
            request(bad.url()), {"until": answered(1)}, request(good.url()), {"until": answered(2)},
        ], timeout=60)
        return outcome, bad.port, len(bad.requests)


class JiraFaults(unittest.TestCase):
    def test_rows(self):
        for row, result in run_rows(ROWS, run_row, workers=8):
            with self.subTest(row.name):
                if isinstance(result, Exception):
                    raise result
                outcome, port, requests = result
                (at, seen), (_, after) = outcome.answers()
                expected = row.seen(port) if callable(row.seen) else row.seen
                if "error" in expected and "<ms>" in expected["error"]:
                    pattern = re.escape(expected["error"]).replace("<ms>", r"\d+")
                    self.assertRegex(seen.get("error", ""), f"^{pattern}$")
                else:
                    self.assertEqual(seen, expected)
                self.assertGreaterEqual(at, row.at_least)
                self.assertLessEqual(at, row.at_most)
                if row.requests is not None:
                    self.assertEqual(requests, row.requests)
                self.assertEqual(after, answer(200, "OK", GOOD.decode()))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        RUNNER = sys.argv.pop(1)
    unittest.main()
