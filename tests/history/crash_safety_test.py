#!/usr/bin/env python3
"""The history store survives its process being killed at any moment.

The real core (the headless runner in script mode) saves messages as the page would: several
conversations growing message by message, replies streamed as "partial" checkpoints rewritten at
the same position, messages from a few characters to about 50 KB, some saves holding two
messages. The test reads the answers as they come and counts a save as written only once its
{"ok": ...} line has been read; then the child is killed with SIGKILL at a random moment. After
every kill:

- SQLite's own integrity check of the file says "ok" (Python's sqlite3, read only, so the store
  itself is left to recover the write-ahead log at its next start);
- the file holds exactly the saves answered, plus perhaps the one save in flight, whole or not at
  all: never a part of one, never an answered one missing;
- after every fifth kill and at the end, the search indexes agree with the rows (FTS5's own
  check, on a copy);
- the next child opens the same file, lists every conversation and reads each back through
  `history_open` before it writes on.

The kill moments and the saves come from one seed, printed first: HISTORY_CRASH_SEED=N replays
a run: the same saves in the same order, killed after the same delays (where in its work a delay
finds the child is up to the machine).

Usage: crash_safety_test.py [path/to/quorvex-loomi-invoke]
"""
import json
import os
import queue
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import unittest

RUNNER = sys.argv.pop(1) if len(sys.argv) > 1 else "build/quorvex-loomi-invoke"
SEED = int(os.environ.get("HISTORY_CRASH_SEED") or random.SystemRandom().randrange(2**32))
KILLS = 50
# Saves written ahead of the answers, so the child always has the next one waiting.
WINDOW = 3
PATIENCE = 20
# Most kills land while saves stream in; some land right after the start, while the store opens.
EARLY_KILL_SHARE = 0.2
EARLY_KILL_SECONDS = (0.0, 0.08)
LATE_KILL_SECONDS = (0.02, 0.5)
# A conversation is left alone once it is this long and a new one is begun.
LONGEST_CONVERSATION = 40
OPEN_CONVERSATIONS = 4
# The search index's own check copies the file, so it runs after every few kills and at the end.
INDEX_CHECK_EVERY = 5

WORDS = ("retry", "backoff", "useEffect", "std::expected", "src/app/router.cpp", "stream", "cancel",
         "會話", "履歴を保存する", "对话历史", "🚀", "naïve", "\"quoted\"", "back\\slash", "tab\there")


class Saves:
    """Conversations as saves left them: each one's messages as the page handed them over, and
    the reply being streamed in each, if any. With a random source it also plans the next save."""

    def __init__(self, rng=None):
        self.rng = rng
        self.conversations = {}  # id -> list of HistoryMessage dicts, by position
        self.streams = {}  # id -> the full text of the reply being streamed at its last position
        self.open = []
        self.made = 0

    def text(self):
        """Prose, code, CJK and astral characters, JSON's special characters; sizes spread from a
        line to about 50 KB."""
        kind = self.rng.random()
        size = (self.rng.randint(5, 300) if kind < 0.4 else self.rng.randint(300, 6000) if kind < 0.85
                else self.rng.randint(6000, 50000))
        parts, length = [], 0
        while length < size:
            if self.rng.random() < 0.1:
                part = "```cpp\nauto answer = store.save(id, position);\nif (!answer) return std::unexpected(answer.error());\n```\n"
            else:
                part = " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(3, 12))) + "\n"
            parts.append(part)
            length += len(part)
        return "".join(parts)[:size]

    def new_conversation(self):
        self.made += 1
        suffix = "".join(self.rng.choice("0123456789abcdefghijklmnopqrstuvwxyz") for _ in range(6))
        conversation_id = f"thread-{1_700_000_000_000 + self.made}-{suffix}"
        self.conversations[conversation_id] = []
        self.open.append(conversation_id)
        return conversation_id

    def plan(self):
        """The next save: (conversation id, start position, messages)."""
        while len(self.open) < OPEN_CONVERSATIONS:
            self.new_conversation()
        conversation_id = self.rng.choice(self.open)
        messages = self.conversations[conversation_id]
        if conversation_id in self.streams:
            # A streaming checkpoint: the same position, a longer part, until the reply is whole.
            full = self.streams[conversation_id]
            shown = len(messages[-1]["content"])
            grown = min(len(full), shown + self.rng.randint(1, 8000))
            last = dict(messages[-1], content=full[:grown], status="done" if grown == len(full) else "partial")
            return conversation_id, len(messages) - 1, [last]
        if not messages or messages[-1]["role"] == "assistant":
            return conversation_id, len(messages), [{"role": "user", "content": self.text()}]
        reply = {"role": "assistant", "content": self.text(), "queryId": f"q-{self.rng.getrandbits(64):016x}"}
        if self.rng.random() < 0.4:
            full = reply["content"]
            return conversation_id, len(messages), [dict(reply, content=full[:self.rng.randint(0, len(full))],
                                                         status="partial", full=full)]
        saved = [dict(reply, status=self.rng.choice(("done", "done", "stopped", "failed")))]
        if self.rng.random() < 0.3:
            saved.append({"role": "user", "content": self.text()})
        return conversation_id, len(messages), saved

    def apply(self, save):
        conversation_id, start, saved = save
        if conversation_id not in self.conversations:
            self.conversations[conversation_id] = []
        messages = self.conversations[conversation_id]
        for offset, message in enumerate(saved):
            message = dict(message)
            full = message.pop("full", None)
            if full is not None:
                self.streams[conversation_id] = full
            elif message.get("status") == "done" and start + offset == len(messages) - 1:
                self.streams.pop(conversation_id, None)
            del messages[start + offset:start + offset + 1]
            messages.insert(start + offset, message)
        if len(messages) >= LONGEST_CONVERSATION and conversation_id not in self.streams \
                and conversation_id in self.open:
            self.open.remove(conversation_id)

    def stored_rows(self):
        """The rows the file should hold: (conversation, position, role, content, query id, status)."""
        return sorted((conversation_id, position, m["role"], m["content"], m.get("queryId"), m.get("status", "done"))
                      for conversation_id, messages in self.conversations.items()
                      for position, m in enumerate(messages))


