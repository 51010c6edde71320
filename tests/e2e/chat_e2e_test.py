#!/usr/bin/env python3
"""The road of a prompt in the real application: the relay stand-in answers, the reply streams in
and renders with a highlighted code block; Stop (the stopped reply never shows), Retry, New Chat
and reopening from the history; shared as a JSON file into the Downloads folder.

Usage: chat_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import contextlib
import glob
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import CANARY_KEY, WindowTestCase, places_holding, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
RELAY_DELAY_S = 3

# The header's Share button, whether it shows its label or (in a narrow window) only its icon.
OPEN_SHARE = """
const share = [...document.querySelectorAll('button')].find((button) =>
  [button.textContent, button.getAttribute('aria-label'), button.title].some((text) => text && text.includes('Share')));
share?.click();
return !!share;
"""

# Whether the n-th message the user sent is inside the list's visible part ("whole") or at least
# partly on screen ("part").
IN_VIEW = """
const [index, how] = arguments;
const article = document.querySelectorAll('article[data-role=user]')[index];
if (!article) return false;
const box = article.getBoundingClientRect();
const view = article.closest('[data-testid=message-list]').getBoundingClientRect();
return how === 'whole' ? box.top >= view.top && box.bottom <= view.bottom : box.bottom > view.top && box.top < view.bottom;
"""
OFFERED = "return !!document.querySelector('[data-testid=new-messages]')"
SCROLLED = "return Math.round(document.querySelector('[data-testid=message-list]').scrollTop)"
LEFT_BELOW = """
const list = document.querySelector('[data-testid=message-list]');
return list.scrollHeight - list.scrollTop - list.clientHeight;
"""


class ChatInTheRealApplication(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-chat-"
    # Slow answers leave time to press Stop while a request is in flight.
    relay_flags = ("--delay-ms", str(RELAY_DELAY_S * 1000))

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "chat", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)

    def test_prompt_reply_stop_retry_history(self):
        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)

            # A prompt; the reply streams in and ends with a highlighted code block.
            window.watch_streaming()
            window.send("Show me how to reverse a list in Python")
            wait_until(window.waiting_for_reply, 10, "the request indicator")
            self.shot(window, "1-waiting")
            wait_until(window.reply_done_with_highlighted_code, 30, "the finished reply with highlighted code")
            texts = window.text()
            self.assertIn("Show me how to reverse a list in Python", texts)
            self.assertIn("Credits", texts, "the header shows the remaining credits")
            self.shot(window, "2-reply")

            # Stop while the relay is still thinking, then Retry the same prompt a moment later.
            sent = time.monotonic()
            window.send("Explain decorators")
            window.stop()
            wait_until(lambda: window.shows("Request stopped by user."), 10, "the stop message")
            time.sleep(1.5)
            window.retry()
            wait_until(lambda: window.times_shown("Explain decorators") >= 2, 10, "the retried prompt")

            # The relay cannot cancel: the stopped prompt's reply comes back, and the page drops it.
            # The retried request is still running then, Stop and all.
            time.sleep(max(0.0, sent + RELAY_DELAY_S + 0.8 - time.monotonic()))
            self.assertTrue(window.stop_shown(), "Stop stays while the retried request runs")
            self.assertEqual(window.roles(), ["user", "assistant", "user", "system", "user"])

            wait_until(lambda: window.replies_done(2), 40, "the retried reply to end")
            self.assertTrue(window.saw_part_of_a_reply(), "a reply grew in view behind its cursor")
            self.assertFalse(window.stop_shown())
            time.sleep(1)
            self.assertEqual(window.roles(), ["user", "assistant", "user", "system", "user", "assistant"])
            conversation = window.messages()
            window.scroll_to_latest()
            self.shot(window, "3-stopped-and-retried")

            # New Chat keeps the conversation in the history, from where it opens again.
            self.assertTrue(window.new_chat())
            wait_until(lambda: not window.shows("Explain decorators"), 10, "an empty chat")
            self.assertTrue(window.open_history())
            window.open_saved_conversation("Show me how to reverse")
            wait_until(lambda: window.shows("Explain decorators"), 10, "the reopened conversation")
            # The reopened replies render a moment after their messages appear.
            wait_until(lambda: window.messages() == conversation, 10, "the reopened conversation as it was")
            self.assertEqual(window.messages(), conversation)
            self.shot(window, "4-history")

            # Shared as JSON, the conversation lands as a file in the Downloads folder.
            downloads = os.path.join(self.profile, "Downloads")
            self.assertTrue(window.session.run(OPEN_SHARE), "the header's Share button")
            window.click_as_a_person("Download JSON", scope="//*[@role='dialog']")
            saved = wait_until(lambda: glob.glob(os.path.join(downloads, "quorvex-chat-*.json")), 10,
                               "the downloaded conversation")
            self.assertRegex(os.path.basename(saved[0]), r"^quorvex-chat-\d+\.json$")
            # The shell tells the page where the file went, and the dialog says so.
            wait_until(lambda: window.shows(f"Saved in Downloads as {os.path.basename(saved[0])}"), 10,
                       "the dialog telling where the download went")

            # The file is there as soon as the download begins; its content follows a moment later.
            def written():
                with contextlib.suppress(ValueError), open(saved[0]) as export:
                    return json.load(export)
                return None
            exported = wait_until(written, 10, "the downloaded conversation written whole")
            self.assertEqual([message["role"] for message in exported], [m["role"] for m in conversation])
            self.assertIn("Explain decorators", exported[2]["content"])
            self.assertTrue(window.shows("Download JSON"), "the dialog stays open after a download")

        # The key went to the keyring and the relay only: no log, no storage, no file holds it.
        self.assertEqual(places_holding(CANARY_KEY, {"application log": app.log(), "stand-in log": self.standin.log()},
                                        [self.profile]), [])

    def test_a_sent_message_comes_into_view_and_the_rest_of_a_long_reply_is_offered(self):
        with self.start() as app:
            window = MainWindow(app.session)
            window.session._call("POST", "/window/rect", {"width": 800, "height": 600})
            window.sign_in(CANARY_KEY)
            for count, prompt in enumerate(["First question", "Second question"], start=1):
                window.send(prompt)
                self.assertTrue(wait_until(lambda: window.session.poll(IN_VIEW, count - 1, "whole"), 10,
                                           f'"{prompt}" in view once sent'))
                # The reply grows below the visible part; the list stays, and offers the way down.
                wait_until(lambda: window.session.poll(OFFERED), 30, '"↓ New messages"')
                placed = window.session.run(SCROLLED)
                wait_until(lambda: window.replies_done(count), 30, "the reply to end")
                self.assertEqual(window.session.run(SCROLLED), placed, "the list did not follow the reply")
                self.assertGreater(window.session.run(LEFT_BELOW), 24, "the end of the reply is below the view")
                self.assertTrue(window.session.run(IN_VIEW, count - 1, "part"), f'"{prompt}" still on screen')
                window.click_as_a_person("New messages")
                wait_until(lambda: not window.session.poll(OFFERED), 10, "the offer to go once used")
                self.assertLessEqual(window.session.run(LEFT_BELOW), 24, "at the end of the list")


if __name__ == "__main__":
    unittest.main(verbosity=2)
