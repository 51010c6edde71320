#!/usr/bin/env python3
"""Streaming in the real application's WebKit view: a reply of about 100 KB with ten code blocks
arrives as 2,000 text pieces, one per animation frame, through the page's own "stream-chunk"
listener. WebKit has no performance trace to read, so the page measures each frame's main-thread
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
from harness import Application, Xvfb, wait_until  # noqa: E402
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
  bridge.__dispatch('stream-chunk', { event_type: 'text_delta', query_id: 'bench', text: pieces[index] });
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
    with Xvfb() as xvfb, Application(os.path.join(build, "quorvex-loomi"), xvfb.display,
                                     tempfile.mkdtemp(prefix="loomi-bench-")) as app:
        session = app.session
        MainWindow(session).open_main_view()
        # Load the renderer and the grammar first, so the figures hold streaming only.
        session.run("window.__LOOMI_INTERNALS__.__dispatch('stream-chunk', "
                    "{event_type: 'text_delta', query_id: 'warm', text: '```python\\nx = 1\\n```\\n\\n'});")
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
