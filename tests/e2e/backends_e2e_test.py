#!/usr/bin/env python3
"""The three back ends in the real application, each against a loopback stand-in: a chat through
the relay; a local Ollama model picked after "Check connection", streaming slowly until Stop
closes the server's connection; Claude with a key saved in the connection panel. Both later
conversations reopen from the history with their back end (the local one also after a restart),
and the Claude key is found in no log, no file and no web storage afterwards.

Usage: backends_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import json
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fakes"))
from fake_messages_api import FakeMessagesApi  # noqa: E402
from fake_ollama import MODEL as OLLAMA_MODEL, FakeOllama  # noqa: E402
from harness import CANARY_KEY, WindowTestCase, places_holding, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
CLAUDE_KEY = "sk-ant-e2e-" + "q7" * 20
CLAUDE_MODEL = "claude-sonnet-4-20250514"  # the engine's default, always offered
DRAWER = "[data-testid=settings-drawer]"
CLAUDE_SECTION = "[aria-label='Claude API key']"
# The text of each reply's bubble as written into the page; innerText would leave out finished
# blocks the view has not laid out yet (they are drawn only once on screen).
REPLY_TEXTS = ("return [...document.querySelectorAll('article[data-role=assistant] .assistant-bubble')]"
               ".map((bubble) => bubble.textContent)")


class ThreeBackEndsInTheRealWindow(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-backends-"
    relay_flags = ()

    @classmethod
    def add_resources(cls):
        cls.api = cls.resources.enter_context(
            FakeMessagesApi(model=CLAUDE_MODEL, pieces=("Hello ", "from ", "Claude."), accepted_key=CLAUDE_KEY))
        # 600 tokens, one every 50 ms: half a minute, far longer than the test waits before Stop.
        cls.ollama = FakeOllama(tokens=600, interval=0.05)
        cls.resources.callback(cls.ollama.close)

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "backends", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)

    def replies(self, window):
        return window.session.run(REPLY_TEXTS)

    def test_relay_ollama_with_stop_and_claude_then_both_reopen(self):
        with self.start(ANTHROPIC_BASE_URL=self.api.base_url) as app:
            window = MainWindow(app.session)
            window.skip_first_run({"quorvex_use_local_llm": "1", "quorvex_local_llm_base_url": self.ollama.url})
            window.sign_in(CANARY_KEY)

            # A fresh profile chats through the relay, as it always did.
            self.assertEqual(wait_until(window.chosen_model, 10, "the model picker"), "relay:")
            window.send("Hello relay")
            wait_until(lambda: window.replies_done(1), 30, "the relay's reply")

            # Ollama: its model appears in the picker once the panel's check has found it.
            window.press("Settings", within="header", timeout=10)
            window.press("Local models", within=DRAWER, timeout=10)
            window.press("Check connection", within=DRAWER, timeout=10)
            wait_until(lambda: window.shows(OLLAMA_MODEL), 20, "the Ollama model in the panel")
            window.press("Settings", within="header")
            window.new_chat()
            window.choose_model(f"ollama:{OLLAMA_MODEL}")
            window.send("Tell me about Ferris")
            wait_until(lambda: any("Ferris says hi." in text for text in self.replies(window)), 20,
                       "the first tokens of the local reply")
            self.shot(window, "1-ollama-streaming")
            pressed = time.monotonic()
            window.stop()
            wait_until(lambda: self.ollama.closed_at, 5, "the Ollama stand-in to see its connection closed")
            self.assertLess(self.ollama.closed_at[0] - pressed, 2.0)
            shown = self.replies(window)
            time.sleep(0.6)  # a dozen more tokens would have come by now
            self.assertEqual(self.replies(window), shown, "the reply grew after Stop")
            wait_until(lambda: window.shows("Stopped"), 5, "the stopped mark on the kept reply")
            sent = self.ollama.chats[-1]
            self.assertEqual((sent["model"], sent["stream"], sent["messages"]),
                             (OLLAMA_MODEL, True, [{"role": "user", "content": "Tell me about Ferris"}]))
            self.shot(window, "2-ollama-stopped")

            # Claude with a key saved in the connection panel, checked against the model list.
            window.press("Settings", within="header")
            window.type_text("#claude-key-field", CLAUDE_KEY)
            window.press("Save", within=CLAUDE_SECTION, timeout=10)
            wait_until(lambda: any(r["path"].startswith("/v1/models") for r in self.api.requests), 15,
                       "the key check")
            wait_until(lambda: window.shows("Connected") or window.shows("connected"), 15, "the accepted key")
            window.press("Settings", within="header")
            window.new_chat()
            window.choose_model(f"claude:{CLAUDE_MODEL}")
            window.send("Hi Claude")
            wait_until(lambda: window.replies_done(1) and "Hello from Claude." in self.replies(window)[0], 30,
                       "Claude's reply")
            asked = [r for r in self.api.requests if r["path"] == "/v1/messages"][-1]
            self.assertEqual(asked["headers"].get("x-api-key"), CLAUDE_KEY)
            self.assertEqual((asked["body"]["model"], asked["body"]["messages"]),
                             (CLAUDE_MODEL, [{"role": "user", "content": "Hi Claude"}]))
            self.shot(window, "3-claude")

            # Both reopen with their back end; the Claude one goes on with its conversation.
            window.open_history(timeout=10)
            window.open_saved_conversation("Tell me about Ferris")
            wait_until(lambda: window.chosen_model() == f"ollama:{OLLAMA_MODEL}", 10, "the Ollama choice back")
            self.assertTrue(any("Ferris says hi." in text for text in self.replies(window)))
            window.open_history(timeout=10)
            window.open_saved_conversation("Hi Claude")
            wait_until(lambda: window.chosen_model() == f"claude:{CLAUDE_MODEL}", 10, "the Claude choice back")
            window.send("And once more")
            wait_until(lambda: window.replies_done(2), 30, "the second Claude reply")
            asked = [r for r in self.api.requests if r["path"] == "/v1/messages"][-1]
            self.assertEqual(asked["body"]["messages"], [
                {"role": "user", "content": "Hi Claude"},
                {"role": "assistant", "content": "Hello from Claude."},
                {"role": "user", "content": "And once more"}])
            self.shot(window, "4-claude-reopened")

        # Started again later: the local conversation reopens with its model, offered before any
        # new check, and goes on with what was kept of the stopped reply.
        with self.start(ANTHROPIC_BASE_URL=self.api.base_url) as again:
            window = MainWindow(again.session)
            window.sign_in(CANARY_KEY)
            window.open_history(timeout=10)
            window.open_saved_conversation("Tell me about Ferris")
            wait_until(lambda: window.chosen_model() == f"ollama:{OLLAMA_MODEL}", 10, "the Ollama choice after a restart")
            self.assertFalse(window.shows("not available"))
            self.ollama.tokens = 4
            window.send("Shorter, please")
            wait_until(lambda: window.replies_done(2), 20, "the second local reply")
            history = self.ollama.chats[-1]["messages"]
            self.assertEqual([m["role"] for m in history], ["user", "assistant", "user"])
            self.assertTrue(history[1]["content"].startswith("Ferris says hi."))
            self.shot(window, "5-ollama-after-restart")

        # The key went to the keyring and the service only.
        logs = {"application log": app.log() + again.log(), "relay stand-in log": self.standin.log()}
        self.assertEqual(places_holding(CLAUDE_KEY, logs, [self.profile]), [])
        self.assertNotIn(CLAUDE_KEY, json.dumps(self.ollama.chats))


if __name__ == "__main__":
    unittest.main(verbosity=2)
