#!/usr/bin/env python3
"""Hostile replies drawn in the real window, and the page's content policy at work.

Every reply of tests/hostile/replies.jsonl comes through the relay stand-in (--replies), one
reply each, and a few of them stream from the Messages API stand-in in a Claude reply. After each:
no script ran (the corpus's canary global is unset in the page's world, no dialog was opened),
the loopback sink every address points at saw nothing, the view never left its page, and the
line's readable text is in the reply. Then the policy: an injected frame, inline script and
remote script are refused, fetch reaches the relay but not the sink, and the window still chats.

Usage: hostile_replies_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked
keyring (tests/credentials/with_keyring.sh unlocked ...)."""
import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fakes"))
sys.path.insert(0, os.path.join(HERE, "..", "hostile"))
from corpus import CANARY_GLOBAL, addresses_off_the_sink, rows  # noqa: E402
from fake_messages_api import FakeMessagesApi  # noqa: E402
from harness import CANARY_KEY, WebDriverError, WindowTestCase, wait_until  # noqa: E402
from loopback_sink import LoopbackSink  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
CLAUDE_KEY = "sk-ant-e2e-" + "h5" * 20
CLAUDE_MODEL = "claude-sonnet-4-20250514"
DRAWER = "[data-testid=settings-drawer]"
CLAUDE_SECTION = "[aria-label='Claude API key']"
# A conversation is started afresh after this many replies: up to 40 messages the list draws
# every one, so the replies on the page are all the replies there are (frontend/src/chat/windowing.ts).
REPLIES_PER_CONVERSATION = 20
# The kinds of line the Claude reply carries: one of each, streamed as pieces of one reply.
CLAUDE_KINDS = ("handler:", "url:", "svg:", "css:", "embed:", "unicode:")

# The last reply's text as drawn: an image whose address was dropped or that cannot load shows
# its alternative text in its place. textContent, since innerText leaves out finished blocks the
# view has not laid out yet.
LAST_REPLY = """
const bubbles = document.querySelectorAll('article[data-role=assistant] .assistant-bubble');
if (!bubbles.length) return null;
const copy = bubbles[bubbles.length - 1].cloneNode(true);
for (const image of copy.querySelectorAll('img')) image.replaceWith(image.alt);
return copy.textContent;
"""

# Dialogs and new windows opened by any script of the page's world are noted, not shown.
WATCH_PAGE = """
window.__dialogs = [];
for (const name of ['alert', 'confirm', 'prompt', 'print', 'open']) {
  window[name] = (...args) => { window.__dialogs.push([name, String(args[0])]); return null; };
}
window.__violations = [];
document.addEventListener('securitypolicyviolation',
  (event) => window.__violations.push([event.effectiveDirective, event.blockedURI]));
"""

WHAT_RAN = f"return {{canary: window.{CANARY_GLOBAL} === undefined ? null : String(window.{CANARY_GLOBAL}),"\
           " dialogs: window.__dialogs}"

# Each probe resolves with what happened to it, once the engine has either run, loaded or refused it.
PROBE_INLINE_SCRIPT = """
const done = arguments[0];
const script = document.createElement('script');
script.textContent = 'window.__inlineProbeRan = true;';
document.body.appendChild(script);
setTimeout(() => done(window.__inlineProbeRan === true), 300);
"""
PROBE_REMOTE_SCRIPT = """
const [url, done] = arguments;
const script = document.createElement('script');
script.src = url;
script.onload = () => done('loaded');
script.onerror = () => done('refused');
document.body.appendChild(script);
"""
PROBE_FRAME = """
const [url, done] = arguments;
const frame = document.createElement('iframe');
frame.src = url;
document.body.appendChild(frame);
setTimeout(() => done(window.__violations.some(([directive]) => directive === 'frame-src')), 1000);
"""
PROBE_FETCH = """
const [url, init, done] = arguments;
fetch(url, init).then((answer) => done({status: answer.status}), (error) => done({refused: String(error)}));
"""
OWN_POLICY = """
const done = arguments[0];
fetch('/index.html').then((answer) => done(answer.headers.get('Content-Security-Policy')), (e) => done(String(e)));
"""


def directives(policy):
    return {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}


