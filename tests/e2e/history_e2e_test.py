#!/usr/bin/env python3
"""The history in the real application: a near-full local-storage history from an older build is
moved into the core's store at start and found by a word deep inside one reply; a reply that was
streaming when the application was killed is in the history after the next start, with its prompt,
and a new prompt is answered.

Usage: history_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import json
import os
import random
import signal
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import CANARY_KEY, WindowTestCase, process_gone, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
OLD_HISTORY_KEY = "quorvex_chat_threads"
# WebKit gives a page 5 MiB of local storage, counted in UTF-16 code units of two bytes.
SEEDED_UTF16_BYTES = int(4.9 * 1024 * 1024)
NEEDLE = "quokkaflux"

SEARCH_FIELD = "[data-testid=history-sidebar] input[type=search]"
HITS = "[data-testid=history-hits] button"
CLICK_FIRST_HIT = """
const hit = document.querySelector('[data-testid=history-hits] button');
if (!hit) return false;
hit.click();
return true;
"""
ARTICLE_HOLDING = """
return [...document.querySelectorAll('article')].some((article) => article.innerText.includes(arguments[0]));
"""


def old_history(seed=7):
    """Threads as an older build kept them, about SEEDED_UTF16_BYTES when stored; one reply deep in
    the list holds NEEDLE far inside its text, and one was saved while it was still streaming."""
    rng = random.Random(seed)
    words = ("vector", "lambda", "iterator", "borrow", "closure", "promise", "channel", "mutex",
             "template", "coroutine", "buffer", "parser", "socket", "schema", "cursor", "thread")
    threads, size, index = [], 2, 0
    budget = SEEDED_UTF16_BYTES // 2 - 20_000  # characters, leaving room for the other settings
    while True:
        at = 1_700_000_000_000 - index * 3_600_000
        prompt = f"Question {index}: how do I use a {rng.choice(words)} with a {rng.choice(words)}?"
        reply = " ".join(rng.choice(words) for _ in range(rng.randint(300, 900)))
        reply = f"Here is how.\n\n```python\nprint({index})\n```\n\n{reply}"
        thread = {"id": f"thread-{at}-e2e{index:03d}", "title": prompt[:60],
                  "messages": [{"role": "user", "content": prompt},
                               {"role": "assistant", "content": reply, "queryId": f"q-{index}",
                                "streaming": index == 3}],
                  "createdAt": at, "updatedAt": at}
        text = json.dumps(thread, ensure_ascii=False)
        if size + len(text) + 1 > budget:
            break
        threads.append(thread)
        size += len(text) + 1
        index += 1
    deep = threads[len(threads) * 2 // 3]
    reply = deep["messages"][1]["content"]
    deep["messages"][1]["content"] = reply[: len(reply) * 3 // 4] + f" {NEEDLE} " + reply[len(reply) * 3 // 4:]
    return threads, deep


class OldHistoryMovesIntoTheStore(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-history-move-"
    relay_flags = ()

    def test_a_near_full_local_storage_history_is_moved_and_searchable(self):
        threads, deep = old_history()
        listed = json.dumps(threads, ensure_ascii=False)
        self.assertGreater(len(listed) * 2, 4.8 * 1024 * 1024)
        with self.start() as app:
            window = MainWindow(app.session)
            window.skip_first_run({OLD_HISTORY_KEY: listed})
            window.sign_in(CANARY_KEY)

            # The key goes only once the core has confirmed every thread.
            wait_until(lambda: window.stored(OLD_HISTORY_KEY) is None, 60, "the old history key to be removed")
            answer = window.invoke("history_list", {"titleFilter": None, "offset": 0, "limit": 5})
            self.assertEqual(answer["ok"]["total"], len(threads))
            exported = window.invoke("history_export")["ok"]
            self.assertEqual(sorted(thread["id"] for thread in exported), sorted(thread["id"] for thread in threads))
            streamed_then = next(thread for thread in exported if thread["id"] == threads[3]["id"])
            self.assertFalse(streamed_then["messages"][1]["streaming"], "a reply saved mid-stream reads back finished")

            window.open_history(timeout=10)
            wait_until(lambda: window.shows(f"{len(threads)} chats saved"), 20, "the footer counting every chat")
            window.type_text(SEARCH_FIELD, NEEDLE)
            wait_until(lambda: window.session.poll(f"return document.querySelectorAll('{HITS}').length") == 1,
                       20, "one search hit")
            hit_text = window.session.run(f"return document.querySelector('{HITS}').innerText")
            self.assertIn(deep["title"], hit_text)
            self.assertIn(NEEDLE, hit_text)
            self.shot(window, "search-hit")
            self.assertTrue(window.session.run(CLICK_FIRST_HIT))
            wait_until(lambda: window.session.poll(ARTICLE_HOLDING, NEEDLE), 20, "the reply holding the word")
            self.assertTrue(any(deep["messages"][0]["content"] in m["text"] for m in window.messages()),
                            "the opened conversation shows its prompt")

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "history", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)


class KilledMidStream(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-history-kill-"
    # A reply long enough to stream for several seconds.
    relay_flags = ("--reply-repeat", "60")

    def test_the_prompt_and_the_part_received_survive_a_kill(self):
        prompt = "Walk me through a long answer about crash safety"
        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            window.watch_streaming()
            window.send(prompt)
            wait_until(window.saw_part_of_a_reply, 20, "part of the reply on screen")
            # Long enough for the streaming reply to have been written at least once.
            time.sleep(3)
            self.assertTrue(window.stop_shown(), "the reply is still streaming when the application is killed")
            pid = app.pid()
            os.kill(pid, signal.SIGKILL)
            wait_until(lambda: process_gone(pid), 10, "the killed application to end")

        store = os.path.join(self.profile, "data", "com.quorvex.loomi", "history.sqlite3")
        database = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
        try:
            self.assertEqual(database.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            self.assertEqual(database.execute("SELECT role, status FROM messages ORDER BY position").fetchall(),
                             [("user", "done"), ("assistant", "partial")])
        finally:
            database.close()

        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            listed = window.invoke("history_list", {"titleFilter": None, "offset": 0, "limit": 5})["ok"]
            self.assertEqual([c["title"] for c in listed["conversations"]], [prompt])
            thread = window.invoke("history_open", {"id": listed["conversations"][0]["id"]})["ok"]
            roles = [message["role"] for message in thread["messages"]]
            self.assertEqual(roles[:2], ["user", "assistant"])
            self.assertEqual(thread["messages"][0]["content"], prompt)
            received = thread["messages"][1]["content"]
            self.assertGreater(len(received), 200, "the part received before the kill")

            window.open_history(timeout=10)
            window.open_saved_conversation(prompt[:40], timeout=20)
            # The reply is drawn formatted: its first line, a heading, shows without its marks.
            first_line = received[:40].split("\n")[0].lstrip("# ")
            wait_until(lambda: window.session.poll(ARTICLE_HOLDING, first_line), 20,
                       "the reopened conversation with the part received")

            # And the application goes on as ever: a new prompt is answered.
            window.new_chat()
            window.send("A new question after the kill")
            wait_until(lambda: window.replies_done(1), 60, "the reply to a new prompt")
            self.assertEqual(window.roles(), ["user", "assistant"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