class SaveSequence:
    """One fixed sequence of saves, planned as far as it is read. After a kill the next child
    goes on from the first save the file does not hold, so the saves never depend on timing."""

    def __init__(self, rng):
        self.planner = Saves(rng)
        self.planned = []

    def __getitem__(self, index):
        while len(self.planned) <= index:
            save = self.planner.plan()
            self.planner.apply(save)
            self.planned.append(save)
        return self.planned[index]


def save_step(save):
    conversation_id, start, messages = save
    wire = [{key: value for key, value in m.items() if key != "full"} for m in messages]
    return {"command": "history_save_messages",
            "args": {"conversationId": conversation_id, "startPosition": start, "messages": wire}}


def rows_in_file(path):
    """Integrity check and every message row, read only: reading must not checkpoint the log the
    killed process left, so that the store recovers it itself."""
    if not os.path.exists(path):
        return "ok", []
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        verdict = "\n".join(row[0] for row in connection.execute("PRAGMA integrity_check"))
        rows = connection.execute(
            "SELECT m.conversation_id, m.position, m.role, m.content, m.query_id, m.status "
            "FROM messages m").fetchall()
    except sqlite3.OperationalError as error:
        if "no such table" in str(error):
            return verdict, []  # killed before the schema's first transaction committed
        raise
    finally:
        connection.close()
    return verdict, sorted(rows)


