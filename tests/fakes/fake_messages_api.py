"""A loopback stand-in of the Messages API for black-box tests: POST /v1/messages answers with a
streamed reply of server-sent events. Every request is kept; a reply can hold its rest back until
the test releases it, so a test can act while a stream is under way."""
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def sse(event, data):
    return f"event: {event}\ndata: {json.dumps(data)}\n\n".encode()


def reply_frames(model, pieces):
    """An ordinary reply saying the pieces of text in turn: (head frames, rest frames)."""
    head = [
        sse("message_start", {"type": "message_start",
                               "message": {"id": "msg_1", "model": model,
                                           "usage": {"input_tokens": 3, "output_tokens": 1}}}),
        sse("content_block_start", {"type": "content_block_start", "index": 0,
                                     "content_block": {"type": "text", "text": ""}}),
    ]
    rest = [sse("content_block_delta", {"type": "content_block_delta", "index": 0,
                                         "delta": {"type": "text_delta", "text": piece}}) for piece in pieces]
    rest += [
        sse("content_block_stop", {"type": "content_block_stop", "index": 0}),
        sse("message_delta", {"type": "message_delta", "delta": {"stop_reason": "end_turn"},
                               "usage": {"input_tokens": 3, "output_tokens": 4}}),
        sse("message_stop", {"type": "message_stop"}),
    ]
    return head, rest


class FakeMessagesApi:
    """`accepted_key`, when given, is the only key the model list (GET /v1/models, how a key is
    checked) accepts; any other is refused with 401 as the service refuses it."""

    def __init__(self, model="m-fake", pieces=("Hel", "lo"), accepted_key=None):
        self.requests = []
        self.release = threading.Event()  # set it to let the rest of each reply go
        self.release.set()
        self._head, self._rest = reply_frames(model, list(pieces))
        fake = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                fake.requests.append({"path": self.path, "headers": dict(self.headers), "body": json.loads(body)})
                if self.path != "/v1/messages":
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/event-stream")
                self.send_header("Connection", "close")  # the body ends when the connection does
                self.end_headers()
                self.close_connection = True
                self.wfile.write(b"".join(fake._head))
                self.wfile.flush()
                fake.release.wait(30)
                self.wfile.write(b"".join(fake._rest))
                self.wfile.flush()

            def do_GET(self):
                fake.requests.append({"path": self.path, "headers": dict(self.headers), "body": None})
                if not self.path.startswith("/v1/models"):
                    self.send_error(404)
                    return
                if accepted_key is not None and self.headers.get("x-api-key") != accepted_key:
                    status, answer = 401, {"type": "error", "error": {"type": "authentication_error",
                                                                      "message": "invalid x-api-key"}}
                else:
                    status, answer = 200, {"data": [{"type": "model", "id": model, "display_name": model}],
                                           "has_more": False}
                data = json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self._server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}"

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.release.set()
        self._server.shutdown()
        self._server.server_close()
