#!/usr/bin/env python3
"""A soak of the real application window: many prompts sent through the composer one after
another, against the relay stand-in, and what the application holds before and after.

The prompts go in conversations of ten: nine answered in full, then one stopped while its reply
streams, then New Chat. Replies are of mixed size (120 to 8,000 characters), about half with a
code block; the stand-in is started afresh on the same port for each conversation with that
conversation's replies (`--replies`), or, where the stand-in lacks that option, with its
demonstration reply written a different number of times over per conversation (`--reply-repeat`).

The first WARM_UP prompts (20) warm the application up. Printed at the end:
- PSS of all the application's processes (core, WebKit web and network processes) after the
  warm-up and after the run, once each has been idle for SETTLE seconds, and the growth;
- the core process's open file descriptors and threads at the same two points;
- the main-thread work per drawn frame while a reply streams (as bench/page/webkit_backend_bench.py
  measures it), median and p95 over the frames of the first 50 and of the last 50 replies after the
  warm-up, and their ratio;
- the DOM size at both points and the total wall time; the verdicts last.

Usage: tests/credentials/with_keyring.sh unlocked python3 bench/soak/webkit_soak_bench.py [BUILD_DIR]
       [--prompts N] [--reload-after]
--prompts: 1000; at least 40 (the frame figures compare 50 replies when there are 100 after the
warm-up, fewer otherwise). --reload-after: then reload the page and measure once more, to tell
memory the page held from memory the processes keep.
Figures only: nothing here passes or fails.
"""
import argparse
import json
import os
import signal
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "page"))
from application_resources import processes, snapshot  # noqa: E402
from harness import CANARY_KEY, Application, WebDriverError, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402
from soak_replies import STOPPED_DEMO_REPEAT, conversation_replies, demo_repeat  # noqa: E402
from standin_on_one_port import StandinOnOnePort  # noqa: E402
from webkit_backend_bench import ARM_SEND, percentile  # noqa: E402

PROMPTS_PER_CONVERSATION = 10
WARM_UP = 20
REPLIES_COMPARED = 50
SETTLE = float(os.environ.get("SETTLE", "5"))
PSS_GOAL_MB = 30

# The main-thread work of every frame while the reply streams, timed as bench/page times it: from an
# animation-frame callback to the first task after that frame's rendering update. Frames count
# from the first one after the reply began (its streaming cursor seen by an observer, or the
# reply drawn) to the one that drew it finished. The observer is needed: a short reply can come
# and go between two of the frames an idle window draws, or be drawn whole in one.
FRAME_WORK = """
const done = arguments[arguments.length - 1];
const replies = () => document.querySelectorAll('article[data-role=assistant]').length;
const repliesBefore = replies();
const cursorShown = () => document.querySelector('[data-testid=streaming-cursor]') !== null;
const busy = [];
let begun = false;
const observer = new MutationObserver(() => { begun = begun || cursorShown() || replies() > repliesBefore; });
observer.observe(document.body, { childList: true, subtree: true, characterData: true });
const frame = () => {
  const start = performance.now();
  setTimeout(() => {
    if (begun) busy.push(performance.now() - start);
    if (begun && !cursorShown() && replies() > repliesBefore) {
      observer.disconnect();
      done(busy);
    } else {
      requestAnimationFrame(frame);
    }
  }, 0);
};
requestAnimationFrame(frame);
window.__sendForBench();
"""

# Presses Stop as soon as the streaming reply shows text; answers whether it did.
STOP_WHILE_STREAMING = """
const done = arguments[arguments.length - 1];
const observer = new MutationObserver(() => {
  const cursor = document.querySelector('[data-testid=streaming-cursor]');
  const bubble = cursor && cursor.closest('.assistant-bubble');
  if (!bubble || bubble.textContent.length <= cursor.textContent.length) return;
  const stop = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Stop');
  if (!stop) return;
  observer.disconnect();
  stop.click();
  done(true);
});
observer.observe(document.body, { childList: true, subtree: true, characterData: true });
window.__sendForBench();
"""

