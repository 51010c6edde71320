#!/usr/bin/env python3
"""Streaming in the real application's WebKit view: a reply of about 100 KB with ten code blocks
arrives as 2,000 text pieces, one per animation frame, through the page's own "stream-chunk"
listener, as the reply of the prompt the page has just sent (the relay stand-in holds that prompt
unanswered, and its query's identifier names the pieces). WebKit has no performance trace to read,
so the page measures each frame's main-thread busy time itself: from the frame's first
animation-frame callback (the benchmark's, asked for before the page asks for its own) to the
first task after that frame's rendering update. The window holds the page's callbacks for the
frame (which apply and draw the piece handed over in the frame before), the handing over of the
next piece, style, layout and paint. Changes to the conversation made outside every window are
counted: work the page defers to a task of its own escapes the timing, and the count says so.
Printed: median and 95th percentile over all pieces, the pieces inside code blocks and the rest,
and over the first and the last 200 pieces; how often frames came.

Usage: bench/page/webkit_stream_bench.py [BUILD_DIR]   (inside dbus-run-session)
Figures only: nothing here passes or fails.
"""
import os
import re
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import CANARY_KEY, Application, RelayStandin, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

PIECES = int(os.environ.get("PIECES", "2000"))
BLOCKS = 10
PIECE_GOAL_MS = 8


def reply():
    """The same reply as the Chromium benchmark: ten parts of prose, a list and a code block."""
    sections = []
    for section in range(BLOCKS):
        prose = "\n\n".join(
            f"Paragraph {index} of part {section} explains how the `worker_{section}` module hands **work items** "
            "to the scheduler, why the queue stays bounded, and what happens when a task fails halfway through its run."
            for index in range(40))
        steps = "\n".join(f"- step {index}: check `state_{index}` and retry *at most* twice" for index in range(6))
        code = "\n".join(f"    result_{line} = transform(items[{line}], depth={line % 7})  # keep order stable for {section}"
                         for line in range(34))
        sections.append(f"## Part {section + 1}\n\n{prose}\n\n{steps}\n\n```python\ndef run_{section}(items):\n{code}\n"
                        "    return items\n```\n")
    return "\n".join(sections)


