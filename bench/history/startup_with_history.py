#!/usr/bin/env python3
"""Start-up and memory of the application with a large history next to none, measured as
bench/startup/run.py measures them (exec to the page's first bridge call; RSS and PSS over the
application and its WebKit processes once idle), and beside them the time from exec to the
moment the core has opened the history store for the page's first history command (the first
line the history logs, which says how the store opened). Three profiles, interleaved run by run:

- no history file at all (a new user);
- an empty store (the file the core creates on its first history command);
- the store bench-history generates (10,000 conversations, 200,000 messages by default),
  copied into the profile's data folder before each start.

The store opens lazily, on the first history command and on a thread of its own, so the three
should start alike; the spread (lowest to highest run) says how much is noise.

Usage: bench/history/startup_with_history.py [BUILD_DIR] [--runs N]   (inside dbus-run-session)
Needs BUILD_DIR/bench-history (which builds the history file once, into BUILD_DIR, if needed).
Figures only: nothing here passes or fails.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from harness import Xvfb  # noqa: E402
from run import IDLE_SECONDS, memory_kib  # noqa: E402

APP_FOLDER = "com.quorvex.loomi"
FIRST_CALL = "bridge call"
# The log target of the history; its first line reports the store's opening.
STORE_OPENED = "quorvex_loomi::history:"


def measure(command, env, prepare=None):
    """One start in a fresh profile, filled by `prepare(profile)` first: seconds to the first bridge
    call and to the store's opening (None if the page asked no history command while idle), then
    RSS and PSS in KiB once idle."""
    profile = tempfile.mkdtemp(prefix="loomi-bench-")
    env = dict(env, HOME=profile, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
               XDG_CONFIG_HOME=f"{profile}/config", NO_AT_BRIDGE="1")
    if prepare is not None:
        prepare(profile)
    seen = {}
    first_call = threading.Event()
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                               text=True, start_new_session=True)

    def read():
        for line in process.stdout:
            for marker in (FIRST_CALL, STORE_OPENED):
                if marker in line and marker not in seen:
                    seen[marker] = time.monotonic() - started
            if FIRST_CALL in seen:
                first_call.set()
        first_call.set()

    threading.Thread(target=read, daemon=True).start()
    try:
        first_call.wait(60)
        if FIRST_CALL not in seen:
            raise RuntimeError(f"{command[0]} ended before its first call")
        time.sleep(IDLE_SECONDS)
        rss, pss = memory_kib(process.pid)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return seen[FIRST_CALL], seen.get(STORE_OPENED), rss, pss


def data_folder(profile):
    folder = os.path.join(profile, "data", APP_FOLDER)
    os.makedirs(folder, exist_ok=True)
    return folder


def spread(values):
    values = [value for value in values if value is not None]
    if not values:
        return f"{'-':>12} {'-':>14}"
    return f"{statistics.median(values):12.3f} {f'{min(values):.2f}-{max(values):.2f}':>14}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    large = subprocess.run([os.path.join(build, "bench-history"), "--cached-file"], check=True,
                           capture_output=True, text=True).stdout.strip()
    print(f"large history: {large} ({os.path.getsize(large) / 2**20:.0f} MiB)", flush=True)

    def empty_store(profile):
        env = dict(os.environ, HOME=profile, XDG_DATA_HOME=os.path.join(profile, "data"))
        subprocess.run([os.path.join(build, "quorvex-loomi-invoke"), "history_status"], env=env, check=True,
                       capture_output=True)

    def large_store(profile):
        copy = os.path.join(data_folder(profile), "history.sqlite3")
        shutil.copyfile(large, copy)
        # On disk before the start: the system writing the copy back would slow the start down.
        with open(copy, "rb") as written:
            os.fsync(written.fileno())

    variants = {"no history file": None, "empty store": empty_store, "large store": large_store}
    with Xvfb() as xvfb:
        env = dict(os.environ, DISPLAY=xvfb.display,
                   QUORVEX_LOG="quorvex_loomi::shell=debug,quorvex_loomi::history=info")
        command = [os.path.join(build, "quorvex-loomi")]
        measure(command, env)  # warm the caches once; not counted
        results = {name: [] for name in variants}
        for _ in range(args.runs):
            for name, prepare in variants.items():
                results[name].append(measure(command, env, prepare))

    print(f"{'profile':16} {'start-up s':>12} {'(low-high)':>14} {'store open s':>12} {'(low-high)':>14} "
          f"{'RSS MiB':>8} {'PSS MiB':>8}   ({args.runs} runs, medians)")
    for name, runs in results.items():
        print(f"{name:16} {spread([run[0] for run in runs])} {spread([run[1] for run in runs])} "
              f"{statistics.median(run[2] for run in runs) / 1024:8.1f} "
              f"{statistics.median(run[3] for run in runs) / 1024:8.1f}")
    ratio = statistics.median(r[0] for r in results["large store"]) / statistics.median(
        r[0] for r in results["no history file"])
    print(f"large store / no history file: start-up {ratio:.2f}x")


if __name__ == "__main__":
    main()
