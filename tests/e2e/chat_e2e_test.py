#!/usr/bin/env python3
"""The road of a prompt in the real application: the relay stand-in answers, the reply streams in
and renders with a highlighted code block; Stop, Retry, New Chat and reopening from the history.

Usage: chat_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Application, RelayStandin, Xvfb, wait_until  # noqa: E402
from page_actions import CLICK_BUTTON, type_and_enter  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
KEY = "qvx_live_chatroad123"

# Records, from inside the page, each length a reply had while its streaming cursor showed: the
# reply replays in 15 ms pieces, quicker than a WebDriver poll can reliably catch.
WATCH_STREAM = """
window.__streamed = [];
new MutationObserver(() => {
  const cursor = document.querySelector('[data-testid=streaming-cursor]');
  const bubble = cursor && cursor.closest('.assistant-bubble');
  if (bubble) window.__streamed.push([bubble.closest('article').dataset.index, bubble.textContent.length - cursor.textContent.length]);
}).observe(document.body, {childList: true, subtree: true, characterData: true});
"""

# Whether some reply was seen behind its cursor with only part of its final text.
SEEN_PART_OF_A_REPLY = """
return window.__streamed.some(([index, length]) => {
  const bubble = document.querySelector(`article[data-index="${index}"] .assistant-bubble`);
  return bubble !== null && length > 0 && length < bubble.textContent.length;
});
"""

ROLES = "return [...document.querySelectorAll('article')].map((article) => article.dataset.role);"


class ChatInTheRealApplication(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().__enter__()
        cls.profile = tempfile.mkdtemp(prefix="loomi-chat-")
        # Slow answers leave time to press Stop while a request is in flight.
        cls.standin = RelayStandin(BUILD_DIR, "--delay-ms", "3000").__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.standin.__exit__(None, None, None)
        cls.xvfb.__exit__(None, None, None)
        shutil.rmtree(cls.profile, ignore_errors=True)

    def shot(self, session, name):
        path = os.path.join(BUILD_DIR, "screenshots", "chat", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        session.screenshot(path)

    def send(self, session, prompt):
        type_and_enter(session, "#composer", prompt)

    def test_prompt_reply_stop_retry_history(self):
        with Application(os.path.join(BUILD_DIR, "quorvex-loomi"), self.xvfb.display, self.profile,
                         extra_env={"QUORVEX_RELAY_URL": self.standin.url}) as app:
            session = app.session
            wait_until(lambda: session.poll("return document.querySelector('[data-screen]') !== null"), 20, "a screen")
            session.poll("""localStorage.setItem('quorvex_privacy_accepted', 'true');
                            localStorage.setItem('quorvex_language_selected', 'true'); location.reload();""")
            wait_until(lambda: session.poll("return !!document.querySelector('[data-screen=welcome] input')"), 20,
                       "the key field")
            type_and_enter(session, "[data-screen=welcome] input", KEY)
            wait_until(lambda: session.poll(CLICK_BUTTON, "[data-screen=welcome]", "Start Chatting"), 10, "Start")
            wait_until(lambda: session.poll("return document.querySelector('[data-screen=main]') !== null"), 10, "main")

            # A prompt; the reply streams in and ends with a highlighted code block.
            session.run(WATCH_STREAM)
            self.send(session, "Show me how to reverse a list in Python")
            wait_until(lambda: session.poll("return document.querySelector('[data-testid=streaming-indicator]') !== null"),
                       10, "the request indicator")
            self.shot(session, "1-waiting")
            wait_until(lambda: session.poll(
                "return document.querySelector('[data-testid=streaming-cursor]') === null &&"
                " document.querySelectorAll('pre code span[style*=color], pre span[style*=color]').length > 3"),
                30, "the finished reply with highlighted code")
            texts = session.run("return document.body.innerText")
            self.assertIn("Show me how to reverse a list in Python", texts)
            self.assertIn("Credits", texts, "the header shows the remaining credits")
            self.shot(session, "2-reply")

            # Stop while the relay is still thinking, then Retry the same prompt.
            self.send(session, "Explain decorators")
            wait_until(lambda: session.poll(CLICK_BUTTON, "body", "Stop"), 10, "the Stop button")
            wait_until(lambda: session.poll("return document.body.innerText.includes('Request stopped by user.')"),
                       10, "the stop message")
            wait_until(lambda: session.poll(CLICK_BUTTON, "body", "Retry Last Prompt"), 30, "Retry")
            wait_until(lambda: session.poll(
                "return document.body.innerText.split('Explain decorators').length > 2"), 10, "the retried prompt")

            # The relay cannot cancel: the stopped prompt's reply arrives as well as the retried one's,
            # each whole in a message of its own.
            wait_until(lambda: session.poll("return document.querySelector('[data-testid=streaming-cursor]') === null"
                                            " && document.querySelectorAll('article[data-role=assistant]').length === 3"),
                       40, "both replies to end")
            self.assertTrue(session.run(SEEN_PART_OF_A_REPLY), "a reply grew in view behind its cursor")
            conversation = session.run(ROLES)
            self.assertEqual(conversation, ["user", "assistant", "user", "system", "user", "assistant", "assistant"])
            session.run("const list = document.querySelector('[data-testid=message-list]'); list.scrollTop = list.scrollHeight;")
            self.shot(session, "3-stopped-and-retried")

            # New Chat keeps the conversation in the history, from where it opens again.
            self.assertTrue(session.run(CLICK_BUTTON, "header", "New Chat"))
            wait_until(lambda: not session.poll("return document.body.innerText.includes('Explain decorators')"),
                       10, "an empty chat")
            self.assertTrue(session.run(CLICK_BUTTON, "header", "History"))
            wait_until(lambda: session.poll(CLICK_BUTTON, "[data-testid=history-sidebar]", "Show me how to reverse"),
                       10, "the saved conversation in the history")
            wait_until(lambda: session.poll("return document.body.innerText.includes('Explain decorators')"),
                       10, "the reopened conversation")
            self.assertEqual(session.run(ROLES), conversation)
            self.shot(session, "4-history")


if __name__ == "__main__":
    unittest.main(verbosity=2)
