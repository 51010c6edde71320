#!/usr/bin/env python3
"""The local model's part of the settings in the real application: a connection check against a
stand-in Ollama server that does not answer yet, then "Install Ollama for me" with a stand-in
`brew` first on the application's PATH, whose output streams into the debug log, and the check
that follows it finding the server and its models.

Usage: local_models_e2e_test.py BUILD_DIR, inside a private D-Bus session."""
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Application, Xvfb, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
MODELS = ["llama3.2:3b", "qwen2.5-coder:7b"]

# Stands in for Homebrew: prints as an installer does, on both streams and with pauses, then
# leaves the mark that "starts" the server.
FAKE_BREW = """#!/bin/sh
[ "$1 $2" = "install ollama" ] || { echo "unexpected arguments: $*" >&2; exit 2; }
echo "==> Downloading ollama"
sleep 0.3
echo "Warning: ollama 0.5.7 is already bottled" >&2
echo "==> Pouring ollama"
sleep 0.3
printf '%s\\n' "==> Summary" "ollama was installed"
touch "{mark}"
"""


def ollama_standin(mark):
    """An Ollama server that answers 503 until the stand-in installer has run."""
    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            if not os.path.exists(mark):
                self.send_error(503)
                return
            body = json.dumps({"models": [{"name": name} for name in MODELS]}).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class LocalModelsInTheRealApplication(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb().__enter__()
        self.profile = tempfile.mkdtemp(prefix="loomi-local-")
        self.tools = tempfile.mkdtemp(prefix="loomi-fake-brew-")
        mark = os.path.join(self.tools, "installed")
        brew = os.path.join(self.tools, "brew")
        with open(brew, "w") as script:
            script.write(FAKE_BREW.replace("{mark}", mark))
        os.chmod(brew, 0o755)
        self.ollama = ollama_standin(mark)

    def tearDown(self):
        self.ollama.shutdown()
        self.ollama.server_close()
        self.xvfb.__exit__(None, None, None)
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.tools, ignore_errors=True)

    def shot(self, window, name):
        path = os.path.join(BUILD_DIR, "screenshots", "local-models", f"{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        window.session.screenshot(path)

    def test_check_install_and_check_again(self):
        base_url = f"http://127.0.0.1:{self.ollama.server_address[1]}"
        path = f"{self.tools}:{os.environ.get('PATH', '/usr/bin:/bin')}"
        with Application(os.path.join(BUILD_DIR, "quorvex-loomi"), self.xvfb.display, self.profile,
                         extra_env={"PATH": path}) as app:
            window = MainWindow(app.session)
            window.skip_first_run({"quorvex_use_local_llm": "1", "quorvex_local_llm_base_url": base_url})
            window.start_chatting(timeout=20)
            window.wait_for_screen("main", 20)
            drawer = "[data-testid=settings-drawer]"

            window.press("Local models", within=drawer, timeout=10)
            window.press("Check connection", within=drawer, timeout=10)
            window.press("Install Ollama for me", within=drawer, timeout=15, what="the install button")
            self.shot(window, "1-installing")

            wait_until(lambda: all(window.shows(name) for name in MODELS), 30, "the models after the installation")
            self.assertTrue(window.shows("Ready"))
            self.assertTrue(window.shows("Ollama installed!") or not window.shows("Install Ollama for me"))
            self.shot(window, "2-ready")

            window.press("Diagnostics", within=drawer, timeout=5)
            window.press("Debug Logs", within=drawer, timeout=5)
            for line in ("Starting Ollama installation…", "==> Downloading ollama",
                         "Warning: ollama 0.5.7 is already bottled", "==> Pouring ollama", "ollama was installed",
                         "Ollama installed successfully."):
                wait_until(lambda: window.shows(f"[ollama-install] {line}"), 10, f"the log line {line!r}")
            self.shot(window, "3-debug-log")


if __name__ == "__main__":
    unittest.main(verbosity=2)