IDLE = """
const composer = document.querySelector('#composer');
return composer !== null && !composer.disabled && document.querySelector('[data-testid=streaming-cursor]') === null;
"""

DOM_NODES = "return document.getElementsByTagName('*').length"


def prompt_text(index):
    topics = ("keep a worker queue bounded", "reverse a list in Python", "explain move semantics",
              "why a mutex is not enough here", "parse a date in TypeScript", "read a file line by line")
    return f"Prompt {index + 1}: how do I {topics[index % len(topics)]}?"


class Soak:
    def __init__(self, window, standin, pid, work_dir):
        self.window = window
        self.session = window.session
        self.standin = standin
        self.pid = pid
        self.work_dir = work_dir
        self.with_replies = standin.offers("--replies")
        self.frames = []       # per answered reply: the frame work while it streamed, ms
        self.stops = 0
        self.failures = []

    def begin_conversation(self, conversation):
        if self.with_replies:
            path = os.path.join(self.work_dir, f"replies-{conversation}.txt")
            write_replies(path, conversation_replies(conversation, PROMPTS_PER_CONVERSATION))
            self.standin.restart("--replies", path)
        else:
            self.standin.restart("--reply-repeat", str(demo_repeat(conversation)))

    def new_chat(self):
        self.window.press("New Chat", within="header", timeout=20)
        wait_until(lambda: self.session.poll("return document.querySelectorAll('article').length === 0"), 20,
                   "an empty chat")

    def wait_idle(self, timeout=60):
        wait_until(lambda: self.session.poll(IDLE), timeout, "the composer to be free again")

    def send(self, index, stopped):
        self.wait_idle()
        self.session.run(ARM_SEND, prompt_text(index))
        try:
            if stopped:
                self.stops += bool(self.session.run_async(STOP_WHILE_STREAMING, timeout=130))
            else:
                self.frames.append(self.session.run_async(FRAME_WORK, timeout=130))
        except (WebDriverError, TimeoutError, OSError) as error:
            self.failures.append(index)
            print(f"    prompt {index + 1} failed: {str(error)[:200]}", file=sys.stderr)
        self.wait_idle()

    def run(self, prompts, on_prompt_done):
        for index in range(prompts):
            conversation, position = divmod(index, PROMPTS_PER_CONVERSATION)
            stopped = position == PROMPTS_PER_CONVERSATION - 1
            if position == 0:
                if index > 0:
                    self.new_chat()
                self.begin_conversation(conversation)
            if stopped and not self.with_replies:
                self.standin.restart("--reply-repeat", str(STOPPED_DEMO_REPEAT))
            self.send(index, stopped)
            on_prompt_done(index + 1)

    def measure(self):
        """The application's figures once it has been idle for SETTLE seconds."""
        self.wait_idle()
        time.sleep(SETTLE)
        figures = snapshot(self.pid)
        figures["dom_nodes"] = self.session.run(DOM_NODES)
        return figures


def write_replies(path, replies):
    """The stand-in's --replies file: one JSON string per line, answered in order."""
    with open(path, "w", encoding="utf-8") as out:
        out.writelines(json.dumps(reply) + "\n" for reply in replies)


def frame_summary(samples):
    return statistics.median(samples), percentile(samples, 0.95)


