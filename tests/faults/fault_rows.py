"""Runs rows of a network fault table through the real commands of the headless runner.

A row names a fault the network or a server can produce, the command that meets it, and what the
user then sees. Each row gets a fault server of its own and a runner process of its own, so the
rows of a table run side by side; a row's time is measured from the start of its process to its
outcome line.

The runner starts with QUORVEX_TIMEOUT_CEILING_MS (see the README), which caps every client's
total time-out, so a stall or a drip is shown to end at the time-out without waiting minutes.
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from fault_server import Answer, FaultServer  # noqa: E402,F401  (re-exported for the tables)

# The ceiling the tables run with: short enough for a test, long enough that a loaded machine
# still answers a healthy request well within it.
TIMEOUT_CEILING_MS = 3000


@dataclass
class Outcome:
    ok: object = None
    error: str | None = None
    events: list[dict] = field(default_factory=list)
    seconds: float = 0.0
    exit_code: int = 0
    stderr: str = ""
    # Every line the runner printed, in order, with the seconds from the start of its process to
    # the line's arrival: how long the user waited for each answer of a script.
    lines: list[tuple[float, dict]] = field(default_factory=list)

    def answers(self) -> list[tuple[float, dict]]:
        """The script's answers in order, each {"ok": ...} or {"error": ...}, with its time."""
        return [(at, line) for at, line in self.lines if "event" not in line]

    def chunks(self) -> list[dict]:
        return [e["payload"] for e in self.events if e.get("event") == "stream-chunk"]

    def chunk_kinds(self) -> list[str]:
        return [c.get("event_type", "?") for c in self.chunks()]


def run_command(runner: str, command: str, args: dict, env: dict | None = None,
                timeout: float = 120, script: list[dict] | None = None) -> Outcome:
    """One command (or, with `script`, the runner's script mode) with `args` on standard input.

    Runs in a data folder of its own; QUORVEX_TIMEOUT_CEILING_MS is set unless `env` sets it.
    Besides the runner's own lines, a script may hold two steps for this driver, which write
    nothing: {"until": predicate} waits until predicate(records printed so far) holds (see
    `answered` and `closed`), {"call": function} calls function() then, e.g. to mend the server
    before the next command. Lines after such a step are written only once it is done.
    """
    with tempfile.TemporaryDirectory(prefix="fault-row-") as home:
        full_env = {k: v for k, v in os.environ.items()
                    if k not in ("ANTHROPIC_API_KEY", "QUORVEX_API_KEY", "ANTHROPIC_BASE_URL",
                                 "QUORVEX_API_BASE", "QUORVEX_RELAY_URL")}
        full_env.update({"XDG_DATA_HOME": home, "XDG_CONFIG_HOME": home, "XDG_CACHE_HOME": home,
                         "QUORVEX_TIMEOUT_CEILING_MS": str(TIMEOUT_CEILING_MS),
                         "QUORVEX_LOG": "off"})
        full_env.update(env or {})
        if script is not None:
            argv = [runner, "--script", "-"]
            steps = list(script)
        else:
            argv = [runner, command, "-"]
            steps = [args]
        started = time.monotonic()
        outcome = _run_stamping_lines(argv, steps, full_env, timeout, started)
        outcome.seconds = time.monotonic() - started
    for _, record in outcome.lines:
        if "event" in record:
            outcome.events.append(record)
        elif "ok" in record:
            outcome.ok = record["ok"]
        elif "error" in record:
            outcome.error = record["error"]
    return outcome


def answered(count: int):
    """An `until` predicate: the runner has printed `count` answers."""
    return lambda records: sum("event" not in r for r in records) >= count


def closed(count: int):
    """An `until` predicate: `count` streams have sent their closing chunk."""
    return lambda records: sum(r.get("event") == "stream-chunk"
                               and r["payload"].get("event_type") == "stream_complete"
                               for r in records) >= count


def _run_stamping_lines(argv: list[str], steps: list, env: dict, timeout: float,
                        started: float) -> Outcome:
    """Runs the runner, feeding it `steps`, noting when each line of its standard output arrived.

    Standard output is read as bytes and decoded strictly, and each line parsed as JSON, so a line
    that is not UTF-8 or not JSON fails the row instead of being mended on the way in."""
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    outcome = Outcome()
    printed = threading.Condition()
    failures: list[BaseException] = []
    errors: list[bytes] = []

    def read_lines():
        try:
            for raw in iter(process.stdout.readline, b""):
                record = json.loads(raw.decode("utf-8"))
                with printed:
                    outcome.lines.append((time.monotonic() - started, record))
                    printed.notify_all()
        except (UnicodeDecodeError, ValueError) as failure:
            failures.append(failure)
            process.kill()
        finally:
            with printed:
                printed.notify_all()

    reader = threading.Thread(target=read_lines, daemon=True)
    reader.start()
    drain = threading.Thread(target=lambda: errors.append(process.stderr.read()), daemon=True)
    drain.start()
    killer = threading.Timer(timeout, process.kill)
    killer.start()
    try:
        for step in steps:
            if "until" in step:
                with printed:
                    printed.wait_for(lambda: step["until"]([r for _, r in outcome.lines])
                                     or not reader.is_alive())
            elif "call" in step:
                step["call"]()
            else:
                process.stdin.write((json.dumps(step) + "\n").encode())
                process.stdin.flush()
        process.stdin.close()
        outcome.exit_code = process.wait()
        reader.join(timeout=5)
    finally:
        killer.cancel()
        process.kill()
        drain.join(timeout=5)
        process.stdout.close()
        process.stderr.close()
    if failures:
        raise failures[0]
    if outcome.exit_code == -9:
        raise subprocess.TimeoutExpired(argv, timeout)
    outcome.stderr = b"".join(errors).decode("utf-8", "replace")
    return outcome


def run_rows(rows: list, run_one, workers: int = 6) -> list[tuple[object, object]]:
    """Runs `run_one(row)` for every row side by side; returns (row, result or exception)."""
    def guarded(row):
        try:
            return row, run_one(row)
        except Exception as failure:  # noqa: BLE001 - reported against its row by the caller
            return row, failure
    with ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(guarded, rows))
