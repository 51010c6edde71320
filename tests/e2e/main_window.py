"""The application's main window as a person uses it, over a WebDriver session: get past the
first-run screens, enter a key, send a prompt, stop, retry, read the conversation, open the
history, and call the core through the page's bridge. Every selector and page script the
whole-application tests share lives here.

Steps that press a button take `timeout`: without it they try once and answer whether the button
was there to press; with it they keep trying (across page reloads) and fail on time-out.
"""
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
from contract import command, not_a_command, secret  # noqa: E402
from harness import wait_until  # noqa: E402

# The local-storage entries of someone who has been through the first-run screens.
with open(os.path.join(SUPPORT, "first_run_done.json"), encoding="utf-8") as entries:
    FIRST_RUN_DONE = json.load(entries)

FIRST_RUN_SCREENS = ("privacy", "language")
KEY_FIELD = "[data-screen=welcome] input"
COMPOSER = "#composer"

INVOKE = """
const [command, args, done] = arguments;
window.__LOOMI_INTERNALS__.invoke(command, args).then(
  (value) => done({ ok: value }), (error) => done({ rejected: error }));
"""

# Found and clicked in one step: a reload may replace the page between two steps.
CLICK_BUTTON = """
const [scope, text] = arguments;
const button = [...document.querySelectorAll(scope + ' button')].find((b) => b.textContent.includes(text));
if (!button || button.disabled) return false;
button.click();
return true;
"""

SET_FIELD = """
const [selector, value] = arguments;
const field = document.querySelector(selector);
if (!field) return null;
const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, value);
field.dispatchEvent(new Event('input', { bubbles: true }));
return field.value;
"""

PRESS_ENTER = """
document.querySelector(arguments[0]).dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
"""

# The page being left for a reload answers no screen, so nothing is read from it by mistake.
SCREEN = """
if (window.__leftForReload) return null;
const s = document.querySelector('[data-screen]');
return s && s.dataset.screen;
"""

STORE_AND_RELOAD = """
const [entries] = arguments;
for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
window.__leftForReload = true;
location.reload();
"""

MESSAGES = """
return [...document.querySelectorAll('article')].map(
  (article) => ({ role: article.dataset.role, text: article.innerText }));
"""

# Records, from inside the page, each length a reply had while its streaming cursor showed: a
# reply can arrive in pieces quicker than a WebDriver poll can reliably catch.
WATCH_STREAM = """
window.__streamed = [];
new MutationObserver(() => {
  const cursor = document.querySelector('[data-testid=streaming-cursor]');
  const bubble = cursor && cursor.closest('.assistant-bubble');
  if (bubble) {
    window.__streamed.push([bubble.closest('article').dataset.index,
                            bubble.textContent.length - cursor.textContent.length]);
  }
}).observe(document.body, {childList: true, subtree: true, characterData: true});
"""

# Whether some reply was seen behind its cursor with only part of its final text.
SEEN_PART_OF_A_REPLY = """
return window.__streamed.some(([index, length]) => {
  const bubble = document.querySelector(`article[data-index="${index}"] .assistant-bubble`);
  return bubble !== null && length > 0 && length < bubble.textContent.length;
});
"""


def screen_scope(name):
    return f"[data-screen={name}]"


# The picker is a native list: the page hears a choice through its change event.
CHOOSE_MODEL = """
const picker = document.querySelector('select.model-picker');
if (!picker || ![...picker.options].some((option) => option.value === arguments[0])) return false;
Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(picker, arguments[0]);
picker.dispatchEvent(new Event('change', { bubbles: true }));
return picker.value === arguments[0];
"""


