#!/usr/bin/env python3
"""Streaming in the real application's WebKit view: a reply of about 100 KB with ten code blocks
arrives as 2,000 text pieces, one per animation frame, through the page's own "stream-chunk"
listener, as the reply of the prompt the page has just sent (the relay stand-in holds that prompt
unanswered, and its query's identifier names the pieces). WebKit has no performance trace to read, so the page measures each frame's main-thread
busy time itself: from the start of the animation-frame callback that hands over a piece to the
first task after that frame's rendering update (script, style, layout and paint recording).
Printed: median and 95th percentile over the first and the last 200 pieces, and their ratio.

Usage: bench/page/webkit_stream_bench.py [BUILD_DIR]   (inside dbus-run-session)
Figures only: nothing here passes or fails.
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import CANARY_KEY, Application, RelayStandin, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

PIECES = int(os.environ.get("PIECES", "2000"))
BLOCKS = 10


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
let index = 0;
const frame = () => {
  const start = performance.now();
  bridge.__dispatch('stream-chunk', { event_type: 'text_delta', query_id: window.__benchQuery, text: pieces[index] });
  index += 1;
  setTimeout(() => {
    busy.push(performance.now() - start);
    if (index < pieces.length) requestAnimationFrame(frame);
    else requestAnimationFrame(() => requestAnimationFrame(() => done(busy)));
  }, 0);
};
requestAnimationFrame(frame);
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
        busy = session.run_async(STREAM, pieces, timeout=600)
        rendered = session.run("return [...document.querySelectorAll('article')].map((a) => a.textContent.length)")
    first, last = busy[:200], busy[-200:]
    print(f"WebKitGTK, {len(text) / 1024:.1f} KiB in {len(pieces)} pieces, {BLOCKS} code blocks; "
          f"text of the messages now {rendered} characters")
    print(f"first 200: median {statistics.median(first):.2f} ms, p95 {percentile(first, 0.95):.2f} ms")
    print(f"last 200:  median {statistics.median(last):.2f} ms, p95 {percentile(last, 0.95):.2f} ms")
    print(f"last / first: median {statistics.median(last) / statistics.median(first):.2f}x, "
          f"p95 {percentile(last, 0.95) / percentile(first, 0.95):.2f}x")


if __name__ == "__main__":
    main()
