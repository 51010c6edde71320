"""An Ollama server on loopback for whole-application tests: the model list the local-model panel
reads, and a chat that streams its reply one token at a time, slowly enough for a person (or a
test) to press Stop. Every chat request is kept, and the moment the application closes a chat's
connection is noted, so a test can tell that Stop reached the server."""
import json
import select
import socket
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODEL = "qwen2.5-coder:7b"


def peer_has_closed(connection):
    """True when the other end has closed: the socket reads as ready, and what it holds is the end."""
    ready, _, _ = select.select([connection], [], [], 0)
    if not ready:
        return False
    try:
        return connection.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


class FakeOllama:
    """Serves on 127.0.0.1 on a free port; `url` is the address for the local-model panel. A chat
    answers with `tokens` pieces, one every `interval` seconds, in paragraphs of
    `paragraph_every` pieces when given."""

    def __init__(self, tokens, interval, paragraph_every=None):
        self.chats = []
        self.paragraph_every = paragraph_every  # tokens per paragraph; None writes one paragraph
        self.closed_at = []
        self.tokens = tokens
        self.interval = interval
        server_side = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def send_json(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                if self.path == "/api/tags":
                    self.send_json(200, {"models": [{"name": MODEL, "model": MODEL, "size": 4_683_087_332}]})
                elif self.path == "/api/version":
                    self.send_json(200, {"version": "0.5.7"})
                else:
                    self.send_json(404, {"error": "not found"})

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = json.loads(self.rfile.read(length) or b"{}")
                if self.path != "/api/chat":
                    self.send_json(404, {"error": "not found"})
                    return
                server_side.chats.append(body)
                if body.get("model") != MODEL:
                    self.send_json(404, {"error": f"model '{body.get('model')}' not found"})
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/x-ndjson")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                self.stream(body)

            def piece(self, record):
                line = (json.dumps(record) + "\n").encode()
                self.wfile.write(f"{len(line):x}\r\n".encode() + line + b"\r\n")
                self.wfile.flush()

            def stream(self, body):
                started = time.monotonic()
                for index in range(server_side.tokens):
                    if peer_has_closed(self.connection):
                        server_side.closed_at.append(time.monotonic())
                        self.close_connection = True
                        return
                    word = "Ferris " if index % 2 == 0 else "says hi. "
                    every = server_side.paragraph_every
                    if every and index % every == every - 1:
                        word = word.rstrip() + "\n\n"
                    try:
                        self.piece({"model": MODEL, "message": {"role": "assistant", "content": word},
                                    "done": False})
                    except OSError:
                        server_side.closed_at.append(time.monotonic())
                        self.close_connection = True
                        return
                    time.sleep(server_side.interval)
                took = time.monotonic() - started
                self.piece({"model": MODEL, "message": {"role": "assistant", "content": ""}, "done": True,
                            "prompt_eval_count": 26, "eval_count": server_side.tokens,
                            "eval_duration": int(took * 1e9)})
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