def flat(first, last):
    """Within 25 %, or within 1 ms (the step of WebKit's page clock)."""
    return last - first <= max(0.25 * first, 1.0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--prompts", type=int, default=1000)
    parser.add_argument("--reload-after", action="store_true",
                        help="then reload the page and measure again: what the page held, what the processes keep")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.prompts < WARM_UP + 2 * PROMPTS_PER_CONVERSATION:
        parser.error(f"--prompts must be at least {WARM_UP + 2 * PROMPTS_PER_CONVERSATION}")

    # Stopped from outside, the run still stops the application, driver, X server and stand-in.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="loomi-soak-") as work_dir, Xvfb() as xvfb, \
            StandinOnOnePort(build) as standin:
        standin.restart()
        profile = os.path.join(work_dir, "profile")
        with Application(os.path.join(build, "quorvex-loomi"), xvfb.display, profile,
                         extra_env={"QUORVEX_RELAY_URL": standin.url}) as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            app.session.set_script_timeout(120_000)
            soak = Soak(window, standin, app.pid(), work_dir)
            print(f"{args.prompts} prompts, {PROMPTS_PER_CONVERSATION} to a conversation (the last stopped), replies "
                  + ("of mixed size from --replies" if soak.with_replies else "the demonstration reply repeated per conversation"),
                  file=sys.stderr)
            points = {}
            run_started = time.monotonic()

            def on_prompt_done(done):
                if done == WARM_UP:
                    points["warm"] = soak.measure()
                    points["warm_frames"] = len(soak.frames)
                    print(f"    after warm-up: {points['warm']}, processes {processes(soak.pid)}", file=sys.stderr)
                elif done % 50 == 0:
                    print(f"    {done} prompts, {time.monotonic() - run_started:.0f} s: {snapshot(soak.pid)}",
                          file=sys.stderr)

            soak.run(args.prompts, on_prompt_done)
            run_took = time.monotonic() - run_started
            points["end"] = soak.measure()
            if args.reload_after:
                try:
                    window.session.poll("window.__leftForReload = true; location.reload();")
                    window.open_main_view()
                    points["reloaded"] = soak.measure()
                except (TimeoutError, WebDriverError) as error:
                    print(f"    the reloaded page did not come back: {error}", file=sys.stderr)

    warm, end = points["warm"], points["end"]
    measured = soak.frames[points["warm_frames"]:]
    compared = min(REPLIES_COMPARED, len(measured) // 2)
    first = [ms for reply in measured[:compared] for ms in reply]
    last = [ms for reply in measured[-compared:] for ms in reply]
    (first_median, first_p95), (last_median, last_p95) = frame_summary(first), frame_summary(last)
    growth_mb = (end["pss_kib"] - warm["pss_kib"]) * 1024 / 1e6

    print(f"Soak of the real window (WebKitGTK under Xvfb, relay stand-in): {args.prompts} prompts, "
          f"{soak.stops} stopped while streaming, {len(soak.failures)} failed")
    print(f"  wall time: {run_took:.0f} s for the prompts ({run_took / args.prompts:.2f} s each), "
          f"{time.monotonic() - started:.0f} s in all")
    print(f"  PSS, all processes: {warm['pss_kib'] / 1024:.1f} MiB after {WARM_UP} prompts, "
          f"{end['pss_kib'] / 1024:.1f} MiB after {args.prompts}")
    print(f"  PSS by process, MiB: {warm['pss_mib_by_process']} -> {end['pss_mib_by_process']}")
    if "reloaded" in points:
        print(f"  after reloading the page: PSS {points['reloaded']['pss_kib'] / 1024:.1f} MiB, by process "
              f"{points['reloaded']['pss_mib_by_process']}")
    print(f"  core: open files {warm['fds']} -> {end['fds']}, threads {warm['threads']} -> {end['threads']}")
    print(f"  DOM elements: {warm['dom_nodes']} -> {end['dom_nodes']}")
    print(f"  frame work, first {compared} replies after the warm-up ({len(first)} frames): "
          f"median {first_median:.2f} ms, p95 {first_p95:.2f} ms")
    print(f"  frame work, last {compared} replies ({len(last)} frames): "
          f"median {last_median:.2f} ms, p95 {last_p95:.2f} ms")
    print(f"PSS growth: {growth_mb:+.1f} MB (goal < {PSS_GOAL_MB} MB): "
          + ("met" if growth_mb < PSS_GOAL_MB else "missed"))
    grew = (end["fds"] - warm["fds"], end["threads"] - warm["threads"])
    print(f"core open files {grew[0]:+d}, threads {grew[1]:+d} (goal: no growth): "
          + ("met" if max(grew) <= 0 else "missed"))
    print(f"frame work last / first: median {last_median / first_median:.2f}x, p95 {last_p95 / first_p95:.2f}x "
          "(goal: flat): " + ("met" if flat(first_median, last_median) and flat(first_p95, last_p95) else "missed"))


if __name__ == "__main__":
    main()
