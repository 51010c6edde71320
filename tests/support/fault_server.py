"""A loopback HTTP server that misbehaves on purpose, for the network fault tables.

Each request takes the next `Answer` of the script (the last one repeats); an answer is either a
plain reply (status, headers, body, optionally in pieces with pauses) or one of the faults a real
network or server produces: a refused port, a connection closed before any byte or reset in the
middle of the headers, a stall after the headers, a body dripped byte by byte, a chunked body cut
before its last chunk, a gzip body that does not inflate, a header line of 200 KB, a redirect to
itself, or TLS with a certificate nobody trusts.

Bounded in time: every connection is closed after `Answer.hold_seconds` at the latest (and all of
them when the server stops), so no fault can keep a test alive for ever. Listens on 127.0.0.1
only.

    with FaultServer([Answer.fault("stall_after_headers", stall_seconds=30)]) as server:
        run_client(server.url("/production"))
        server.requests      # what arrived, in order
"""

from __future__ import annotations

import email.utils
import gzip
import os
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass, field

FAULTS = (
    "reply",                # a normal answer: status, headers, body (pieces with pauses)
    "refuse",               # nothing listens: the client's connect is refused
    "close_before_byte",    # read the request, close without a byte
    "reset_in_headers",     # send half a status line and headers, then reset the connection
    "stall_after_headers",  # send the head, then no byte for stall_seconds (then the body)
    "drip",                 # send the head, then the body one byte every drip_seconds
    "chunked_cut",          # a chunked body closed before its last (zero) chunk
    "bad_gzip",             # Content-Encoding: gzip over bytes that do not inflate
    "huge_header",          # a single header line of header_bytes (200 KB by default)
    "redirect_loop",        # 302 to the same path, for ever
)


@dataclass
class Answer:
    kind: str = "reply"
    status: int = 200
    headers: list[tuple[str, str]] = field(default_factory=list)
    # The body, or its pieces: each piece is sent with one write after `piece_pause` seconds.
    body: bytes | list[bytes] = b""
    piece_pause: float = 0.0
    stall_seconds: float = 30.0
    drip_seconds: float = 1.0
    header_bytes: int = 200 * 1024
    # The longest a connection is held for this answer, whatever the fault.
    hold_seconds: float = 60.0

    @staticmethod
    def reply(status: int = 200, body: bytes | str | list[bytes] = b"",
              content_type: str = "application/json", **extra) -> "Answer":
        if isinstance(body, str):
            body = body.encode()
        headers = [("Content-Type", content_type)] + list(extra.pop("headers", []))
        return Answer("reply", status=status, headers=headers, body=body, **extra)

    @staticmethod
    def fault(kind: str, **extra) -> "Answer":
        if kind not in FAULTS:
            raise ValueError(f"unknown fault {kind!r}")
        return Answer(kind, **extra)

    @staticmethod
    def retry_after(status: int, seconds: int | None = None, date_in: float | None = None,
                    body: bytes | str = b"") -> "Answer":
        """429 or 503 with Retry-After in whole seconds, or as an HTTP date `date_in` seconds away."""
        value = str(seconds) if seconds is not None else email.utils.formatdate(
            time.time() + (date_in or 0), usegmt=True)
        return Answer.reply(status, body, headers=[("Retry-After", value)])


@dataclass
class ReceivedRequest:
    method: str
    path: str
    headers: dict[str, str]
    body: bytes
    at: float  # time.monotonic() when the request was read whole


