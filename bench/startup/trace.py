#!/usr/bin/env python3
"""Where the application's start-up time goes: one start in a fresh profile, its debug log laid on
a time line from exec, with what the X server's screen showed beside it (a window on the screen,
the interface drawn; see screen_colours.py).

The log's own time stamps are used, so the lines keep their times however late they are read.
Milestones worth knowing: "logging ready" (the program is loaded and main runs), "GTK ready",
"web process launching", "served /index.html" and the page's files, "window main: load ...",
the first "bridge call" (the page's first script runs), "bridge call local_mlx_probe" and
"history_status" (effects of the interface's first render), then the screen's "interface drawn".

Usage: bench/startup/trace.py [BUILD_DIR] [--runs N]   (inside dbus-run-session)
"""
import argparse
import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import Xvfb  # noqa: E402
from screen_colours import DRAWN_COLOURS, Screen  # noqa: E402

SETTLE_SECONDS = 2  # after the interface is drawn, for the requests that follow it


def log_time(line):
    """Seconds since the epoch of a log line's time stamp, or None for a line without one."""
    stamp = line.split(" ", 1)[0]
    try:
        return datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
            tzinfo=datetime.timezone.utc).timestamp()
    except ValueError:
        return None


def trace_once(command, env, screen):
    profile = tempfile.mkdtemp(prefix="loomi-trace-")
    env = dict(env, HOME=profile, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
               XDG_CONFIG_HOME=f"{profile}/config", NO_AT_BRIDGE="1", QUORVEX_LOG="quorvex_loomi=debug")
    lines = []
    exec_wall, started = time.time(), time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True,
                               start_new_session=True)
    reader = threading.Thread(target=lambda: lines.extend(process.stdout), daemon=True)
    reader.start()
    events = []
    try:
        drawn_at = None
        while time.monotonic() - started < 60:
            colours = screen.distinct_colours()
            now = time.monotonic() - started
            if not events and colours > 1:
                events.append((now, "screen: window shown"))
            if colours > DRAWN_COLOURS and drawn_at is None:
                drawn_at = now
                events.append((now, f"screen: interface drawn ({colours} colours)"))
            if drawn_at is not None and now - drawn_at > SETTLE_SECONDS:
                break
            time.sleep(0.01)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        reader.join(2)
        shutil.rmtree(profile, ignore_errors=True)
    for line in lines:
        stamp = log_time(line)
        if stamp is not None:
            events.append((stamp - exec_wall, line.split(" ", 2)[2].strip()))
    return sorted(events)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    command = [os.path.join(os.path.abspath(args.build), "quorvex-loomi")]
    with Xvfb() as xvfb, Screen(xvfb.display) as screen:
        env = dict(os.environ, DISPLAY=xvfb.display)
        for run in range(args.runs):
            print(f"run {run + 1}, load average {os.getloadavg()[0]:.1f}")
            for offset, what in trace_once(command, env, screen):
                print(f"{offset * 1000:8.0f} ms  {what[:140]}")


if __name__ == "__main__":
    main()