class MainWindow:
    def __init__(self, session):
        self.session = session

    # What the window shows. Readers used while waiting poll, so a reloading page reads as None.

    def screen(self):
        """The screen showing: privacy, language, welcome or main (None while there is none)."""
        return self.session.poll(SCREEN)

    def wait_for_screen(self, name, timeout=10, what=None):
        wait_until(lambda: self.screen() == name, timeout, what or f"the {name} screen")

    def text(self):
        return self.session.run("return document.body.innerText")

    def shows(self, text):
        return bool(self.session.poll("return document.body.innerText.includes(arguments[0])", text))

    def times_shown(self, text):
        """How often `text` is on the page (0 while it reloads)."""
        return self.session.poll("return document.body.innerText.split(arguments[0]).length - 1", text) or 0

    def badge(self):
        """The connection badge in the header."""
        return self.session.poll("const b = document.querySelector('[data-testid=connection-badge]');"
                                 "return b && b.textContent")

    def version(self):
        """The version in the header, or None."""
        return self.session.poll("const e = document.querySelector('[data-testid=app-version]');"
                                 "return e && e.textContent")

    def key_field_shown(self):
        return self.session.poll("return !!document.querySelector(arguments[0])", KEY_FIELD)

    def key_field_gone(self):
        """True once the welcome screen no longer asks for a key (it does so once one is saved)."""
        return self.session.poll("return !document.querySelector(arguments[0])", KEY_FIELD)

    def waiting_for_reply(self):
        """The indicator of a request in flight shows."""
        return self.session.poll("return document.querySelector('[data-testid=streaming-indicator]') !== null")

    def stop_shown(self):
        """The composer offers Stop: a request is being followed."""
        return self.session.run(
            "return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Stop')")

    def reply_done_with_highlighted_code(self):
        return self.session.poll(
            "return document.querySelector('[data-testid=streaming-cursor]') === null &&"
            " document.querySelectorAll('pre code span[style*=color], pre span[style*=color]').length > 3")

    def replies_done(self, count):
        """No reply is streaming and the conversation holds `count` replies."""
        return self.session.poll(
            "return document.querySelector('[data-testid=streaming-cursor]') === null"
            " && document.querySelectorAll('article[data-role=assistant]').length === arguments[0]", count)

    def history_listed(self):
        """The history is open and lists at least one conversation."""
        return self.session.poll("return !!document.querySelector('[data-testid=history-sidebar] button')")

    def messages(self):
        """The conversation in order, each message as {"role": ..., "text": ...}."""
        return self.session.run(MESSAGES)

    def roles(self):
        return [message["role"] for message in self.messages()]

    def stored(self, key):
        """An entry of the page's local storage, or None."""
        return self.session.run("return localStorage.getItem(arguments[0])", key)

    def attached_files(self):
        """The names on the chips of the files attached to the prompt."""
        return self.session.poll("return [...document.querySelectorAll('[data-testid=attachment-chip] bdi')]"
                                 ".map((name) => name.textContent)")

    def on_screen(self, across, down):
        """The point of the window `across` and `down` its width and height (0 to 1), in screen
        coordinates."""
        rect = self.session._call("GET", "/window/rect")
        return rect["x"] + int(rect["width"] * across), rect["y"] + int(rect["height"] * down)

    # What a person does.

    def press(self, label, within="body", timeout=None, what=None):
        """Presses the enabled button inside `within` (a selector) whose text holds `label`."""
        if timeout is None:
            return bool(self.session.run(CLICK_BUTTON, within, label))
        wait_until(lambda: self.session.poll(CLICK_BUTTON, within, label), timeout, what or f"the {label} button")
        return True

    def click_as_a_person(self, label, scope="//body"):
        """Clicks the first button under `scope` (an XPath) whose text holds `label` through the
        driver, so the page sees a trusted click as from a mouse; a script's click is not one."""
        found = self.session._call("POST", "/element", {
            "using": "xpath", "value": f"({scope}//button[contains(., {json.dumps(label)})])[1]"})
        element = next(iter(found.values()))
        self.session._call("POST", f"/element/{element}/click", {})

    def type_text(self, selector, text):
        """Types into a field and waits until the page has taken it (a re-render keeps it)."""
        def typed():
            self.session.poll(SET_FIELD, selector, text)
            time.sleep(0.2)
            return self.session.poll("return document.querySelector(arguments[0]).value", selector) == text
        wait_until(typed, 15, f"the text in {selector}")

    def type_and_enter(self, selector, text):
        """Types, then presses Enter as a separate step, as a person would."""
        self.type_text(selector, text)
        self.session.run(PRESS_ENTER, selector)

    def skip_first_run(self, extra_storage=None):
        """Gets past the consent and language screens as someone who has been through them before,
        storing `extra_storage` too; answers on the screen that follows (welcome, or main)."""
        first = wait_until(self.screen, 20, "the first screen")
        if first not in FIRST_RUN_SCREENS and not extra_storage:
            return first
        self.session.poll(STORE_AND_RELOAD, {**FIRST_RUN_DONE, **(extra_storage or {})})
        def next_screen():
            screen = self.screen()
            return screen if screen not in (None, *FIRST_RUN_SCREENS) else None
        return wait_until(next_screen, 20, "the screen after the first-run screens")

    def accept_privacy(self):
        return self.press("I Understand", within=screen_scope("privacy"))

    def choose_language(self, name):
        return self.press(name, within=screen_scope("language"))

    def continue_past_language(self, timeout=10):
        return self.press("Continue", within=screen_scope("language"), timeout=timeout, what="the Continue button")

    def enter_key(self, key):
        self.type_and_enter(KEY_FIELD, key)

    def start_chatting(self, timeout=None):
        return self.press("Start Chatting", within=screen_scope("welcome"), timeout=timeout,
                          what="the welcome screen")

    def sign_in(self, key):
        """From the first screen to the main view with a key: the first-run screens skipped, the
        key typed on the welcome screen unless the keyring kept it from an earlier start (the
        screen then asks for none), then Start Chatting."""
        self.skip_first_run()

        def field_or_kept():
            if self.key_field_shown():
                return "field"
            return "kept" if self.invoke("secret_read", {"name": secret("quorvex_api_key")}).get("ok") == key else None

        if wait_until(field_or_kept, 20, "the key field") == "field":
            self.enter_key(key)
        self.start_chatting(timeout=10)
        self.wait_for_screen("main")

    def open_main_view(self):
        """From any screen to the main view, skipping the first-run screens."""
        if self.skip_first_run() != "main":
            self.start_chatting(timeout=20)
        self.wait_for_screen("main", 20)

    def send(self, prompt):
        self.type_and_enter(COMPOSER, prompt)

    def stop(self, timeout=10):
        return self.press("Stop", timeout=timeout)

    def retry(self, timeout=30):
        return self.press("Retry Last Prompt", timeout=timeout, what="Retry")

    def new_chat(self):
        return self.press("New Chat", within="header")

    def open_history(self, timeout=None):
        return self.press("History", within="header", timeout=timeout)

    def open_saved_conversation(self, title, timeout=10):
        """Opens the conversation of the history whose entry holds `title`."""
        return self.press(title, within="[data-testid=history-sidebar]", timeout=timeout,
                          what="the saved conversation in the history")

    def scroll_to_latest(self):
        self.session.run("const list = document.querySelector('[data-testid=message-list]');"
                         " list.scrollTop = list.scrollHeight;")

    def watch_streaming(self):
        """From now on, records how far each reply had come whenever it changed while streaming."""
        self.session.run(WATCH_STREAM)

    def saw_part_of_a_reply(self):
        """Whether, since watch_streaming, a reply showed behind its cursor with part of its text."""
        return self.session.run(SEEN_PART_OF_A_REPLY)

    def choose_model(self, value, timeout=10):
        """Picks the choice `value` ("ollama:<model>", "claude:<model>", "relay:") in the model
        picker by the composer, as a change of the native list would."""
        wait_until(lambda: self.session.poll(CHOOSE_MODEL, value), timeout, f"the choice {value} in the picker")

    def chosen_model(self):
        """The picker's current choice, as its value ("relay:", "ollama:<model>", ...)."""
        return self.session.poll("const s = document.querySelector('select.model-picker'); return s && s.value")

    def store(self, entries):
        self.session.run("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", entries)

    # The core, through the page's bridge.

    def invoke(self, name, arguments=None):
        """Calls a command of the contract; answers {"ok": value} or {"rejected": message}."""
        return self.session.run_async(INVOKE, command(name), arguments or {})

    def invoke_unknown(self, name, arguments=None):
        """Calls a command that the contract does not have, as a mistaken page would."""
        return self.session.run_async(INVOKE, not_a_command(name), arguments or {})