class FaultServer:
    """Serves `script` (a list of Answers; the last repeats) on 127.0.0.1.

    `tls=True` wraps every connection in TLS with a self-signed certificate made for this server
    (no system trusts it). For kind "refuse" as the only answer, the port is bound and closed again,
    so connecting is refused.
    """

    def __init__(self, script: list[Answer], tls: bool = False):
        if not script:
            raise ValueError("the script needs at least one answer")
        self.script = script
        self.tls = tls
        self.requests: list[ReceivedRequest] = []
        self.connections = 0
        self._lock = threading.Lock()
        self._answered = 0
        self._stopping = threading.Event()
        self._open: set[socket.socket] = set()
        self._threads: list[threading.Thread] = []
        self._listener: socket.socket | None = None
        self._tls_context: ssl.SSLContext | None = None
        self._tls_dir: tempfile.TemporaryDirectory | None = None
        self.port = 0

    # -- life --------------------------------------------------------------------------------
    def __enter__(self) -> "FaultServer":
        self.start()
        return self

    def __exit__(self, *_exc) -> None:
        self.stop()

    def start(self) -> None:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        self.port = listener.getsockname()[1]
        if len(self.script) == 1 and self.script[0].kind == "refuse":
            listener.close()  # the port is known and nothing listens on it
            return
        if self.tls:
            self._tls_context = self._self_signed_context()
        listener.listen(64)
        listener.settimeout(0.2)
        self._listener = listener
        thread = threading.Thread(target=self._accept_loop, daemon=True)
        thread.start()
        self._threads.append(thread)

    def stop(self) -> None:
        self._stopping.set()
        with self._lock:
            for conn in list(self._open):
                _close_quietly(conn)
        for thread in self._threads:
            thread.join(timeout=5)
        if self._listener is not None:
            self._listener.close()
        if self._tls_dir is not None:
            self._tls_dir.cleanup()

    def switch_to(self, script: list[Answer]) -> None:
        """Serves `script` from the next request on, from its first answer; a server that
        refused (nothing listening) starts listening on its port. For showing that a client is
        usable again once the fault is gone. TLS stays as it was."""
        if not script:
            raise ValueError("the script needs at least one answer")
        with self._lock:
            self.script = script
            self._answered = 0
        if self._listener is None and not self._stopping.is_set():
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind(("127.0.0.1", self.port))
            listener.listen(64)
            listener.settimeout(0.2)
            self._listener = listener
            thread = threading.Thread(target=self._accept_loop, daemon=True)
            thread.start()
            self._threads.append(thread)

    def url(self, path: str = "") -> str:
        return f"{'https' if self.tls else 'http'}://127.0.0.1:{self.port}{path}"

    @property
    def open_connections(self) -> int:
        with self._lock:
            return len(self._open)

    # -- serving -----------------------------------------------------------------------------
    def _self_signed_context(self) -> ssl.SSLContext:
        self._tls_dir = tempfile.TemporaryDirectory(prefix="fault-tls-")
        cert = os.path.join(self._tls_dir.name, "cert.pem")
        key = os.path.join(self._tls_dir.name, "key.pem")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", key, "-out", cert],
            check=True, capture_output=True, timeout=60)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context

    def _accept_loop(self) -> None:
        assert self._listener is not None
        while not self._stopping.is_set():
            try:
                conn, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self.connections += 1
                self._open.add(conn)
            thread = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            thread.start()
            self._threads.append(thread)

    def _next_answer(self) -> Answer:
        with self._lock:
            answer = self.script[min(self._answered, len(self.script) - 1)]
            self._answered += 1
            return answer

    def _serve(self, raw: socket.socket) -> None:
        conn = raw
        try:
            if self._tls_context is not None:
                raw.settimeout(10)
                try:
                    conn = self._tls_context.wrap_socket(raw, server_side=True)
                except (ssl.SSLError, OSError):
                    return  # the client refused our certificate: the point of the fault
                with self._lock:
                    self._open.add(conn)
            while not self._stopping.is_set():
                request = _read_request(conn)
                if request is None:
                    return
                with self._lock:
                    self.requests.append(request)
                answer = self._next_answer()
                conn.settimeout(answer.hold_seconds)
                keep_open = self._answer(conn, request, answer)
                if not keep_open:
                    return
        except OSError:
            return
        finally:
            with self._lock:
                self._open.discard(conn)
                self._open.discard(raw)
            _close_quietly(conn)

    def _wait(self, seconds: float) -> bool:
        """Sleeps unless the server stops first; False when it stopped."""
        return not self._stopping.wait(seconds)

    def _answer(self, conn: socket.socket, request: ReceivedRequest, answer: Answer) -> bool:
        kind = answer.kind
        if kind in ("close_before_byte", "refuse"):
            return False
        if kind == "reset_in_headers":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: applica")
            # Lingering zero seconds makes close() send a reset instead of an orderly end.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            conn.close()
            return False
        if kind == "redirect_loop":
            conn.sendall(_head(302, [("Location", request.path), ("Content-Length", "0")]))
            return True
        if kind == "huge_header":
            conn.sendall(_head(200, [("X-Filler", "a" * answer.header_bytes),
                                     ("Content-Type", "application/json"),
                                     ("Content-Length", "2")]) + b"{}")
            return True
        body = b"".join(answer.body) if isinstance(answer.body, list) else answer.body
        headers = list(answer.headers)
        if kind == "bad_gzip":
            headers.append(("Content-Encoding", "gzip"))
            body = gzip.compress(body or b'{"ok":true}')[:10] + b"\x00garbage-not-deflate" * 8
        if kind == "chunked_cut":
            conn.sendall(_head(answer.status, headers + [("Transfer-Encoding", "chunked")]))
            pieces = answer.body if isinstance(answer.body, list) else [answer.body]
            for piece in pieces:
                if piece:
                    conn.sendall(b"%x\r\n%s\r\n" % (len(piece), piece))
                if answer.piece_pause and not self._wait(answer.piece_pause):
                    return False
            return False  # closed before the zero chunk
        conn.sendall(_head(answer.status, headers + [("Content-Length", str(len(body)))]))
        if kind == "stall_after_headers":
            if not self._wait(answer.stall_seconds):
                return False
            conn.sendall(body)
            return False
        if kind == "drip":
            for i in range(len(body)):
                conn.sendall(body[i:i + 1])
                if not self._wait(answer.drip_seconds):
                    return False
            return False
        if isinstance(answer.body, list):
            for piece in answer.body:
                if answer.piece_pause and not self._wait(answer.piece_pause):
                    return False
                conn.sendall(piece)
        else:
            conn.sendall(body)
        return True


def _head(status: int, headers: list[tuple[str, str]]) -> bytes:
    lines = [f"HTTP/1.1 {status} {_REASONS.get(status, 'Status')}"]
    lines += [f"{name}: {value}" for name, value in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


_REASONS = {200: "OK", 302: "Found", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden",
            404: "Not Found", 429: "Too Many Requests", 500: "Internal Server Error",
            502: "Bad Gateway", 503: "Service Unavailable", 504: "Gateway Timeout",
            529: "Overloaded"}


def _read_request(conn: socket.socket) -> ReceivedRequest | None:
    conn.settimeout(30)
    data = b""
    while b"\r\n\r\n" not in data:
        try:
            chunk = conn.recv(65536)
        except (socket.timeout, OSError):
            return None
        if not chunk:
            return None
        data += chunk
        if len(data) > 1 << 20:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, path, _version = (lines[0].split(" ") + ["", "", ""])[:3]
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0") or 0)
    while len(rest) < length:
        try:
            chunk = conn.recv(65536)
        except (socket.timeout, OSError):
            return None
        if not chunk:
            return None
        rest += chunk
    return ReceivedRequest(method, path, headers, rest[:length], time.monotonic())


def _close_quietly(conn: socket.socket) -> None:
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    try:
        conn.close()
    except OSError:
        pass
