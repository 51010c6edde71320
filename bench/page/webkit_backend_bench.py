#!/usr/bin/env python3
"""The three chat back ends in the real application's WebKit view, each against its loopback
stand-in behind a forwarder that notes when the answer's first byte reached the application's
socket:

1. From that first byte to the first piece of the reply drawn (the first frame after the reply's
   text entered the page), for the relay, Claude (the Messages API stand-in) and a local Ollama
   model; ROUNDS rounds each, median and worst.
2. A local stream of TOKENS tokens at RATE tokens per second: the main-thread work of every frame
   while it streams (from an animation-frame callback to the first task after that frame's
   rendering update), median and 95th percentile, and whether every token was drawn.

Usage: bench/page/webkit_backend_bench.py [BUILD_DIR]   (inside tests/credentials/with_keyring.sh
unlocked, which gives the application a keyring for the Claude key). Figures only: nothing here
passes or fails.
"""
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fakes"))
from fake_messages_api import FakeMessagesApi  # noqa: E402
from fake_ollama import MODEL as OLLAMA_MODEL, FakeOllama  # noqa: E402
from first_byte_proxy import FirstByteProxy  # noqa: E402
from harness import CANARY_KEY, Application, RelayStandin, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow, secret  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "5"))
TOKENS = int(os.environ.get("TOKENS", "2000"))
RATE = float(os.environ.get("RATE", "200"))
FRAME_WORK_GOAL_MS = 8
CLAUDE_KEY = "sk-ant-bench-" + "b" * 30
CLAUDE_MODEL = "claude-sonnet-4-20250514"

# Resolves with the wall-clock time (ms) of the first frame after a new reply showed text.
FIRST_PIECE_DRAWN = """
const done = arguments[arguments.length - 1];
const replies = () => document.querySelectorAll('article[data-role=assistant]');
const before = replies().length;
const observer = new MutationObserver(() => {
  const all = replies();
  if (all.length <= before || all[all.length - 1].innerText.trim() === '') return;
  observer.disconnect();
  requestAnimationFrame(() => setTimeout(() => done(performance.timeOrigin + performance.now()), 0));
});
observer.observe(document.body, { childList: true, subtree: true, characterData: true });
window.__sendForBench();
"""

# Frame work while a reply streams, until the streaming cursor is gone.
FRAME_WORK = """
const done = arguments[arguments.length - 1];
const busy = [];
let started = false;
const frame = () => {
  const start = performance.now();
  setTimeout(() => {
    const streaming = document.querySelector('[data-testid=streaming-cursor]') !== null;
    if (streaming) started = true;
    if (started) busy.push(performance.now() - start);
    if (started && !streaming) done(busy);
    else requestAnimationFrame(frame);
  }, 0);
};
requestAnimationFrame(frame);
window.__sendForBench();
"""