STREAM = """
const [pieces, done] = arguments;
const bridge = window.__LOOMI_INTERNALS__;
const busy = [];
const starts = [];
let index = 0;
let start = 0;
let timing = false;
let outside = 0;
let changes = 0;
// The core gives a prompt up after its time limit: from then on, pieces are no longer drawn.
let givenUpAt = null;
const streaming = () => document.querySelector('[data-testid="streaming-cursor"]') !== null;
new MutationObserver((records) => {
  changes += records.length;
  if (!timing) outside += records.length;
}).observe(document.querySelector('[data-testid="message-list"]'), { subtree: true, childList: true, characterData: true });
const open = () => {
  start = performance.now();
  starts.push(start);
  timing = true;
};
// One frame: the page draws the piece of the frame before, then the next piece is handed over.
const frame = () => {
  const handing = index < pieces.length;
  if (handing) {
    // Asked for before the page asks for its own callback, so the next window opens first.
    requestAnimationFrame(open);
    bridge.__dispatch('stream-chunk', { event_type: 'text_delta', query_id: window.__benchQuery, text: pieces[index] });
    index += 1;
    requestAnimationFrame(frame);
  }
  setTimeout(() => {
    busy.push(performance.now() - start);
    timing = false;
    if (givenUpAt === null && !streaming()) givenUpAt = busy.length - 1;
    if (!handing) {
      const drawn = [...document.querySelectorAll('article')].map((article) => article.textContent.length);
      requestAnimationFrame(() => requestAnimationFrame(() => done({ busy: busy.slice(1), starts, outside, changes, drawn, givenUpAt })));
    }
  }, 0);
};
requestAnimationFrame(() => {
  open();
  frame();
});
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    text = reply()
    size = -(-len(text) // PIECES)
    pieces = [text[i * size:(i + 1) * size] for i in range(PIECES)]
    # The stand-in holds the prompt far longer than the benchmark runs: the pieces come from here.
    with Xvfb() as xvfb, RelayStandin(build, "--delay-ms", "600000") as standin, \
            Application(os.path.join(build, "quorvex-loomi"), xvfb.display, tempfile.mkdtemp(prefix="loomi-bench-"),
                        extra_env={"QUORVEX_RELAY_URL": standin.url}) as app:
        session = app.session
        window = MainWindow(session)
        if window.skip_first_run() != "main":
            wait_until(window.key_field_shown, 20, "the key field")
            window.enter_key(CANARY_KEY)
            window.start_chatting(timeout=10)
        window.wait_for_screen("main", 20)
        # The chat shows only the pieces of the request it sent: learn that query's identifier.
        session.run("window.__benchQuery = null; window.__LOOMI_INTERNALS__.listen('stream-chunk', (chunk) => {"
                    " window.__benchQuery = window.__benchQuery ?? chunk.query_id; });")
        window.send("Write the long answer")
        wait_until(lambda: session.poll("return window.__benchQuery"), 20, "the relay query to begin")
        # Load the renderer and the grammar first, so the figures hold streaming only.
        session.run("window.__LOOMI_INTERNALS__.__dispatch('stream-chunk', {event_type: 'text_delta', "
                    "query_id: window.__benchQuery, text: '```python\\nx = 1\\n```\\n\\n'});")
        wait_until(lambda: session.poll("return document.querySelector('pre') !== null"), 20, "the code renderer")
        session.set_script_timeout(600_000)
        result = session.run_async(STREAM, pieces, timeout=600)
    busy, starts = result["busy"], result["starts"]
    if result["givenUpAt"] is not None:
        # Window n draws piece n - 1: the figures keep the pieces drawn while the reply streamed.
        print(f"the core gave the prompt up (its time limit) after {result['givenUpAt'] - 1} pieces: "
              "the figures below hold only those")
        busy = busy[:max(1, result["givenUpAt"] - 1)]
    # The window of frame n draws piece n - 1; the pieces inside a fenced block, by where they start.
    fences = [(match.start(), match.end()) for match in re.finditer(r"```python\n.*?```", text, re.S)]
    in_code = [any(begin <= index * size < end for begin, end in fences) for index in range(len(busy))]
    code = [value for value, inside in zip(busy, in_code) if inside]
    prose = [value for value, inside in zip(busy, in_code) if not inside]
    gaps = [after - before for before, after in zip(starts, starts[1:])]

    def figures(values):
        return f"median {statistics.median(values):.2f} ms, p95 {percentile(values, 0.95):.2f} ms"

    print(f"WebKitGTK, {len(text) / 1024:.1f} KiB in {len(pieces)} pieces, {BLOCKS} code blocks; "
          f"text of the messages now {result['drawn']} characters")
    print(f"all {len(busy)} pieces: {figures(busy)}")
    print(f"in code blocks ({len(code)}): {figures(code)}; elsewhere ({len(prose)}): {figures(prose)}")
    print(f"first 200: {figures(busy[:200])}")
    print(f"last 200:  {figures(busy[-200:])}")
    print(f"last / first: median {statistics.median(busy[-200:]) / statistics.median(busy[:200]):.2f}x, "
          f"p95 {percentile(busy[-200:], 0.95) / percentile(busy[:200], 0.95):.2f}x")
    print(f"frames came every {statistics.median(gaps):.1f} ms (median), {percentile(gaps, 0.95):.1f} ms (p95); "
          f"{(starts[-1] - starts[0]) / 1000:.1f} s in all")
    print(f"changes to the conversation outside the timed windows: {result['outside']} of {result['changes']}")
    # Half of a 60 Hz frame: the rest is WebKit's own.
    print(f"p95 per piece / {PIECE_GOAL_MS} ms goal: {percentile(busy, 0.95) / PIECE_GOAL_MS:.2f}x")


if __name__ == "__main__":
    main()
