#!/usr/bin/env python3
"""The whole application in its real web view: pages from our scheme, the bridge, persistence and
the navigation rules. Usage: shell_e2e_test.py BUILD_DIR (run inside dbus-run-session)."""
import json
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTestCase, viewable_windows, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")

# WebDriver's name for the reference to an element it found.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# A link on top of everything at the window's corner, so a real click lands on it.
ADD_LINK = """
const [href, target] = arguments;
document.getElementById('e2e-link')?.remove();
const link = document.createElement('a');
link.id = 'e2e-link'; link.href = href; link.target = target; link.textContent = 'the link';
link.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;padding:20px;font-size:30px;background:#fff';
document.body.appendChild(link);
"""

# What a page, a frame, a form or a refresh could do on its own, and whether the navigation
# reaches the shell's rules at all (WebKit itself blocks a window a script opens unasked, and the
# page's content policy a frame with a source and a form: frame-src and form-action 'none').
NOT_A_PERSONS_CLICK = [
    ("a script setting the location", True, "window.location.href = 'https://127.0.0.1:47999/scripted';"),
    ("an https frame", False, """
       const frame = document.createElement('iframe'); frame.src = 'https://127.0.0.1:47999/framed';
       document.body.appendChild(frame);"""),
    ("a refresh", True, """
       const refresh = document.createElement('meta'); refresh.httpEquiv = 'refresh';
       refresh.content = '0;url=https://127.0.0.1:47999/refreshed'; document.head.appendChild(refresh);"""),
    ("a form sent by POST", False, """
       const form = document.createElement('form'); form.method = 'post';
       form.action = 'https://127.0.0.1:47999/posted'; document.body.appendChild(form); form.submit();"""),
    ("a script clicking a plain link", True, """
       const link = document.createElement('a'); link.href = 'https://127.0.0.1:47999/synthetic-plain';
       document.body.appendChild(link); link.click();"""),
    ("a script clicking a link for a new window", False, """
       const link = document.createElement('a'); link.href = 'https://127.0.0.1:47999/synthetic';
       link.target = '_blank'; document.body.appendChild(link); link.click();"""),
    ("a script opening a window", False, "window.open('https://127.0.0.1:47999/opened');"),
]

# A frame of the page's own, with no source, holding a link a person can click.
ADD_FRAME_WITH_LINK = """
const frame = document.createElement('iframe');
frame.id = 'e2e-frame';
frame.style.cssText = 'position:fixed;left:0;top:0;width:600px;height:300px;z-index:2147483647;background:#fff';
document.body.appendChild(frame);
const link = frame.contentDocument.createElement('a');
link.id = 'e2e-link'; link.href = arguments[0]; link.textContent = 'the link in a frame';
link.style.cssText = 'font-size:30px';
frame.contentDocument.body.appendChild(link);
"""

# Whether any script of the page could post to the link opener's handler itself.
PAGE_REACHES_OPENER = "return !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.loomiOpener);"

# A frame of the page's own origin, with no source, asks for the relay key in the two ways open
# to it: its own message handlers, and the window messages the top frame's bridge listens to. The
# page's content policy lets no script of the page run in the frame, so the driver runs it there.
ADD_EMPTY_FRAME = """
const frame = document.createElement('iframe');
frame.id = 'e2e-asking-frame';
document.body.appendChild(frame);
"""
FRAME_ASKS_FOR_THE_KEY = """
const done = arguments[0];
const handlers = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.loomi);
window.addEventListener('message', (event) => {
  if (event.data && event.data.kind === 'answer') done({ handlers, answer: event.data.answer });
});
parent.postMessage({ channel: 'loomi-bridge', kind: 'call', id: 1, command: 'secret_read',
                     args: { name: 'quorvex_api_key' } }, '*');
"""

