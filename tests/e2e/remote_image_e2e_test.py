#!/usr/bin/env python3
"""A remote image in a reply, in the real window: it waits behind its card, the press has the
core fetch it, and it is drawn from a data: address; the page's content policy refuses an <img>
pointing at the same server, so the server only ever hears from the core.

A loopback image server counts every request; the relay stand-in answers one reply naming an image
on it. Usage: remote_image_e2e_test.py BUILD_DIR, inside a private D-Bus session with an unlocked
keyring (tests/credentials/with_keyring.sh unlocked ...)."""
import http.server
import json
import os
import struct
import sys
import tempfile
import threading
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import CANARY_KEY, WindowTestCase, wait_until  # noqa: E402
from main_window import MainWindow  # noqa: E402

BUILD_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
REPLY = "article[data-role=assistant]"


def png(width, height):
    """A PNG of `width` × `height` grey pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\x80\x80\x80" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


IMAGE = png(3, 2)


class ImageServer:
    """Serves IMAGE at every path on a free loopback port and remembers each request's path and
    headers."""

    def __enter__(self):
        seen = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                seen.append((self.path, {name.lower(): value for name, value in self.headers.items()}))
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(IMAGE)))
                self.end_headers()
                self.wfile.write(IMAGE)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


# Resolves with how an <img> the page's own script points at `url` ended, and the policy's word.
PROBE_IMAGE = """
const [url, done] = arguments;
const refusals = [];
document.addEventListener('securitypolicyviolation', (event) => refusals.push(event.effectiveDirective));
const image = new Image();
image.onload = () => done({loaded: true, refusals});
image.onerror = () => setTimeout(() => done({loaded: false, refusals}), 200);
image.src = url;
document.body.appendChild(image);
"""

DRAWN_IMAGE = f"""
const image = document.querySelector('{REPLY} img');
return image && image.complete ? {{src: image.getAttribute('src'), width: image.naturalWidth, height: image.naturalHeight}} : null;
"""


class RemoteImageInTheRealWindow(WindowTestCase):
    build_dir = BUILD_DIR
    profile_prefix = "loomi-remote-image-"

    @classmethod
    def setUpClass(cls):
        # The reply names the server's port, so the server is up before the stand-in reads it.
        cls.images = ImageServer().__enter__()
        cls.replies_file = tempfile.NamedTemporaryFile("w", prefix="loomi-image-", suffix=".jsonl", encoding="utf-8")
        cls.replies_file.write(json.dumps(f"The chart:\n\n![the chart]({cls.images.url}/chart.png?from=reply)\n") + "\n")
        cls.replies_file.flush()
        cls.relay_flags = ("--replies", cls.replies_file.name)
        try:
            super().setUpClass()
        except BaseException:
            cls.images.__exit__(None, None, None)
            raise

    @classmethod
    def add_resources(cls):
        cls.resources.callback(cls.images.__exit__, None, None, None)
        cls.resources.callback(cls.replies_file.close)

    def test_the_core_fetches_the_image_and_the_page_may_not(self):
        with self.start() as app:
            window = MainWindow(app.session)
            window.sign_in(CANARY_KEY)
            window.send("Show me the chart")
            wait_until(lambda: window.replies_done(1), 30, "the reply")
            # The renderer is loaded on first use; the card comes with it.
            wait_until(lambda: window.shows("Image from 127.0.0.1"), 15, "the image's card")
            self.assertEqual(self.images.requests, [], "the image was fetched before the press")

            window.press("Load image", within=REPLY, timeout=10)
            drawn = wait_until(lambda: window.session.run(DRAWN_IMAGE), 20, "the fetched image drawn")
            self.assertTrue(drawn["src"].startswith("data:image/png;base64,"), drawn["src"][:80])
            self.assertEqual((drawn["width"], drawn["height"]), (3, 2))
            [(path, headers)] = self.images.requests
            self.assertEqual(path, "/chart.png?from=reply")
            self.assertEqual({"cookie", "authorization", "referer", "origin"} & set(headers), set())

            # The page itself may not reach the server, not even for an image.
            probe = window.session.run_async(PROBE_IMAGE, f"{self.images.url}/direct.png")
            self.assertFalse(probe["loaded"])
            self.assertIn("img-src", probe["refusals"])
            self.assertEqual([path for path, _ in self.images.requests], ["/chart.png?from=reply"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
