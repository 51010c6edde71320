#!/usr/bin/env python3
"""The real application ended from outside, then started again.

- Killed (SIGKILL) while the history is being written: the page saves a conversation that grows
  quickly, one save after the other as the page's own writer does (replies checkpointed as
  "partial" at the same position, then whole), and the application is killed at a few seeded
  moments. After each kill the file passes SQLite's integrity check and holds exactly the first
  saves of the sequence, at least every one the core had answered; the next start reads it back
  through the core and writes on.
- Asked to stop (SIGTERM) while a local model's reply streams: it ends within 2 s with exit
  status 0, the model's server sees its connection closed, and the history holds the prompt and
  the part of the reply received, as "partial".
After each, the next start is an ordinary one: the first screen, the saved conversation listed, a
new prompt answered, and the file intact.

(A kill while a reply streams, with the part received kept, is tested in history_e2e_test.py.)

The kill moments and the saves come from one seed, printed first: LOOMI_CRASH_SEED=N replays them.

Usage: crash_restart_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked keyring
(tests/credentials/with_keyring.sh unlocked ...)."""
import contextlib
import os
import random
import shutil
import signal
import sqlite3
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from contract import command  # noqa: E402
from fake_ollama import MODEL as OLLAMA_MODEL, FakeOllama  # noqa: E402
from harness import CANARY_KEY, Application, WindowTestCase, process_gone, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
SEED = int(os.environ.get("LOOMI_CRASH_SEED") or random.SystemRandom().randrange(2**32))
KILLS = 3
SAVES_PER_START = 400  # far more than get written before the kill
CONVERSATION_ID = "thread-1700000000000-crash1"
# How long a stopped application may take: the window's close, WebKit's storage grace, the core.
SIGTERM_BOUND_SECONDS = 2.0
DRAWER = "[data-testid=settings-drawer]"
REPLY_TEXTS = ("return [...document.querySelectorAll('article[data-role=assistant] .assistant-bubble')]"
               ".map((bubble) => bubble.textContent)")

# Saves in turn, each sent once the one before is answered; counts the answers.
SAVE_IN_TURN = """
const [name, id, saves] = arguments;
window.__saved = 0;
window.__saveFailure = null;
(async () => {
  for (const save of saves) {
    try {
      await window.__LOOMI_INTERNALS__.invoke(name, {conversationId: id, startPosition: save.start,
                                                     messages: save.messages});
    } catch (failure) {
      window.__saveFailure = String(failure);
      return;
    }
    window.__saved += 1;
  }
})();
return true;
"""
SAVED = "return [window.__saved, window.__saveFailure]"