LONE_SURROGATE_ROUND_TRIP = """
const done = arguments[0];
const bridge = window.__LOOMI_INTERNALS__;
const half = String.fromCharCode(0xD83D);
bridge.invoke('secret_save', { name: 'quorvex_api_key', value: 'a' + half + 'b', ['x' + half]: 1 })
  .then(() => bridge.invoke('secret_read', { name: 'quorvex_api_key' }))
  .then((value) => done({ ok: value }), (error) => done({ rejected: error }));
"""

# A call posted as a raw window message, past the page's bridge object and what it prepares: the
# core's own reader has the last word. `kind` is "deep" (70 levels) or "lone surrogate".
RAW_CALL = """
const [kind, done] = arguments;
let args = { name: 'quorvex_api_key' };
if (kind === 'deep') for (let i = 0; i < 70; i += 1) args = { inner: args };
else args.value = String.fromCharCode(0xDC00);
window.addEventListener('message', (event) => {
  if (event.data && event.data.kind === 'answer' && event.data.id === 'raw') done(event.data.answer);
});
window.postMessage({ channel: 'loomi-bridge', kind: 'call', id: 'raw', command: 'secret_save', args }, location.origin);
"""

# A call whose arguments hold one more object in each of `depth` levels.
NESTED_CALL = """
const [depth, done] = arguments;
let nested = {};
for (let i = 1; i < depth; i += 1) nested = { inner: nested };
window.__LOOMI_INTERNALS__.invoke('companion_status', { userId: nested }).then(
  (value) => done({ ok: value }), (error) => done({ rejected: error }));
"""


def click(session, script, *args, in_frame=False):
    """Adds a link with `script` and clicks it as a person would, through WebDriver; with
    `in_frame`, the link is in the frame the script added."""
    session.run(script, *args)
    if in_frame:
        frame = session._call("POST", "/element", {"using": "css selector", "value": "#e2e-frame"})
        session._call("POST", "/frame", {"id": frame})
    found = session._call("POST", "/element", {"using": "css selector", "value": "#e2e-link"})
    session._call("POST", f"/element/{found[ELEMENT]}/click", {})
    if in_frame:
        session._call("POST", "/frame/parent", {})

