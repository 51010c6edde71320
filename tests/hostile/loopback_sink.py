"""A listener on a free loopback port that answers nothing useful and remembers everything that
reached it: every accepted connection, and the request line of each, if one came. A test points
every address of its hostile content here and expects it to stay untouched."""
import contextlib
import socket
import threading


class LoopbackSink:
    def __enter__(self):
        self.connections = 0
        self.request_lines = []
        self._lock = threading.Lock()
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(64)
        self._listener.settimeout(0.2)
        self.port = self._listener.getsockname()[1]
        self._closing = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()
        return self

    def _accept(self):
        while not self._closing.is_set():
            try:
                connection, _ = self._listener.accept()
            except (socket.timeout, OSError):
                continue
            with self._lock:
                self.connections += 1
            threading.Thread(target=self._read_request, args=(connection,), daemon=True).start()

    def _read_request(self, connection):
        with connection, contextlib.suppress(OSError):
            connection.settimeout(2)
            head = connection.recv(4096).split(b"\r\n", 1)[0].decode(errors="replace")
            with self._lock:
                self.request_lines.append(head or "(connection without a request)")
            connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

    def seen(self):
        """(connections accepted, the request lines read so far)."""
        with self._lock:
            return self.connections, list(self.request_lines)

    def __exit__(self, *exc):
        self._closing.set()
        self._thread.join(5)
        self._listener.close()
