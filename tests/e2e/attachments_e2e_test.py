#!/usr/bin/env python3
"""Files as context and code saved from replies, in the real application: a file dropped on the
window through the X server's drag and drop becomes a chip and then part of the prompt the relay
receives, without the window ever leaving its page; a code block of a reply is saved into the
Downloads folder as snippet.<extension>, a second save numbered beside the first.

Usage: attachments_e2e_test.py BUILD_DIR DRAG_HELPER, inside a private D-Bus session with an
unlocked keyring (tests/credentials/with_keyring.sh unlocked ...)."""
import contextlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_ollama import FakeOllama  # noqa: E402
from harness import CANARY_KEY, RelayStandin, WebDriverError, WindowTestCase, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
DRAG_HELPER = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(BUILD_DIR, "tests", "loomi-drag-file"))

# A file whose own fence would close a three-backtick block early.
DROPPED_NAME = "sorting.py"
DROPPED_TEXT = 'def sort(items):\n    """Sorts.\n\n    ```\n    >>> sort([2, 1])\n    ```\n    """\n    return sorted(items)\n'
PROMPT = "Why is this slow?"
SENT = f"{PROMPT}\n\n{DROPPED_NAME}\n````python\n{DROPPED_TEXT}````"


class RelayBeforeOllama(RelayStandin):
    """The relay stand-in handing each chat to an Ollama at `ollama_url`, where it can be read."""

    def __init__(self, build_dir, ollama_url):
        super().__init__(build_dir)
        self.command = [os.path.join(build_dir, "quorvex-relay-standin"), "--ollama-url", ollama_url]


class FilesAndSnippetsInTheRealWindow(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-attachments-"

    @classmethod
    def add_resources(cls):
        # The fake streams where the stand-in waits for one answer, so the stand-in falls back to
        # its demonstration reply (with a Python block); the fake still keeps what it was sent.
        cls.ollama = FakeOllama(tokens=3, interval=0.01)
        cls.resources.callback(cls.ollama.close)
        cls.relay = cls.resources.enter_context(RelayBeforeOllama(cls.build_dir, cls.ollama.url))
        cls.files = cls.resources.enter_context(tempfile.TemporaryDirectory(prefix="loomi-dropped-"))

    def start_with_relay(self):
        return self.start(QUORVEX_RELAY_URL=self.relay.url)

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "attachments", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)

    def drop(self, window, path, across=0.5, down=0.5):
        """Drags `path` from a source window in the screen's corner to a point of the window."""
        x, y = window.on_screen(across, down)
        dragged = subprocess.run([DRAG_HELPER, path, "1320", "920", str(x), str(y)],
                                 env=dict(os.environ, DISPLAY=self.xvfb.display), capture_output=True,
                                 text=True, timeout=60)
        self.assertEqual(dragged.returncode, 0, f"the drop was not taken: {dragged.stderr}")

    def save_code(self, window):
        """Presses the code block's Save as a person would, once the reply has settled enough for it."""
        def pressed():
            with contextlib.suppress(WebDriverError):
                window.click_as_a_person("Save", scope="//div[contains(@class, 'code-block')]")
                return True
            return False
        wait_until(pressed, 10, "the code block's Save button")

    def test_a_dropped_file_is_sent_with_the_prompt_and_the_window_stays(self):
        path = os.path.join(self.files, DROPPED_NAME)
        with open(path, "w", encoding="utf-8") as source:
            source.write(DROPPED_TEXT)
        with self.start_with_relay() as app:
            window = MainWindow(app.session)
            window.session._call("POST", "/window/rect", {"width": 1000, "height": 700})

            # Where no view takes files the web view would open the file in place of the page;
            # the shell's navigation rules refuse that, and the page stays. (Dropped beside the
            # welcome screen's fields, which would take the file's address as text.)
            self.assertEqual(window.skip_first_run(), "welcome")
            page = window.session.url()
            self.drop(window, path, across=0.05, down=0.95)
            wait_until(lambda: "1 files dropped" in app.log(), 10, "the shell to see the drop")
            time.sleep(1)
            self.assertEqual(window.session.url(), page)
            self.assertEqual(window.screen(), "welcome")
            self.assertEqual(app.opened_links(), [], "nothing dropped is handed to another program")

            window.sign_in(CANARY_KEY)
            self.drop(window, path)
            wait_until(lambda: window.attached_files() == [DROPPED_NAME], 10, "the dropped file's chip")
            self.assertEqual(window.session.url(), page, "the window kept its page")
            self.assertFalse(window.session.run("return !!document.querySelector('[data-testid=drop-overlay]')"),
                             "the drop hint goes once the file is dropped")
            self.shot(window, "1-dropped")

            chats_before = len(self.ollama.chats)
            window.send(PROMPT)
            wait_until(lambda: window.replies_done(1), 30, "the reply")
            self.assertEqual(window.attached_files(), [], "the chip goes with the prompt")
            sent = [chat["messages"][-1] for chat in self.ollama.chats[chats_before:]]
            self.assertEqual(sent, [{"role": "user", "content": SENT}])
            self.shot(window, "2-sent")

            # The history keeps the message as it was sent.
            def saved():
                listed = window.invoke("history_list", {"titleFilter": None, "offset": 0, "limit": 5}).get("ok")
                if not listed or not listed["conversations"]:
                    return None
                thread = window.invoke("history_open", {"id": listed["conversations"][0]["id"]}).get("ok")
                return thread and [m["content"] for m in thread["messages"] if m["role"] == "user"]
            self.assertEqual(wait_until(saved, 10, "the conversation in the history"), [SENT])

    def test_a_code_block_is_saved_as_a_snippet_in_the_downloads_folder(self):
        downloads = os.path.join(self.profile, "Downloads")
        with self.start_with_relay() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            window.send("Show me a loop")
            wait_until(window.reply_done_with_highlighted_code, 30, "the reply's code block")
            code = window.session.run("return document.querySelector('.code-block code').textContent")

            def written(name):
                with contextlib.suppress(OSError), open(os.path.join(downloads, name), encoding="utf-8") as saved:
                    text = saved.read()
                    return text if text == code else None
                return None

            self.save_code(window)
            wait_until(lambda: window.shows("✓ Saved"), 5, "the Save button's confirmation")
            wait_until(lambda: written("snippet.py"), 10, "snippet.py in the Downloads folder")
            # Saved again once the button says Save again: the first file is kept, the second numbered.
            wait_until(lambda: not window.shows("✓ Saved"), 5, "the confirmation to pass")
            self.save_code(window)
            wait_until(lambda: written("snippet (1).py"), 10, "the second save beside the first")
            self.assertEqual(sorted(os.listdir(downloads)), ["snippet (1).py", "snippet.py"])
            self.shot(window, "3-saved")
            self.assertIn("saving a download as snippet.py", app.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
