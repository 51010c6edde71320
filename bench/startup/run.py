#!/usr/bin/env python3
"""Start-up time and memory of the application next to a bare WebKitGTK window (the floor).

Three figures, each against its floor:

- painted: from exec until the screen shows the interface drawn, read from the X server's screen
  the same way for both (more than a few dozen distinct colours: see screen_colours.py). The
  application's first screen is compared with the bare window drawing a dark page with a heading,
  a line of text and a button (`bench-bare-window --dark-page`).
- first call: from exec to the page's first bridge call (the bare window's empty page makes one
  as it is parsed).
- memory at rest: RSS and PSS summed over the process and all its descendants (the WebKit web and
  network processes) once the page has been idle for a few seconds (BENCH_IDLE_SECONDS, 10).

Each variant runs in a fresh profile, several times, the variants interleaved; medians are printed
with the lowest and highest, the load average beside them, and the ratios last.

Usage: bench/startup/run.py [BUILD_DIR] [--runs N] [--painted-only]   (inside dbus-run-session)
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
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import Xvfb  # noqa: E402
from screen_colours import DRAWN_COLOURS, Screen  # noqa: E402

IDLE_SECONDS = int(os.environ.get("BENCH_IDLE_SECONDS", "10"))
DRAWN_TIME_LIMIT = 60
# Between two pictures of the screen, so that the poll leaves the programs it times a core.
POLL_PAUSE = 0.01


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def memory_kib(root):
    rss = pss = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def fresh_profile(env):
    profile = tempfile.mkdtemp(prefix="loomi-bench-")
    return profile, dict(env, HOME=profile, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
                         XDG_CONFIG_HOME=f"{profile}/config", NO_AT_BRIDGE="1")


def call_and_memory(command, marker, env):
    """Seconds from exec to the line `marker` on standard output; then RSS and PSS (KiB) at rest."""
    profile, env = fresh_profile(env)
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                               text=True, start_new_session=True)
    try:
        for line in process.stdout:
            if marker in line:
                break
        else:
            raise RuntimeError(f"{command[0]} ended before its first call")
        startup = time.monotonic() - started
        time.sleep(IDLE_SECONDS)
        rss, pss = memory_kib(process.pid)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return startup, rss, pss


def drain(stream):
    """Reads a child's output away, so that a full pipe never stalls it."""
    def read_all():
        for _ in stream:
            pass
    threading.Thread(target=read_all, daemon=True).start()


def painted(command, env, screen):
    """Seconds from exec until a window is on the screen, and until the screen shows it drawn."""
    profile, env = fresh_profile(env)
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                               start_new_session=True)
    drain(process.stdout)
    shown = None
    try:
        while time.monotonic() - started < DRAWN_TIME_LIMIT:
            colours = screen.distinct_colours()
            now = time.monotonic() - started
            if shown is None and colours > 1:  # the bare root is one colour
                shown = now
            if colours > DRAWN_COLOURS:
                return shown, now
            if process.poll() is not None:
                raise RuntimeError(f"{command[0]} ended before it drew")
            time.sleep(POLL_PAUSE)
        raise RuntimeError(f"{command[0]} drew nothing in {DRAWN_TIME_LIMIT} s")
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(profile, ignore_errors=True)
        # The next run starts on an empty screen.
        deadline = time.monotonic() + 5
        while screen.distinct_colours() > 1 and time.monotonic() < deadline:
            time.sleep(0.05)


def load_average():
    return os.getloadavg()[0]


def spread(values, scale=1.0, digits=2):
    values = [value * scale for value in values]
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--painted-only", action="store_true", help="only the time to the drawn interface")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bare = f"{build}/bench-bare-window"
    app = f"{build}/quorvex-loomi"

    with Xvfb() as xvfb, Screen(xvfb.display) as screen:
        env = dict(os.environ, DISPLAY=xvfb.display)
        cpu_painting = dict(env, WEBKIT_SKIA_ENABLE_CPU_RENDERING="1")
        no_acceleration = dict(env, QUORVEX_HARDWARE_ACCELERATION="never")
        # The application picks CPU painting itself.
        painted_variants = {
            "floor, dark page": ([bare, "--dark-page"], env),
            "floor, dark page, CPU painting": ([bare, "--dark-page"], cpu_painting),
            "application": ([app], env),
        }
        call_variants = {} if args.painted_only else {
            "floor": ([bare], "first-call", env),
            "floor, CPU painting": ([bare], "first-call", cpu_painting),
            "floor, no acceleration": ([bare, "--no-acceleration"], "first-call", env),
            "application": ([app], "bridge call", dict(env, QUORVEX_LOG="quorvex_loomi::shell=debug")),
            "application, no acceleration": ([app], "bridge call",
                                             dict(no_acceleration, QUORVEX_LOG="quorvex_loomi::shell=debug")),
        }
        drawn = {name: [] for name in painted_variants}
        calls = {name: [] for name in call_variants}
        loads = [load_average()]
        painted(*painted_variants["floor, dark page"], screen)  # warm the caches once; not counted
        for _ in range(args.runs):
            for name, (command, variant_env) in painted_variants.items():
                drawn[name].append(painted(command, variant_env, screen))
            for name, (command, marker, variant_env) in call_variants.items():
                calls[name].append(call_and_memory(command, marker, variant_env))
            loads.append(load_average())

    print(f"{args.runs} runs each, medians (lowest-highest); load average {min(loads):.1f} to {max(loads):.1f}")
    print(f"\n{'exec to':32} {'window shown s':>18} {'interface drawn s':>18}")
    for name, runs in drawn.items():
        print(f"{name:32} {spread([run[0] for run in runs]):>18} {spread([run[1] for run in runs]):>18}")
    if calls:
        print(f"\n{'variant':32} {'first call s':>18} {'RSS MiB':>20} {'PSS MiB':>20}")
        for name, runs in calls.items():
            print(f"{name:32} {spread([run[0] for run in runs]):>18} "
                  f"{spread([run[1] for run in runs], 1 / 1024, 1):>20} {spread([run[2] for run in runs], 1 / 1024, 1):>20}")

    def ratio(table, app_name, floor_name, index):
        return (statistics.median(run[index] for run in table[app_name]) /
                statistics.median(run[index] for run in table[floor_name]))

    print()
    for floor in ("floor, dark page", "floor, dark page, CPU painting"):
        print(f"application / {floor}: interface drawn {ratio(drawn, 'application', floor, 1):.2f}x")
    for app_name, floor in (("application", "floor"), ("application", "floor, CPU painting"),
                            ("application, no acceleration", "floor, no acceleration")):
        if app_name in calls:
            print(f"{app_name} / {floor}: first call {ratio(calls, app_name, floor, 0):.2f}x, "
                  f"RSS {ratio(calls, app_name, floor, 1):.2f}x, PSS {ratio(calls, app_name, floor, 2):.2f}x")


if __name__ == "__main__":
    main()