def full_text_indexes_agree(path, scratch):
    """FTS5's own check that the search indexes agree with the rows they index. It writes, so it
    runs on a copy: the file under test stays as the kill left it, for the store to recover."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    copy = os.path.join(scratch, "copy.sqlite3")
    for suffix in ("", "-wal"):
        if os.path.exists(path + suffix):
            shutil.copyfile(path + suffix, copy + suffix)
    connection = sqlite3.connect(copy)
    try:
        tables = {row[0] for row in connection.execute("SELECT name FROM sqlite_schema WHERE sql LIKE '%fts5%'")}
        for table in sorted(tables):  # none while the file is older than its search index
            # rank 1: against the rows it indexes too, not only its own structure.
            connection.execute(f"INSERT INTO {table} ({table}, rank) VALUES ('integrity-check', 1)")
    except sqlite3.DatabaseError as error:
        return f"{error}"
    finally:
        connection.close()
    return "ok"


def first_difference(expected, found):
    for want, got in zip(expected, found):
        if want != got:
            return f"expected {short(want)}, found {short(got)}"
    if len(expected) != len(found):
        longer = expected if len(expected) > len(found) else found
        return f"{len(expected)} rows expected, {len(found)} found; first extra: {short(longer[min(len(expected), len(found))])}"
    return "none"


def short(row):
    return tuple(value[:60] + "…" if isinstance(value, str) and len(value) > 60 else value for value in row)


class Child:
    """The runner in script mode: steps written ahead, answers read as they come."""

    def __init__(self, env, log):
        self.process = subprocess.Popen([RUNNER, "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, env=env)
        self.answers = queue.Queue()
        self.ended = False  # its last answer has been read
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            if line.endswith(b"\n"):  # a line cut by the kill was never answered
                answer = json.loads(line)
                if "event" not in answer:
                    self.answers.put(answer)
        self.answers.put(None)

    def send(self, step):
        """False when the child is gone (killed while the test was writing)."""
        try:
            self.process.stdin.write((json.dumps(step) + "\n").encode())
            self.process.stdin.flush()
            return True
        except (BrokenPipeError, ValueError):
            return False

    def answer(self, timeout=PATIENCE):
        """The next answer, or None once the child has ended and every answer has been read."""
        if self.ended:
            return None
        answer = self.answers.get(timeout=timeout)
        self.ended = answer is None
        return answer

    def kill_after(self, seconds):
        timer = threading.Timer(seconds, self.kill)
        timer.start()
        return timer

    def kill(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)

    def rest(self):
        """Waits for the end and answers what it printed after the last answer read."""
        self.process.wait(timeout=PATIENCE)
        rest = []
        while (answer := self.answer()) is not None:
            rest.append(answer)
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except BrokenPipeError:
                pass  # the bytes still buffered for a killed child go nowhere
        return rest


class CrashSafety(unittest.TestCase):
    def setUp(self):
        print(f"HISTORY_CRASH_SEED={SEED}", flush=True)
        # Two sources, so that how many saves a kill interrupts does not move the next kills.
        self.kill_rng = random.Random(SEED)
        self.content_rng = random.Random(SEED + 1)
        self.folder = tempfile.mkdtemp(prefix="history-crash-")
        self.file = os.path.join(self.folder, "com.quorvex.loomi", "history.sqlite3")
        self.env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        self.env.update(HOME=self.folder, XDG_DATA_HOME=self.folder, QUORVEX_LOG="quorvex_loomi=info")
        self.log_path = os.path.join(self.folder, "child.log")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def fail_with(self, what):
        with open(self.log_path, errors="replace") as log:
            tail = log.read()[-3000:]
        self.fail(f"{what}\nreplay with HISTORY_CRASH_SEED={SEED}\nthe killed child's log ends:\n{tail}")

    def check_through_core(self, child, saves):
        """Asks the child for the list and every conversation; answers False if it was killed
        before it answered them all."""
        ids = sorted(saves.conversations)
        steps = [{"command": "history_status"}, {"command": "history_list", "args": {"limit": 500}}] + \
                [{"command": "history_open", "args": {"id": conversation_id}} for conversation_id in ids]
        for step in steps:
            if not child.send(step):
                return False
        answers = []
        for _ in steps:
            answer = child.answer()
            if answer is None:
                return False
            if "ok" not in answer:
                self.fail_with(f"{steps[len(answers)]['command']} failed after a kill: {answer}")
            answers.append(answer["ok"])
        self.assertEqual((answers[0]["state"], answers[0]["notice"]), ("ready", None), f"after a kill (seed {SEED})")
        listed = answers[1]
        self.assertEqual(listed["total"], len(ids), f"conversations listed (seed {SEED})")
        self.assertEqual(sorted(summary["id"] for summary in listed["conversations"]), ids)
        for conversation_id, thread in zip(ids, answers[2:]):
            self.assertEqual(thread["id"], conversation_id)
            expected = saves.conversations[conversation_id]
            self.assertEqual(len(thread["messages"]), len(expected), f"{conversation_id} (seed {SEED})")
            for position, (want, got) in enumerate(zip(expected, thread["messages"])):
                where = f"{conversation_id} at {position} (seed {SEED})"
                self.assertEqual((got["role"], got["content"]), (want["role"], want["content"]), where)
                self.assertEqual(got.get("queryId"), want.get("queryId"), where)
                # A reply saved while streaming reads back as a finished one.
                self.assertFalse(got.get("streaming", False), where)
        return True

    def write_until_killed(self, child, sequence, first, kill_in):
        """Streams the saves from `first` on into the child until the kill; answers how many it
        answered, and whether one more was sent (the one it may have been writing as it died)."""
        sent = answered = 0
        timer = child.kill_after(kill_in)
        try:
            while True:
                while sent - answered < WINDOW and child.send(save_step(sequence[first + sent])):
                    sent += 1
                try:
                    answer = child.answer(timeout=0.05)
                except queue.Empty:
                    continue
                if answer is None:
                    break
                self.record(answer, sequence[first + answered])
                answered += 1
        finally:
            timer.cancel()
            child.kill()
        for answer in child.rest():
            self.record(answer, sequence[first + answered])
            answered += 1
        return answered, sent > answered

    def record(self, answer, save):
        if "ok" not in answer:
            self.fail_with(f"a save failed: {answer}")
        conversation_id, start, messages = save
        self.assertEqual(answer["ok"], {"id": conversation_id, "message_count": start + len(messages)})

    def settle(self, saves, sequence, first, answered, maybe_one_more, what, check_index):
        """The file after a kill: intact, holding every answered save and the one in flight whole
        or not at all. Answers how many saves of the sequence it holds."""
        verdict, rows = rows_in_file(self.file)
        if verdict != "ok":
            self.fail_with(f"integrity check after {what}: {verdict}")
        if check_index:
            indexes = full_text_indexes_agree(self.file, os.path.join(self.folder, "scratch"))
            if indexes != "ok":
                self.fail_with(f"the search index after {what}: {indexes}")
        moved_aside = [name for name in os.listdir(os.path.dirname(self.file)) if ".corrupt-" in name] \
            if os.path.isdir(os.path.dirname(self.file)) else []
        if moved_aside:
            self.fail_with(f"after {what} the store was moved aside: {moved_aside}")
        for index in range(first, first + answered):
            saves.apply(sequence[index])
        expected = saves.stored_rows()
        if rows == expected:
            return first + answered
        if maybe_one_more:
            saves.apply(sequence[first + answered])
            if rows == saves.stored_rows():
                return first + answered + 1
        self.fail_with(f"after {what} the file differs from what was answered: {first_difference(expected, rows)}")

    def test_killed_at_random_moments_the_store_keeps_every_answered_save(self):
        sequence = SaveSequence(self.content_rng)
        saves = Saves()  # what the file holds: the first `held` saves of the sequence
        held = 0
        checked_through_core = 0
        for kill in range(1, KILLS + 1):
            early = self.kill_rng.random() < EARLY_KILL_SHARE
            kill_in = self.kill_rng.uniform(*(EARLY_KILL_SECONDS if early else LATE_KILL_SECONDS))
            with open(self.log_path, "wb") as log:
                child = Child(self.env, log)
                if early:
                    # Killed while it starts and opens the store: nothing is saved this time.
                    child.kill_after(kill_in)
                    checked_through_core += self.check_through_core(child, saves)
                    child.kill()
                    child.rest()
                    answered, maybe_one_more = 0, False
                else:
                    if not self.check_through_core(child, saves):
                        self.fail_with(f"kill {kill}: the child ended before it read the history back")
                    checked_through_core += 1
                    answered, maybe_one_more = self.write_until_killed(child, sequence, held, kill_in)
            held = self.settle(saves, sequence, held, answered, maybe_one_more,
                               f"kill {kill} ({kill_in * 1000:.0f} ms)", check_index=kill % INDEX_CHECK_EVERY == 0)

        # A last child finds everything, saves on, and ends normally; one-shot runs read it back.
        with open(self.log_path, "wb") as log:
            child = Child(self.env, log)
            self.assertTrue(self.check_through_core(child, saves))
            last = sequence[held]
            self.assertTrue(child.send(save_step(last)))
            self.record(child.answer(), last)
            saves.apply(last)
            child.process.stdin.close()
            self.assertEqual(child.rest(), [])
            self.assertEqual(child.process.returncode, 0)
        verdict, rows = rows_in_file(self.file)
        self.assertEqual(verdict, "ok")
        self.assertEqual(rows, saves.stored_rows())
        self.assertEqual(full_text_indexes_agree(self.file, os.path.join(self.folder, "scratch")), "ok")
        for conversation_id, messages in saves.conversations.items():
            run = subprocess.run([RUNNER, "history_open", json.dumps({"id": conversation_id})], env=self.env,
                                 capture_output=True, timeout=PATIENCE)
            self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
            thread = json.loads(run.stdout.splitlines()[-1])["ok"]
            self.assertEqual([(m["role"], m["content"]) for m in thread["messages"]],
                             [(m["role"], m["content"]) for m in messages])
        total = sum(len(messages) for messages in saves.conversations.values())
        print(f"{total} messages in {len(saves.conversations)} conversations survived {KILLS} kills; "
              f"read back through the core after {checked_through_core} of them", flush=True)


if __name__ == "__main__":
    unittest.main()
