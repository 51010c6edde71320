#!/usr/bin/env python3
"""Start-up time and memory of the application next to a bare WebKitGTK window (the floor).

Start-up: from exec to the page's first bridge call. Memory: RSS and PSS summed over the process
and all its descendants (the WebKit web and network processes) once the page has been idle for a
few seconds. Each variant runs several times, interleaved; medians are printed with the ratios.

Usage: bench/startup/run.py [BUILD_DIR] [--runs N]   (inside dbus-run-session)
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import Xvfb, process_gone  # noqa: E402

IDLE_SECONDS = int(os.environ.get("BENCH_IDLE_SECONDS", "10"))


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


def measure(command, marker, env):
    profile = tempfile.mkdtemp(prefix="loomi-bench-")
    env = dict(env, HOME=profile, XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
               XDG_CONFIG_HOME=f"{profile}/config", NO_AT_BRIDGE="1")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    with Xvfb() as xvfb:
        env = dict(os.environ, DISPLAY=xvfb.display)
        app_env = dict(env, QUORVEX_LOG="quorvex_loomi::shell=debug")
        cpu_painting = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}
        variants = {
            "floor": ([f"{build}/bench-bare-window"], "first-call", env),
            "floor, CPU painting": ([f"{build}/bench-bare-window"], "first-call", dict(env, **cpu_painting)),
            "floor, no acceleration": ([f"{build}/bench-bare-window", "--no-acceleration"], "first-call", env),
            # The application picks CPU painting itself.
            "application": ([f"{build}/quorvex-loomi"], "bridge call", app_env),
            "application, no acceleration": ([f"{build}/quorvex-loomi"], "bridge call",
                                             dict(app_env, QUORVEX_HARDWARE_ACCELERATION="never")),
        }
        results = {name: [] for name in variants}
        measure(*variants["floor"])  # warm the caches once; not counted
        for _ in range(args.runs):
            for name, (command, marker, variant_env) in variants.items():
                results[name].append(measure(command, marker, variant_env))

    def median(name, index):
        return statistics.median(run[index] for run in results[name])

    print(f"{'variant':32} {'start-up s':>10} {'RSS MiB':>9} {'PSS MiB':>9}   ({args.runs} runs, medians)")
    for name in variants:
        print(f"{name:32} {median(name, 0):10.3f} {median(name, 1) / 1024:9.1f} {median(name, 2) / 1024:9.1f}")
    for app, floor in (("application", "floor"), ("application", "floor, CPU painting"),
                       ("application, no acceleration", "floor, no acceleration")):
        print(f"{app} / {floor}: start-up {median(app, 0) / median(floor, 0):.2f}x, "
              f"RSS {median(app, 1) / median(floor, 1):.2f}x, PSS {median(app, 2) / median(floor, 2):.2f}x")


if __name__ == "__main__":
    main()