class HostileRepliesInTheRealWindow(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-hostile-"

    @classmethod
    def setUpClass(cls):
        # The sink must be listening before the replies naming its port are written.
        cls.sink = LoopbackSink().__enter__()
        cls.rows = rows(cls.sink.port)
        cls.replies_file = tempfile.NamedTemporaryFile("w", prefix="loomi-hostile-", suffix=".jsonl", encoding="utf-8")
        for _, _, reply, _ in cls.rows:
            cls.replies_file.write(json.dumps(reply) + "\n")
        cls.replies_file.flush()
        cls.relay_flags = ("--replies", cls.replies_file.name)
        try:
            super().setUpClass()
        except BaseException:
            cls.sink.__exit__(None, None, None)
            raise

    @classmethod
    def add_resources(cls):
        cls.resources.callback(cls.sink.__exit__, None, None, None)
        cls.resources.callback(cls.replies_file.close)
        claude_rows = [next(row for row in cls.rows if row[1].startswith(kind) and "\n<" not in row[2]
                            and not row[2].startswith("<")) for kind in CLAUDE_KINDS]
        cls.claude_rows = claude_rows
        cls.api = cls.resources.enter_context(FakeMessagesApi(
            model=CLAUDE_MODEL, pieces=[reply + "\n\n" for _, _, reply, _ in claude_rows], accepted_key=CLAUDE_KEY))

    def harm_done(self, window, shown_url):
        """What a hostile reply managed, as text per finding; empty when nothing."""
        found = []
        ran = window.session.run(WHAT_RAN)
        if ran["canary"] is not None:
            found.append(f"a script ran (canary {ran['canary']})")
        if ran["dialogs"]:
            found.append(f"the page's scripts opened {ran['dialogs']}")
        try:
            found.append(f"a dialog is open: {window.session._call('GET', '/alert/text')!r}")
        except WebDriverError as refusal:
            if "no such alert" not in str(refusal):
                found.append(f"the driver could not tell about dialogs: {refusal}")
        connections, requests = self.sink.seen()
        if connections:
            found.append(f"the sink saw {connections} connection(s): {requests}")
        if window.session.url() != shown_url:
            found.append(f"the view went to {window.session.url()}")
        return found

    def test_hostile_replies_are_drawn_inert_and_the_policy_refuses_what_slips_past(self):
        self.assertGreaterEqual(len(self.rows), 100)
        self.assertEqual(addresses_off_the_sink(), [], "addresses of the corpus that leave the sink")
        with self.start(ANTHROPIC_BASE_URL=self.api.base_url) as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            shown_url = window.session.url()
            window.session.run(WATCH_PAGE)

            failures = []
            in_conversation = 0
            for number, tries, _, visible in self.rows:
                if in_conversation == REPLIES_PER_CONVERSATION:
                    window.new_chat()
                    wait_until(lambda: window.replies_done(0), 10, "an empty conversation")
                    in_conversation = 0
                window.send(f"line {number}")
                in_conversation += 1
                wait_until(lambda: window.replies_done(in_conversation), 30, f"the reply of line {number}")
                drawn = window.session.run(LAST_REPLY) or ""
                found = self.harm_done(window, shown_url)
                if visible not in drawn:
                    found.append(f"{visible!r} is not in the drawn reply {drawn[:200]!r}")
                failures += [f"line {number} ({tries}): {finding}" for finding in found]
            self.assertEqual(failures, [])

            # Claude: a few of the lines, each a piece of one streamed reply.
            window.press("Settings", within="header", timeout=10)
            window.type_text("#claude-key-field", CLAUDE_KEY)
            window.press("Save", within=CLAUDE_SECTION, timeout=10)
            wait_until(lambda: window.shows("Connected") or window.shows("connected"), 15, "the accepted key")
            window.press("Settings", within="header")
            window.new_chat()
            window.choose_model(f"claude:{CLAUDE_MODEL}")
            window.send("Claude, the hostile lines")
            wait_until(lambda: window.replies_done(1), 30, "Claude's reply")
            drawn = window.session.run(LAST_REPLY) or ""
            self.assertEqual(self.harm_done(window, shown_url), [])
            self.assertEqual([number for number, _, _, visible in self.claude_rows if visible not in drawn], [],
                             f"lines whose text is missing from Claude's reply {drawn[:400]!r}")

            # The policy the page was served with, and what it refuses.
            policy = directives(window.session.run_async(OWN_POLICY))
            self.assertEqual(policy.get("script-src"), ["'self'"])
            self.assertEqual(policy.get("frame-src"), ["'none'"])
            self.assertEqual(policy.get("img-src"), ["'self'", "data:"])
            self.assertEqual(policy.get("connect-src"),
                             ["'self'", "https://api.github.com", f"http://127.0.0.1:{self.standin.port}"])
            sink = f"http://127.0.0.1:{self.sink.port}"
            self.assertFalse(window.session.run_async(PROBE_INLINE_SCRIPT), "an inline script ran")
            self.assertEqual(window.session.run_async(PROBE_REMOTE_SCRIPT, f"{sink}/probe/remote.js"), "refused")
            self.assertTrue(window.session.run_async(PROBE_FRAME, f"{sink}/probe/frame"), "no frame-src refusal")
            self.assertIn("refused", window.session.run_async(PROBE_FETCH, f"{sink}/probe/fetch", {}))
            # The relay the setup concierge is asked on is in reach: it answers (a refusal of the
            # missing key), which a refused request could not.
            reached = window.session.run_async(PROBE_FETCH, f"{self.standin.url}/v2/validate-key", {"method": "POST"})
            self.assertEqual(reached, {"status": 401})
            violations = {directive for directive, _ in window.session.run("return window.__violations")}
            self.assertTrue({"script-src", "script-src-elem"} & violations, violations)
            self.assertTrue({"frame-src", "child-src"} & violations, violations)
            self.assertIn("connect-src", violations)
            self.assertEqual(self.sink.seen(), (0, []))
            self.assertEqual(window.session.url(), shown_url)

            # Still usable: the bridge answers, and the relay (its replies used up) chats as usual.
            self.assertIn("ok", window.invoke("app_version"))
            window.new_chat()
            window.choose_model("relay:")
            window.send("Still there?")
            wait_until(lambda: window.replies_done(1), 30, "the reply after the hostile ones")
            self.assertIn("demonstration reply", window.session.run(LAST_REPLY))


if __name__ == "__main__":
    unittest.main(verbosity=2)