class ShellInTheRealWebView(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-profile-"

    def wait_for_version(self, window):
        """Gets past the first-run screens to the main view, where the header shows the version."""
        window.open_main_view()
        return wait_until(lambda: (version := window.version()) and "0.4.4" in version and version, 20,
                          "the version on the page")

    def test_page_bridge_and_screenshot(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.assertTrue(session.url().startswith("loomi://localhost/index.html"), session.url())
            self.assertIn("0.4.4", self.wait_for_version(window))
            self.assertEqual(session.run("return document.title"), "Nimbo Zorbi Coding")

            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})
            unknown = window.invoke_unknown("Query")
            self.assertIn("Query", unknown["rejected"])
            self.assertIn("not found", unknown["rejected"])
            self.assertIsInstance(unknown["rejected"], str)
            # A call the core rejects before running the command: the text names key and command.
            mistyped = window.invoke("companion_status", {"userId": 5})
            self.assertIn("userId", mistyped["rejected"])
            self.assertIn("companion_status", mistyped["rejected"])
            # The other pages of ours have the bridge too; anything outside our files is a 404.
            status = session.run_async("""
              const done = arguments[0];
              Promise.all(['/companion.html', '/favicon.png', '/../etc/passwd', '/etc/passwd'].map(
                (path) => fetch(path).then((answer) => answer.status, () => 'failed'))).then(done);""")
            self.assertEqual(status, [200, 200, 404, 404])

            shot = os.path.join(BUILD_DIR, "screenshots", "main-window.png")
            os.makedirs(os.path.dirname(shot), exist_ok=True)
            session.screenshot(shot)
            with open(shot, "rb") as image:
                self.assertEqual(image.read(8), b"\x89PNG\r\n\x1a\n")

    def test_local_storage_survives_a_restart(self):
        with self.start() as app:
            window = MainWindow(app.session)
            self.wait_for_version(window)
            window.store({"quorvex_e2e_marker": "kept"})
            # Stopping right after the change (the system shutting down, Ctrl+C) closes the
            # windows the normal way and must not lose it.
            os.kill(app.pid(), signal.SIGTERM)
            app.wait_for_exit()
        with self.start() as app:
            window = MainWindow(app.session)
            self.wait_for_version(window)
            self.assertEqual(window.stored("quorvex_e2e_marker"), "kept")

    def test_only_a_persons_click_in_the_top_frame_reaches_the_system(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.wait_for_version(window)
            session.run("window.__sameDocument = true;")
            refused = app.log().count("refused in window main")
            # The addresses are on loopback and nothing listens there: a fault shows in the record,
            # which is read once the clicks below have been written after these.
            for what, reaches_the_shell, script in NOT_A_PERSONS_CLICK:
                session.run(script)
                if not reaches_the_shell:
                    continue
                refused = wait_until(lambda: (n := app.log().count("refused in window main")) > refused and n,
                                     10, f"the shell to refuse {what}")
            self.assertFalse(session.run(PAGE_REACHES_OPENER), "the page has no handle on the link opener")
            # A person's click, but inside a frame of the page.
            click(session, ADD_FRAME_WITH_LINK, "https://127.0.0.1:47999/in-a-frame", in_frame=True)
            refused = wait_until(lambda: (n := app.log().count("refused in window main")) > refused and n,
                                 10, "the shell to refuse a click inside a frame")
            session.run("document.querySelectorAll('iframe').forEach((frame) => frame.remove());")
            # Our own documents never replace the page: it stays the same document throughout.
            for url in ("loomi://localhost/index.html", "/companion.html", "/index.html?x=1"):
                session.run("window.location.href = arguments[0];", url)
                refused = wait_until(lambda: (n := app.log().count("refused in window main")) > refused and n,
                                     10, f"the shell to refuse {url}")
            click(session, ADD_LINK, "/companion.html", "")
            wait_until(lambda: app.log().count("refused in window main") > refused, 10, "the click to be refused")
            session.run("window.location.hash = '#notes';")
            wait_until(lambda: session.url().endswith("#notes"), 10, "the fragment change")
            self.assertTrue(session.run("return window.__sameDocument === true"), "the page was reloaded")
            self.assertEqual(app.opened_links(), [])

            # A person's clicks: a plain link, and one for a new window whose mail fields are
            # cut back to those a person writes.
            click(session, ADD_LINK, "https://127.0.0.1:47999/clicked", "")
            wait_until(lambda: app.opened_links(), 10, "the clicked link in the record")
            click(session, ADD_LINK, "mailto:someone@example.com?subject=Hi&attach=/etc/passwd", "_blank")
            wait_until(lambda: len(app.opened_links()) == 2, 10, "the mail link in the record")
            self.assertEqual(app.opened_links(), ["open https://127.0.0.1:47999/clicked",
                                                  "open mailto:someone@example.com?subject=Hi"])
            self.assertTrue(session.url().startswith("loomi://localhost/index.html"), session.url())
            self.assertTrue(session.run("return window.__sameDocument === true"), "the page was reloaded")
            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})

    def test_the_bridge_serves_the_top_frame_only_and_carries_what_the_core_reads(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.wait_for_version(window)
            self.assertEqual(window.invoke("secret_save", {"name": "quorvex_api_key", "value": "kept-secret"}),
                             {"ok": None})
            session.run(ADD_EMPTY_FRAME)
            frame = session._call("POST", "/element", {"using": "css selector", "value": "#e2e-asking-frame"})
            session._call("POST", "/frame", {"id": frame})
            child = session.run_async(FRAME_ASKS_FOR_THE_KEY)
            session._call("POST", "/frame/parent", {})
            self.assertEqual(child, {"handlers": False,
                                     "answer": {"error": "the bridge serves only the application's own top-level page"}})
            self.assertNotIn("kept-secret", json.dumps(child))

            # Half of an emoji, alone, in a value and in a key.
            stored = session.run_async(LONE_SURROGATE_ROUND_TRIP)
            self.assertEqual(stored, {"ok": "a\ufffdb"})
            self.assertIn("ok", window.invoke("secret_delete", {"name": "quorvex_api_key"}))

            deep = session.run_async(RAW_CALL, "deep")
            self.assertEqual(deep, {"error": "the bridge call could not be read: JSON nested deeper than 64 levels"})
            lone = session.run_async(RAW_CALL, "lone surrogate")
            self.assertTrue(lone["error"].startswith("the bridge call could not be read: "), lone)
            self.assertNotIn("command name", lone["error"])

            # The call as sent nests two levels above the arguments' value: the deepest call the
            # core reads reaches the core, one level more is refused before it is sent.
            too_deep = "the arguments of companion_status are nested deeper than the bridge carries (64 levels)"
            for depth, refused_by_the_bridge in ((62, False), (63, True), (40000, True)):
                outcome = session.run_async(NESTED_CALL, depth)
                if refused_by_the_bridge:
                    self.assertEqual(outcome, {"rejected": too_deep}, depth)
                else:
                    self.assertIn("userId", outcome.get("rejected", ""), depth)

    def test_companion_window_commands(self):
        with self.start() as app:
            session = app.session
            window = MainWindow(session)
            self.wait_for_version(window)
            # Two listeners; the second one stops listening after the first event.
            session.run_async("""
              const done = arguments[0];
              window.__kept = []; window.__dropped = [];
              const bridge = window.__LOOMI_INTERNALS__;
              bridge.listen('companion:update', (p) => window.__kept.push(p));
              bridge.listen('companion:update', (p) => {
                window.__dropped.push(p);
                window.__stopDropped();
              }).then((unlisten) => { window.__stopDropped = unlisten; done(null); });""")
            self.assertEqual(window.invoke("toggle_companion_always_on_top"),
                             {"rejected": "Companion window not open"})
            self.assertEqual(window.invoke("close_companion_window"), {"ok": None})

            self.assertEqual(window.invoke("open_companion_window"), {"ok": None})
            self.assertEqual(window.invoke("open_companion_window"), {"ok": None})
            self.assertEqual(app.log().count("window companion opened"), 1, "the second call only focuses")
            self.assertEqual(wait_until(lambda: viewable_windows(self.xvfb.display, "Nimbo"), 10, "the companion window")[0][1:],
                             (200, 160), "its inner size, not the web view's own 200×200")
            # The core tells every window which companion to draw: the user's own.
            kept = wait_until(lambda: session.run("return window.__kept.length >= 2 && window.__kept"),
                              10, "two companion updates")
            self.assertEqual(session.run("return window.__dropped.length"), 1, "no event after unlisten")
            status = window.invoke("companion_status")["ok"]
            self.assertEqual(kept[0], {"species": status["species"], "eye": status["eye"],
                                       "shiny": status["shiny"], "name": status["name"]})

            self.assertEqual(window.invoke("toggle_companion_always_on_top"), {"ok": False})
            self.assertEqual(window.invoke("toggle_companion_always_on_top"), {"ok": True})
            self.assertEqual(window.invoke("close_companion_window"), {"ok": None})
            wait_until(lambda: window.invoke("toggle_companion_always_on_top")
                       == {"rejected": "Companion window not open"}, 10, "the companion window to close")
            # The main window lives on.
            self.assertEqual(window.invoke("app_version"), {"ok": "0.4.4"})

            # What the page writes to its console, or fails with uncaught, reaches the application's log.
            session.run("""
              console.warn('a page warning', {code: 7});
              setTimeout(() => { throw new TypeError('nobody caught this'); }, 0);""")
            wait_until(lambda: "nobody caught this" in app.log(), 10, "the uncaught error in the log")
            logged = app.log()
            self.assertIn('warning quorvex_loomi::page: a page warning {"code":7}', logged)
            self.assertIn("error quorvex_loomi::page: Uncaught TypeError: nobody caught this", logged)


if __name__ == "__main__":
    unittest.main(verbosity=2)
