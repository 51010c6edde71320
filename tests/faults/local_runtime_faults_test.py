"""Network faults met by the local model clients, through the real commands of the runner.

Clients and their real time-outs (QUORVEX_TIMEOUT_CEILING_MS=3000 stands in for the longer ones,
so a stall is shown to end without waiting minutes):
- Ollama `local_llm_probe` and `local_llm_list_models`: /api/tags, 5 s per request. That is a
  time-out of the request itself, which the ceiling does not shorten: these rows wait the real 5 s.
- Ollama `local_llm_generate`: 120 s for the whole request, 3 s under the ceiling.
- MLX-LM `local_mlx_probe`: /v1/models, 5 s, 3 s under the ceiling.
- `local_llm_chat` (Ollama NDJSON and MLX-LM SSE): 120 s of silence and 30 min in all; under the
  ceiling 3 s in all and 1.5 s of silence (the silence limit stays below the total).

Each row runs one runner process in script mode: the command against the misbehaving server, then,
once the user has seen its outcome, the same command against a healthy server, which must answer
as usual. What the user sees is asserted exactly (libcurl's own wording as it prints here), and
the time until they see it is bounded by the client's time-out.
"""

from __future__ import annotations

import os
import sys
import unittest
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_rows import Answer, FaultServer, answered, closed, run_command, run_rows  # noqa: E402