# Send is pressed from inside the measuring script, so the observer is in place first.
ARM_SEND = """
const prompt = arguments[0];
window.__sendForBench = () => {
  const field = document.querySelector('#composer');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, prompt);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  setTimeout(() => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })), 50);
};
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def first_piece_latency(window, proxy, prompt):
    window.session.run(ARM_SEND, prompt)
    answers_before = len(proxy.first_bytes)
    drawn_ms = window.session.run_async(FIRST_PIECE_DRAWN, timeout=60)
    wait_until(lambda: len(proxy.first_bytes) > answers_before, 10, "the answer at the forwarder")
    # The reply's answer is the last one to arrive before its first piece was drawn.
    first_byte_ms = max(at for at in proxy.first_bytes[answers_before:] if at * 1000 <= drawn_ms) * 1000
    return drawn_ms - first_byte_ms


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    with Xvfb() as xvfb, RelayStandin(build) as relay, \
            FakeMessagesApi(model=CLAUDE_MODEL, pieces=("Hello ", "from ", "Claude.")) as api:
        ollama = FakeOllama(tokens=40, interval=0.01)
        proxies = {"relay": FirstByteProxy(relay.port), "claude": FirstByteProxy(int(api.base_url.rsplit(":", 1)[1])),
                   "ollama": FirstByteProxy(int(ollama.url.rsplit(":", 1)[1]))}
        ollama_url = f"http://127.0.0.1:{proxies['ollama'].port}"
        env = {"QUORVEX_RELAY_URL": f"http://127.0.0.1:{proxies['relay'].port}/production",
               "ANTHROPIC_BASE_URL": f"http://127.0.0.1:{proxies['claude'].port}"}
        with Application(os.path.join(build, "quorvex-loomi"), xvfb.display, tempfile.mkdtemp(prefix="loomi-bench-"),
                         extra_env=env) as app:
            window = MainWindow(app.session)
            # The Claude key is in the keyring before the page's reload below, which reads it at start.
            wait_until(window.screen, 20, "the first screen")
            window.invoke("secret_save", {"name": secret("anthropic_api_key"), "value": CLAUDE_KEY})
            window.skip_first_run({"quorvex_use_local_llm": "1", "quorvex_local_llm_base_url": ollama_url})
            window.sign_in(CANARY_KEY)
            window.press("Settings", within="header", timeout=10)
            window.press("Local models", within="[data-testid=settings-drawer]", timeout=10)
            window.press("Check connection", within="[data-testid=settings-drawer]", timeout=10)
            wait_until(lambda: window.shows(OLLAMA_MODEL), 20, "the Ollama model")
            window.press("Settings", within="header")

            choices = {"relay": "relay:", "claude": f"claude:{CLAUDE_MODEL}", "ollama": f"ollama:{OLLAMA_MODEL}"}
            print(f"From the answer's first byte at the application's socket to the first piece drawn "
                  f"(WebKitGTK, {ROUNDS} rounds each):")
            for name, choice in choices.items():
                figures = []
                for index in range(ROUNDS):
                    window.new_chat()
                    window.choose_model(choice)
                    figures.append(first_piece_latency(window, proxies[name], f"Round {index} for {name}"))
                    print(f"    {name} round {index}: {figures[-1]:.1f} ms", file=sys.stderr)
                    wait_until(lambda: window.replies_done(1), 60, f"the {name} reply to end")
                print(f"  {name:7s} median {statistics.median(figures):6.1f} ms, worst {max(figures):6.1f} ms")

            # A long reply comes in paragraphs, as a model writes it.
            ollama.tokens, ollama.interval, ollama.paragraph_every = TOKENS, 1 / RATE, 60
            window.new_chat()
            window.choose_model(choices["ollama"])
            window.session.run(ARM_SEND, "The long local answer")
            window.session.set_script_timeout(600_000)
            started = time.monotonic()
            busy = window.session.run_async(FRAME_WORK, timeout=600)
            took = time.monotonic() - started
            drawn = window.session.run(
                "const a = [...document.querySelectorAll('article[data-role=assistant] .assistant-bubble')].pop();"
                " return a.textContent.split('Ferris').length - 1")
            print(f"A local stream of {TOKENS} tokens at {RATE:.0f} tokens/s ({took:.1f} s): "
                  f"{len(busy)} frames, work median {statistics.median(busy):.2f} ms, "
                  f"p95 {percentile(busy, 0.95):.2f} ms; {drawn} of {TOKENS // 2 + TOKENS % 2} 'Ferris' drawn")
            # A frame at 60 Hz has 16.7 ms; the page's work should leave half of it to WebKit.
            print(f"local stream frame work p95 / {FRAME_WORK_GOAL_MS} ms goal: "
                  f"{percentile(busy, 0.95) / FRAME_WORK_GOAL_MS:.2f}x")
        for proxy in proxies.values():
            proxy.close()
        ollama.close()


if __name__ == "__main__":
    main()