def planned_saves(rng, count):
    """A conversation as the page writes it: a prompt, then its reply checkpointed as "partial"
    at one position a few times, then whole, then the next prompt; texts from a line to 30 KB."""
    words = ("retry", "backoff", "useEffect", "std::expected", "會話", "履歴", "🚀", "naïve", "\"quoted\"",
             "back\\slash", "line\nbreak")

    def text():
        size = rng.choice((rng.randint(5, 200), rng.randint(200, 4000), rng.randint(4000, 30000)))
        return " ".join(rng.choice(words) for _ in range(size // 6 + 1))[:size]

    saves, length, streaming = [], 0, None
    while len(saves) < count:
        if streaming is not None:
            full, shown = streaming
            shown = min(len(full), shown + rng.randint(1, 3000))
            status = "done" if shown == len(full) else "partial"
            saves.append((length - 1, [{"role": "assistant", "content": full[:shown], "queryId": f"q-{length}",
                                        "status": status}]))
            streaming = None if status == "done" else (full, shown)
        elif length % 2 == 0:
            saves.append((length, [{"role": "user", "content": text()}]))
            length += 1
        else:
            full = text()
            saves.append((length, [{"role": "assistant", "content": full[:1], "queryId": f"q-{length}",
                                    "status": "partial"}]))
            length += 1
            streaming = (full, 1)
    return saves


def conversation_after(saves):
    messages = []
    for start, saved in saves:
        messages[start:start + len(saved)] = [dict(message) for message in saved]
    return messages


def rows_of(messages):
    return [(m["role"], m["content"], m.get("queryId"), m.get("status", "done")) for m in messages]


def read_store(path):
    """SQLite's own verdict on the file and its message rows in order, read only, so the
    write-ahead log a killed process left stays for the store to recover at its next start."""
    database = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        verdict = database.execute("PRAGMA integrity_check").fetchone()[0]
        rows = database.execute("SELECT conversation_id, role, content, query_id, status FROM messages "
                                "ORDER BY conversation_id, position").fetchall()
    finally:
        database.close()
    return verdict, rows


class RestartChecks:
    """What every start after an abrupt end must show."""

    def store_path(self):
        return os.path.join(self.profile, "data", "com.quorvex.loomi", "history.sqlite3")

    def assert_store_intact(self):
        verdict, rows = read_store(self.store_path())
        self.assertEqual(verdict, "ok", f"integrity check (seed {SEED})")
        return rows

    def assert_a_new_prompt_is_answered(self, window, prompt):
        window.new_chat()
        window.send(prompt)
        wait_until(lambda: window.replies_done(1), 30, "the reply to a new prompt")
        self.assertEqual(window.roles(), ["user", "assistant"])


class KilledWhileSaving(RestartChecks, WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-crash-saving-"
    relay_flags = ()

    def test_every_answered_save_survives_a_kill_and_the_next_start_is_normal(self):
        print(f"LOOMI_CRASH_SEED={SEED}", flush=True)
        rng = random.Random(SEED)
        saves = planned_saves(random.Random(SEED + 1), KILLS * SAVES_PER_START)
        held = 0  # how many saves of the sequence the file holds
        for kill in range(1, KILLS + 1):
            answers_before_kill = rng.randint(3, 80)
            extra_delay = rng.uniform(0.0, 0.05)
            with self.start() as app:
                window = MainWindow(app.session)
                window.sign_in(CANARY_KEY)
                if held:
                    thread = window.invoke("history_open", {"id": CONVERSATION_ID})["ok"]
                    self.assertEqual([(m["role"], m["content"]) for m in thread["messages"]],
                                     [(m["role"], m["content"]) for m in conversation_after(saves[:held])])
                batch = saves[held:held + SAVES_PER_START]
                window.session.run(SAVE_IN_TURN, command("history_save_messages"), CONVERSATION_ID,
                                   [{"start": start, "messages": messages} for start, messages in batch])
                wait_until(lambda: (window.session.run(SAVED)[0] or 0) >= answers_before_kill, 60,
                           f"{answers_before_kill} saves answered")
                time.sleep(extra_delay)
                answered, failure = window.session.run(SAVED)
                pid = app.pid()
                os.kill(pid, signal.SIGKILL)
                wait_until(lambda: process_gone(pid), 10, "the killed application to end")
            self.assertIsNone(failure, f"a save failed (seed {SEED})")
            self.assertLess(answered, len(batch), "the kill came while saves were still being written")

            rows = [row[1:] for row in self.assert_store_intact()]
            # Saves go one at a time: the file holds the first few, every answered one among them,
            # the one in flight whole or not at all, never a part of one.
            holding = [n for n in range(held + answered, held + len(batch) + 1)
                       if rows == rows_of(conversation_after(saves[:n]))]
            self.assertTrue(holding, f"kill {kill}: the file holds no prefix of the saves with the "
                                     f"{held + answered} answered (seed {SEED}); {len(rows)} rows")
            held = holding[0]

        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            listed = window.invoke("history_list", {"titleFilter": None, "offset": 0, "limit": 5})["ok"]
            expected = conversation_after(saves[:held])
            self.assertEqual([(c["id"], c["message_count"]) for c in listed["conversations"]],
                             [(CONVERSATION_ID, len(expected))])
            self.assert_a_new_prompt_is_answered(window, "Still there after the crashes?")
            wait_until(lambda: window.invoke("history_list", {"titleFilter": None, "offset": 0,
                                                               "limit": 5})["ok"]["total"] == 2, 10,
                       "the new conversation in the history")
        rows = self.assert_store_intact()
        self.assertEqual([row[1:] for row in rows if row[0] == CONVERSATION_ID], rows_of(expected))
        print(f"{held} saves ({len(expected)} messages) kept across {KILLS} kills", flush=True)


class WrappedApplication(Application):
    """The application run by a small shell that notes its process id and, when it ends, its exit
    status: the application is otherwise the WebDriver's child, which keeps the status to itself."""

    def __init__(self, binary, display, profile, extra_env):
        self.notes = tempfile.mkdtemp(prefix="loomi-wrapped-")
        wrapper = os.path.join(self.notes, "run")
        with open(wrapper, "w") as script:
            script.write(f"#!/bin/sh\n'{os.path.abspath(binary)}' \"$@\" &\n"
                         f"echo $! > '{self.notes}/pid'\nwait $!\necho $? > '{self.notes}/status'\n")
        os.chmod(wrapper, 0o755)
        super().__init__(wrapper, display, profile, extra_env)

    def pid(self):
        with open(os.path.join(self.notes, "pid")) as pid_file:
            return int(pid_file.read())

    def exit_status(self):
        with contextlib.suppress(OSError, ValueError):
            with open(os.path.join(self.notes, "status")) as status_file:
                return int(status_file.read())
        return None

    def __exit__(self, *exc):
        with contextlib.suppress(OSError, ValueError):
            if not process_gone(self.pid()):
                os.kill(self.pid(), signal.SIGKILL)
        super().__exit__(*exc)
        shutil.rmtree(self.notes, ignore_errors=True)


class StoppedMidStream(RestartChecks, WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-crash-sigterm-"
    relay_flags = ()

    @classmethod
    def add_resources(cls):
        # 2000 tokens, one every 30 ms: a minute, far longer than the test streams.
        cls.ollama = FakeOllama(tokens=2000, interval=0.03)
        cls.resources.callback(cls.ollama.close)

    def replies(self, window):
        return window.session.run(REPLY_TEXTS)

    def test_sigterm_ends_the_application_quickly_and_keeps_the_part_received(self):
        prompt = "Tell me a long story about Ferris"
        with WrappedApplication(os.path.join(BUILD_DIR, "quorvex-loomi"), self.xvfb.display, self.profile,
                                {"QUORVEX_RELAY_URL": self.standin.url}) as app:
            window = MainWindow(app.session)
            window.skip_first_run({"quorvex_use_local_llm": "1", "quorvex_local_llm_base_url": self.ollama.url})
            window.sign_in(CANARY_KEY)
            window.press("Settings", within="header", timeout=10)
            window.press("Local models", within=DRAWER, timeout=10)
            window.press("Check connection", within=DRAWER, timeout=10)
            wait_until(lambda: window.shows(OLLAMA_MODEL), 20, "the Ollama model in the panel")
            window.press("Settings", within="header")
            window.choose_model(f"ollama:{OLLAMA_MODEL}")
            window.send(prompt)
            # Past the page's first checkpoint of the streaming reply, and some way beyond it.
            wait_until(lambda: any(len(text) > 400 for text in self.replies(window)), 30, "part of the reply")
            time.sleep(2.5)
            self.assertTrue(window.stop_shown(), "the reply is still streaming")
            shown = max(self.replies(window), key=len)
            pid = app.pid()
            asked_to_stop = time.monotonic()
            os.kill(pid, signal.SIGTERM)
            wait_until(lambda: process_gone(pid), 10, "the application to end after SIGTERM")
            took = time.monotonic() - asked_to_stop
            print(f'ended {took:.2f} s after SIGTERM', flush=True)
            wait_until(lambda: app.exit_status() is not None, 5, "the exit status")
            self.assertEqual(app.exit_status(), 0, app.log()[-3000:])
            self.assertLessEqual(took, SIGTERM_BOUND_SECONDS, f"the application took {took:.2f} s to end")
            wait_until(lambda: self.ollama.closed_at, 5, "the Ollama stand-in to see its connection closed")
            self.assertLessEqual(self.ollama.closed_at[0] - asked_to_stop, SIGTERM_BOUND_SECONDS)

        rows = self.assert_store_intact()
        self.assertEqual([(role, status) for _, role, _, _, status in rows], [("user", "done"), ("assistant", "partial")])
        self.assertEqual(rows[0][2], prompt)
        kept = rows[1][2]
        full = "".join("Ferris " if index % 2 == 0 else "says hi. " for index in range(2000))
        self.assertTrue(full.startswith(kept), "the reply kept is the start of the one streamed")
        self.assertGreaterEqual(len(kept), len(shown), "the part received before SIGTERM is kept")

        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            listed = window.invoke("history_list", {"titleFilter": None, "offset": 0, "limit": 5})["ok"]
            self.assertEqual([c["title"] for c in listed["conversations"]], [prompt])
            window.open_history(timeout=10)
            window.open_saved_conversation(prompt[:30], timeout=20)
            wait_until(lambda: any(text.startswith(kept[:200]) for text in self.replies(window)), 20,
                       "the reopened conversation with the part received")
            self.ollama.tokens = 4
            self.assert_a_new_prompt_is_answered(window, "And after the restart?")
        self.assert_store_intact()


if __name__ == "__main__":
    unittest.main(verbosity=2)
