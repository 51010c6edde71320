"""What a person does on the page, as scripts for a WebDriver session: click, type, press Enter,
and call the core through the page's bridge."""
import time

from harness import wait_until

INVOKE = """
const [command, args, done] = arguments;
window.__LOOMI_INTERNALS__.invoke(command, args).then(
  (value) => done({ ok: value }), (error) => done({ rejected: error }));
"""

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


def type_text(session, selector, text):
    """Types into a field and waits until the page has taken it (a re-render keeps it)."""
    def typed():
        session.poll(SET_FIELD, selector, text)
        time.sleep(0.2)
        return session.poll("return document.querySelector(arguments[0]).value", selector) == text
    wait_until(typed, 15, f"the text in {selector}")


def type_and_enter(session, selector, text):
    """Types, then presses Enter as a separate step, as a person would."""
    type_text(session, selector, text)
    session.run(PRESS_ENTER, selector)