RUNNER = os.environ.get("QUORVEX_INVOKE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "quorvex-loomi-invoke")

# libcurl's words for the faults, as this machine's libcurl prints them.
EMPTY_REPLY = "Server returned nothing (no headers, no data): Empty reply from server"
RESET = "Failure when receiving data from the peer: Recv failure: Connection reset by peer"
CUT = "Transferred a partial file: transfer closed with outstanding read data remaining"
BAD_GZIP = ("Unrecognized or bad HTTP Content or Transfer-Encoding: Error while processing content "
            "unencoding: invalid stored block lengths")
HUGE_HEADER = "Out of memory: the response head has a line larger than libcurl accepts"
UNTRUSTED = ("SSL peer certificate or SSH remote key was not OK: SSL certificate problem: "
             "self-signed certificate")
LOOP = "too many redirects"


def parse_error(column: int, why: str) -> str:
    return (f"[json.exception.parse_error.101] parse error at line 1, column {column}: "
            f"syntax error while parsing value - invalid string: {why}")


BAD_BYTE = "ill-formed UTF-8 byte"
RAW_NUL = "control character U+0000 (NUL) must be escaped to \\u0000"


def column_of(body: bytes, byte: bytes) -> int:
    """The column the JSON reader names for `byte`: counted from the start of the JSON value
    (after an event's "data: ")."""
    return body.removeprefix(b"data: ").index(byte) + 1


@dataclass(frozen=True)
class Client:
    name: str
    command: str
    content_type: str
    good: list[bytes]        # a healthy reply body, in the pieces a stream sends
    bad_utf8: bytes          # the reply with an invalid UTF-8 byte inside a JSON string
    raw_nul: bytes           # the reply with a raw NUL inside a JSON string
    timeout: float           # the client's time-out under the ceiling, in seconds
    streams: bool = False

    def args(self, base_url: str) -> dict:
        if self.command == "local_llm_chat":
            server = "mlx" if self.name.startswith("mlx") else "ollama"
            return {"model": "m", "prompt": "hi", "baseUrl": base_url, "server": server}
        if self.command == "local_llm_generate":
            return {"model": "m", "prompt": "hi", "baseUrl": base_url}
        return {"baseUrl": base_url}


TAGS = b'{"models":[{"name":"llama3:8b","size":1}]}'
MLX_MODELS = b'{"object":"list","data":[{"id":"mlx-community/Qwen"}]}'
OLLAMA_CHAT = [b'{"model":"m","message":{"role":"assistant","content":"Hel"},"done":false}\n',
               b'{"model":"m","message":{"role":"assistant","content":"lo"},"done":true}\n']
MLX_CHAT = [b'data: {"choices":[{"delta":{"content":"Hel"}}]}\n\n',
            b'data: {"choices":[{"delta":{"content":"lo"}}]}\n\n', b'data: [DONE]\n\n']

CLIENTS = {
    c.name: c for c in [
        Client("ollama probe", "local_llm_probe", "application/json", [TAGS],
               b'{"models":[{"name":"\xff","size":1}]}', b'{"models":[{"name":"a\x00","size":1}]}',
               timeout=5),
        Client("ollama list", "local_llm_list_models", "application/json", [TAGS],
               b'{"models":[{"name":"\xff","size":1}]}', b'{"models":[{"name":"a\x00","size":1}]}',
               timeout=5),
        Client("ollama generate", "local_llm_generate", "application/json",
               [b'{"model":"m","response":"Hello","done":true}'],
               b'{"model":"m","response":"\xff","done":true}',
               b'{"model":"m","response":"a\x00","done":true}', timeout=3),
        Client("mlx probe", "local_mlx_probe", "application/json", [MLX_MODELS],
               b'{"data":[{"id":"\xff"}]}', b'{"data":[{"id":"a\x00"}]}', timeout=3),
        Client("ollama chat", "local_llm_chat", "application/x-ndjson", OLLAMA_CHAT,
               b'{"message":{"role":"assistant","content":"\xff"},"done":true}\n',
               b'{"message":{"role":"assistant","content":"a\x00"},"done":true}\n',
               timeout=3, streams=True),
        Client("mlx chat", "local_llm_chat", "text/event-stream", MLX_CHAT,
               b'data: {"choices":[{"delta":{"content":"\xff"}}]}\n\ndata: [DONE]\n\n',
               b'data: {"choices":[{"delta":{"content":"a\x00"}}]}\n\ndata: [DONE]\n\n',
               timeout=3, streams=True),
    ]
}
SILENCE = 1.5  # the chat's silence limit under the ceiling

# The faults, each built for a client. A stall or drip body is the healthy one repeated, so it
# outlasts every time-out.
FAULTS = {
    "refused": lambda c: Answer.fault("refuse"),
    "closed before any byte": lambda c: Answer.fault("close_before_byte"),
    "reset in the headers": lambda c: Answer.fault("reset_in_headers"),
    "stall past the time-out": lambda c: Answer.fault(
        "stall_after_headers", body=b"".join(c.good), stall_seconds=30,
        headers=[("Content-Type", c.content_type)]),
    "short stall, then the body": lambda c: Answer.fault(
        "stall_after_headers", body=b"".join(c.good), stall_seconds=0.5 if c.streams else 1,
        headers=[("Content-Type", c.content_type)]),
    "drip": lambda c: Answer.fault("drip", body=b"".join(c.good) * 40, drip_seconds=1,
                                   headers=[("Content-Type", c.content_type)]),
    "chunked body cut": lambda c: Answer.fault("chunked_cut", body=c.good[:1] if c.streams
                                               else [c.good[0][:10]]),
    "gzip that does not inflate": lambda c: Answer.fault("bad_gzip", body=b"".join(c.good)),
    "invalid UTF-8 in the JSON": lambda c: Answer.reply(200, c.bad_utf8, content_type=c.content_type),
    "NUL in the JSON": lambda c: Answer.reply(200, c.raw_nul, content_type=c.content_type),
    "200 KB header line": lambda c: Answer.fault("huge_header"),
    "429, Retry-After in seconds": lambda c: Answer.retry_after(429, seconds=7),
    "503, Retry-After as a date": lambda c: Answer.retry_after(503, date_in=60),
    "redirect loop": lambda c: Answer.fault("redirect_loop"),
    "untrusted certificate": lambda c: Answer.reply(200, b"".join(c.good), content_type=c.content_type),
}


# -- what the user sees ---------------------------------------------------------------------------
def probe(url: str, running: bool, error: str | None, models=()) -> dict:
    return {"ok": {"running": running, "models": list(models), "base_url": url, "error": error}}


def generated(error: str | None) -> dict:
    # duration_ms is checked apart: it is how long the request took.
    return {"ok": {"response": "" if error else "Hello", "model": "m", "done": error is None,
                   "fallback_to_cloud": error is not None, "error": error}}


def chat(*middle: tuple[str, str], text: str = "", started: bool = True) -> list[tuple[str, str]]:
    head = [("message_start", "")] if started else []
    return head + list(middle) + [("stream_complete", text)]


OLLAMA_DOWN = "Ollama is not running at the specified address"
MLX_DOWN = "mlx_lm.server is not running at the specified address"
HEALTHY = {
    "ollama probe": lambda url: probe(url, True, None, ["llama3:8b"]),
    "ollama list": lambda url: {"ok": ["llama3:8b"]},
    "ollama generate": lambda url: generated(None),
    "mlx probe": lambda url: probe(url, True, None, ["mlx-community/Qwen"]),
    "ollama chat": lambda url: chat(("text_delta", "Hel"), ("text_delta", "lo"), text="Hello"),
    "mlx chat": lambda url: chat(("text_delta", "Hel"), ("text_delta", "lo"), text="Hello"),
}


def failed(client: str, reason: str | None, url: str):
    """What each client shows for a failure; `reason` None: its "not running" answer."""
    prefix = "mlx: " if client.startswith("mlx") else "ollama: "
    if client == "ollama probe":
        return probe(url, False, prefix + reason if reason else OLLAMA_DOWN)
    if client == "mlx probe":
        return probe(url, False, prefix + reason if reason else MLX_DOWN)
    if client == "ollama list":
        return {"error": prefix + (reason or "connection refused (is Ollama running?)")}
    if client == "ollama generate":
        return generated(prefix + (reason or "connection refused (is Ollama running?)"))
    down = OLLAMA_DOWN if client == "ollama chat" else MLX_DOWN
    return chat(("error", prefix + reason if reason else down), started=False)


@dataclass(frozen=True)
class Row:
    client: str
    fault: str
    # The client's outcome as (url -> what the user sees); None: the healthy answer.
    seen: object
    # Seconds until the user sees it: at least (a time-out is really waited for), at most.
    at_least: float = 0.0
    at_most: float = 0.0
    requests: int | None = None  # how many requests reached the server, where it matters

    @property
    def name(self) -> str:
        return f"{self.client}: {self.fault}"


SLACK = 4.0  # for a loaded two-core machine: process start-up and scheduling


def reason_rows(client: str, reasons: dict[str, str | None]) -> list[Row]:
    """Rows whose outcome is the client's failure with `reason`, seen before the time-out."""
    timeout = CLIENTS[client].timeout
    return [Row(client, fault, lambda url, r=reason: failed(client, r, url), at_most=timeout + SLACK,
                requests=REQUESTS.get((client, fault)))
            for fault, reason in reasons.items()]


# Retries would show as more requests; a probe first asks whether the server answers at all.
REQUESTS = {(c, f): 1 for c in CLIENTS for f in ("429, Retry-After in seconds",
                                                 "503, Retry-After as a date")}
REQUESTS.update({(c, "redirect loop"): 11 for c in CLIENTS})
REQUESTS.update({(c, "untrusted certificate"): 0 for c in CLIENTS})


def timing_rows(client: str, stall: object, drip: object, stall_wait: float) -> list[Row]:
    timeout = CLIENTS[client].timeout
    return [
        Row(client, "stall past the time-out", stall, at_least=stall_wait - 0.2,
            at_most=stall_wait + SLACK),
        Row(client, "short stall, then the body", None, at_least=0.4, at_most=timeout + SLACK),
        Row(client, "drip", drip, at_least=timeout - 0.2, at_most=timeout + SLACK),
    ]


def parse_failures(client: str, prefix: str) -> dict[str, str]:
    c = CLIENTS[client]
    return {"invalid UTF-8 in the JSON": prefix + parse_error(column_of(c.bad_utf8, b"\xff"), BAD_BYTE),
            "NUL in the JSON": prefix + parse_error(column_of(c.raw_nul, b"\x00"), RAW_NUL)}


DECODING = "error decoding response body: "
NETWORK = {"chunked body cut": CUT, "gzip that does not inflate": BAD_GZIP}
REFUSALS = {"closed before any byte": EMPTY_REPLY, "reset in the headers": RESET,
            "200 KB header line": HUGE_HEADER, "429, Retry-After in seconds": "HTTP 429",
            "503, Retry-After as a date": "HTTP 503", "redirect loop": LOOP,
            "untrusted certificate": UNTRUSTED}
TIMED_OUT = "request timed out"


def probe_rows(client: str) -> list[Row]:
    # The probe asks twice: whether the server answers (any failure: "not running"), then for the
    # models, whose failure is the reason.
    not_there = {"refused": None, **{fault: None for fault in REFUSALS}}
    reasons = {**not_there, **NETWORK, **parse_failures(client, DECODING)}
    timed_out = lambda url: failed(client, TIMED_OUT, url)  # noqa: E731
    return reason_rows(client, reasons) + timing_rows(client, timed_out, timed_out,
                                                      CLIENTS[client].timeout)


def plain_rows(client: str) -> list[Row]:
    reasons = {"refused": None, **REFUSALS, **NETWORK, **parse_failures(client, DECODING)}
    timed_out = lambda url: failed(client, TIMED_OUT, url)  # noqa: E731
    return reason_rows(client, reasons) + timing_rows(client, timed_out, timed_out,
                                                      CLIENTS[client].timeout)


def chat_rows(client: str, prefix: str, utf8_seen: list) -> list[Row]:
    stream = {fault: prefix + why for fault, why in {
        "closed before any byte": EMPTY_REPLY, "reset in the headers": RESET,
        "200 KB header line": HUGE_HEADER, "429, Retry-After in seconds": "HTTP 429",
        "503, Retry-After as a date": "HTTP 503", "redirect loop": LOOP,
        "untrusted certificate": UNTRUSTED}.items()}
    rows = [Row(client, fault, chat(("error", text), started=False),
                at_most=CLIENTS[client].timeout + SLACK, requests=REQUESTS.get((client, fault)))
            for fault, text in stream.items()]
    rows.append(Row(client, "refused", lambda url: failed(client, None, url),
                    at_most=CLIENTS[client].timeout + SLACK))
    rows += [
        # The first piece arrived whole before the cut: the user keeps it.
        Row(client, "chunked body cut", chat(("text_delta", "Hel"), ("error", prefix + CUT),
                                             text="Hel"), at_most=SLACK),
        Row(client, "gzip that does not inflate", chat(("error", prefix + BAD_GZIP)), at_most=SLACK),
        Row(client, "invalid UTF-8 in the JSON", utf8_seen, at_most=SLACK),
        Row(client, "NUL in the JSON",
            chat(("error", parse_failures(client, prefix + "the reply is not readable: ")
                  ["NUL in the JSON"])), at_most=SLACK),
    ]
    silent = chat(("error", f"the server went silent: nothing arrived for {int(SILENCE * 1000)} ms"))
    return rows + timing_rows(client, silent, chat(("error", prefix + TIMED_OUT)), SILENCE)


ROWS = (
    probe_rows("ollama probe")
    + plain_rows("ollama list")
    + plain_rows("ollama generate")
    + probe_rows("mlx probe")
    # Ollama's lines are read as JSON, which refuses the byte; MLX-LM's events are read as text
    # first, which mends it into U+FFFD as the event-stream format asks.
    + chat_rows("ollama chat", "ollama: ",
                chat(("error", parse_failures("ollama chat", "ollama: the reply is not readable: ")
                      ["invalid UTF-8 in the JSON"])))
    + chat_rows("mlx chat", "mlx: ", chat(("text_delta", "\ufffd"), text="\ufffd"))
)


def seen_by_user(client: Client, outcome, step: int):
    """The user's view of the `step`th command of the script (0 or 1), and when it appeared."""
    if not client.streams:
        at, answer = outcome.answers()[step]
        if client.command == "local_llm_generate" and "ok" in answer:
            answer = {"ok": {k: v for k, v in answer["ok"].items() if k != "duration_ms"}}
        return answer, at
    query_id = outcome.answers()[step][1]["ok"]["query_id"]
    mine = [(at, e["payload"]) for at, e in outcome.lines
            if e.get("event") == "stream-chunk" and e["payload"]["query_id"] == query_id]
    view = [(c["event_type"], c.get("error", c.get("text", ""))) for _, c in mine]
    return view, mine[-1][0]


def run_row(row: Row):
    client = CLIENTS[row.client]
    healthy_answer = Answer.reply(200, client.good, content_type=client.content_type)
    done = closed if client.streams else answered
    with FaultServer([FAULTS[row.fault](client)], tls=row.fault == "untrusted certificate") as bad, \
            FaultServer([healthy_answer]) as good:
        outcome = run_command(RUNNER, "", {}, script=[
            {"command": client.command, "args": client.args(bad.url(""))},
            {"until": done(1)},
            {"command": client.command, "args": client.args(good.url(""))},
            {"until": done(2)},
        ], timeout=60)
        return outcome, bad.url(""), good.url(""), len(bad.requests)


class LocalRuntimeFaults(unittest.TestCase):
    def test_rows(self):
        results = run_rows(ROWS, run_row, workers=8)
        for row, result in results:
            with self.subTest(row.name):
                if isinstance(result, Exception):
                    raise result
                outcome, bad_url, good_url, requests = result
                client = CLIENTS[row.client]
                view, at = seen_by_user(client, outcome, 0)
                expected = row.seen(bad_url) if callable(row.seen) else row.seen
                self.assertEqual(view, expected if expected is not None
                                 else HEALTHY[row.client](bad_url))
                self.assertGreaterEqual(at, row.at_least)
                self.assertLessEqual(at, row.at_most)
                if client.command == "local_llm_generate":
                    self.assertLessEqual(outcome.answers()[0][1]["ok"]["duration_ms"], at * 1000)
                if row.requests is not None:
                    self.assertEqual(requests, row.requests)
                # Still usable: the same command against a healthy server answers as usual.
                after, _ = seen_by_user(client, outcome, 1)
                self.assertEqual(after, HEALTHY[row.client](good_url))
                self.assertEqual(outcome.exit_code, 0, outcome.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        RUNNER = sys.argv.pop(1)
    unittest.main()
