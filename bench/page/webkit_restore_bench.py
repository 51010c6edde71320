#!/usr/bin/env python3
"""Reopening a saved conversation of --messages messages (prose and code, 500 by default, about
500 bytes each) in the real application's WebKit view. The conversation is put into the core's
history store of a fresh profile before the application starts (the headless runner's
history_import, on the same data folder); the page lists it from the store and opens it. Printed
per run: the time from the click in the history to the first frame that shows the conversation's
last screen (the list at its end, its last reply formatted), how many messages are drawn, how much
the WebKit web process grew (resident memory) once the conversation is showing, and the work of
each frame while the list is scrolled from its end to its start and back (in --scroll-frames
steps each way; median, 95th percentile, worst), with how many messages the page then holds.

Usage: bench/page/webkit_restore_bench.py [BUILD_DIR] [--runs N] [--messages N] [--scroll-frames N]
(inside dbus-run-session). Figures only: nothing here passes or fails.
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

def conversation(count):
    messages = []
    for index in range(count):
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

# The last screen is shown once the list stands at its end and the conversation's last message,
# a reply, is drawn with its code block formatted.
OPEN_THREAD = """
const [last, done] = arguments;
const row = [...document.querySelectorAll('[data-testid=history-sidebar] button')]
  .find((b) => b.textContent.includes('Long pipeline talk'));
const start = performance.now();
row.click();
const check = () => {
  const list = document.querySelector('[data-testid=message-list]');
  const reply = document.querySelector(`article[data-index="${last}"]`);
  const atEnd = list && list.scrollHeight - list.scrollTop - list.clientHeight < 60;
  if (atEnd && reply && reply.querySelector('pre')) done(performance.now() - start);
  else requestAnimationFrame(check);
};
requestAnimationFrame(check);
"""

# Each frame moves the list by a step, from its end to its start, then back to its end; a frame's
# work is timed from its animation-frame callback to the first task after its rendering update,
# as webkit_stream_bench.py times it. The steps are a share of the list's height when the scroll
# begins; earlier messages read on the way make it taller, so the way back takes more steps.
SCROLL = """
const [frames, done] = arguments;
const list = document.querySelector('[data-testid=message-list]');
const step = Math.max(1, Math.ceil((list.scrollHeight - list.clientHeight) / frames));
const busy = [];
let going = 'up';
let guard = 0;
const frame = () => {
  const start = performance.now();
  if (going === 'up') {
    list.scrollTop = Math.max(0, list.scrollTop - step);
    if (list.scrollTop === 0) going = 'down';
  } else {
    list.scrollTop = list.scrollTop + step;
    if (list.scrollHeight - list.scrollTop - list.clientHeight < 2) going = 'done';
  }
  guard += 1;
  setTimeout(() => {
    busy.push(performance.now() - start);
    if (going !== 'done' && guard < frames * 8) requestAnimationFrame(frame);
    else requestAnimationFrame(() => requestAnimationFrame(() => done({
      busy, reachedEnd: going === 'done',
      first: Number(document.querySelector('article')?.getAttribute('data-index') ?? -1),
    })));
  }, 0);
};
requestAnimationFrame(frame);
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


# A frame at 60 Hz.
SCROLL_FRAME_GOAL_MS = 16


def opening_goal_ms(messages):
    """A conversation the page could hold before opens in 0.25 s; the longest, 50,000, in 0.5 s."""
    return 250 if messages <= 5000 else 500


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def seed_history(build, profile, threads):
    """Imports the threads into the store the application will open: the same data folder as
    the harness gives it (HOME and XDG_DATA_HOME under the profile)."""
    env = dict(os.environ, HOME=profile, XDG_DATA_HOME=os.path.join(profile, "data"))
    run = subprocess.run([os.path.join(build, "quorvex-loomi-invoke"), "history_import", "-"],
                         input=json.dumps({"threads": threads}), env=env, capture_output=True, text=True,
                         timeout=600)
    answer = json.loads(run.stdout.splitlines()[-1]) if run.stdout else {"error": run.stderr}
    if answer.get("ok", {}).get("imported") != len(threads):
        raise RuntimeError(f"the history could not be seeded: {answer}")


def one_run(build, display, threads, scroll_frames):
    profile = tempfile.mkdtemp(prefix="loomi-bench-")
    seed_history(build, profile, threads)
    try:
        return measure_reopening(build, display, profile, len(threads[0]["messages"]), scroll_frames)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def measure_reopening(build, display, profile, count, scroll_frames):
    with Application(os.path.join(build, "quorvex-loomi"), display, profile) as app:
        session = app.session
        window = MainWindow(session)
        window.skip_first_run()
        window.start_chatting(timeout=20)
        window.open_history(timeout=10)
        wait_until(lambda: session.run(LISTED), 10, "the conversation in the history")
        time.sleep(1.5)
        before = web_process_rss_mib(app.pid())
        session.set_script_timeout(600_000)
        elapsed = session.run_async(OPEN_THREAD, count - 1, timeout=120)
        time.sleep(2)
        after = web_process_rss_mib(app.pid())
        drawn = session.run("return document.querySelectorAll('article').length")
        scrolled = session.run_async(SCROLL, scroll_frames, timeout=600)
        time.sleep(1)
        held = web_process_rss_mib(app.pid())
    return {"elapsed": elapsed, "drawn": drawn, "grew": after - before, "scroll": scrolled,
            "grew_after_scroll": held - before}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--messages", type=int, default=500)
    parser.add_argument("--scroll-frames", type=int, default=150)
    args = parser.parse_args()
    now = int(time.time() * 1000)
    threads = [{"id": f"thread-{now}-bench", "title": "Long pipeline talk", "messages": conversation(args.messages),
                "createdAt": now, "updatedAt": now}]
    print(f"conversation: {args.messages} messages, {len(json.dumps(threads)) / 1024 / 1024:.1f} MiB as JSON")
    results = []
    with Xvfb() as xvfb:
        for _ in range(args.runs):
            results.append(one_run(os.path.abspath(args.build), xvfb.display, threads, args.scroll_frames))
    for result in results:
        busy = result["scroll"]["busy"]
        print(f"last screen after {result['elapsed']:.0f} ms, {result['drawn']} messages drawn, "
              f"web process +{result['grew']:.1f} MiB; scrolling end -> start -> end "
              f"({'reached' if result['scroll']['reachedEnd'] else 'did NOT reach'} the end again): "
              f"{len(busy)} frames, median {statistics.median(busy):.1f} ms, p95 {percentile(busy, 0.95):.1f} ms, "
              f"worst {max(busy):.0f} ms; web process then +{result['grew_after_scroll']:.1f} MiB")
    print(f"median: last screen after {statistics.median(r['elapsed'] for r in results):.0f} ms, "
          f"web process +{statistics.median(r['grew'] for r in results):.1f} MiB, "
          f"scroll p95 {statistics.median(percentile(r['scroll']['busy'], 0.95) for r in results):.1f} ms")
    opened = statistics.median(r['elapsed'] for r in results)
    scrolled = statistics.median(percentile(r['scroll']['busy'], 0.95) for r in results)
    goal = opening_goal_ms(args.messages)
    print(f"last screen / {goal} ms goal: {opened / goal:.2f}x; "
          f"scroll p95 / {SCROLL_FRAME_GOAL_MS} ms goal: {scrolled / SCROLL_FRAME_GOAL_MS:.2f}x")


if __name__ == "__main__":
    main()
