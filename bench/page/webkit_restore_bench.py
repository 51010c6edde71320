#!/usr/bin/env python3
"""Reopening a saved 500-message conversation (prose and code) in the real application's WebKit
view. The conversation is put into the core's history store of a fresh profile before the
application starts (the headless runner's history_import, on the same data folder); the page lists
it from the store and opens it with history_open. Printed per run: the time from the click in the
history to the first frame that shows formatted replies, how many messages are drawn, and how much
the WebKit web process grew (resident memory) once the conversation is showing.

Usage: bench/page/webkit_restore_bench.py [BUILD_DIR] [--runs N]   (inside dbus-run-session)
Figures only: nothing here passes or fails.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
from harness import Application, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402
from run import descendants  # noqa: E402

MESSAGES = 500


def conversation():
    messages = []
    for index in range(MESSAGES):
        if index % 2 == 0:
            messages.append({"role": "user",
                             "content": f"Question {index}: how do I make step {index} of the pipeline retry on failure?"})
            continue
        code = "\n".join(f"  const value{line} = await stage{line}(input, {{ attempt }});" for line in range(12))
        messages.append({"role": "assistant", "queryId": f"q-{index}", "streaming": False,
                         "content": f"## Step {index}\n\nWrap the stage in a **retry** loop and keep `attempt` bounded:\n\n"
                                    f"```ts\nasync function step{index}(input: Input) {{\n{code}\n}}\n```\n\n"
                                    f"- back off between attempts\n- log each failure once\n\nThat keeps step {index} idempotent."})
    return messages


LISTED = """
return [...document.querySelectorAll('[data-testid=history-sidebar] button')]
  .some((b) => b.textContent.includes('Long pipeline talk'));
"""

OPEN_THREAD = """
const done = arguments[0];
const row = [...document.querySelectorAll('[data-testid=history-sidebar] button')]
  .find((b) => b.textContent.includes('Long pipeline talk'));
const start = performance.now();
row.click();
const check = () => {
  if (document.querySelector('article pre')) done(performance.now() - start);
  else requestAnimationFrame(check);
};
requestAnimationFrame(check);
"""


def web_process_rss_mib(app_pid):
    total = 0
    for pid in descendants(app_pid):
        try:
            with open(f"/proc/{pid}/comm") as comm:
                if not comm.read().startswith("WebKitWebProces"):
                    continue
            with open(f"/proc/{pid}/status") as status:
                total += next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        except (OSError, StopIteration):
            pass
    return total / 1024


def seed_history(build, profile, threads):
    """Imports the threads into the store the application will open: the same data folder as
    the harness gives it (HOME and XDG_DATA_HOME under the profile)."""
    env = dict(os.environ, HOME=profile, XDG_DATA_HOME=os.path.join(profile, "data"))
    run = subprocess.run([os.path.join(build, "quorvex-loomi-invoke"), "history_import", "-"],
                         input=json.dumps({"threads": threads}), env=env, capture_output=True, text=True,
                         timeout=60)
    answer = json.loads(run.stdout.splitlines()[-1]) if run.stdout else {"error": run.stderr}
    if answer.get("ok", {}).get("imported") != len(threads):
        raise RuntimeError(f"the history could not be seeded: {answer}")


def one_run(build, display, threads):
    profile = tempfile.mkdtemp(prefix="loomi-bench-")
    seed_history(build, profile, threads)
    try:
        return measure_reopening(build, display, profile)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def measure_reopening(build, display, profile):
    with Application(os.path.join(build, "quorvex-loomi"), display, profile) as app:
        session = app.session
        window = MainWindow(session)
        window.skip_first_run()
        window.start_chatting(timeout=20)
        window.open_history(timeout=10)
        wait_until(lambda: session.run(LISTED), 10, "the conversation in the history")
        time.sleep(1.5)
        before = web_process_rss_mib(app.pid())
        elapsed = session.run_async(OPEN_THREAD)
        time.sleep(2)
        after = web_process_rss_mib(app.pid())
        drawn = session.run("return document.querySelectorAll('article').length")
    return elapsed, drawn, after - before


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    now = int(time.time() * 1000)
    threads = [{"id": f"thread-{now}-bench", "title": "Long pipeline talk", "messages": conversation(),
                "createdAt": now, "updatedAt": now}]
    print(f"conversation: {MESSAGES} messages, {len(json.dumps(threads)) / 1024:.0f} KiB as JSON")
    results = []
    with Xvfb() as xvfb:
        for _ in range(args.runs):
            results.append(one_run(os.path.abspath(args.build), xvfb.display, threads))
    for elapsed, drawn, grew in results:
        print(f"shown after {elapsed:.0f} ms, {drawn} messages drawn, web process +{grew:.1f} MiB")
    print(f"median: shown after {statistics.median(r[0] for r in results):.0f} ms, "
          f"web process +{statistics.median(r[2] for r in results):.1f} MiB")


if __name__ == "__main__":
    main()
