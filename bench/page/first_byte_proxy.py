"""A loopback TCP forwarder that notes, for each connection, when the first byte of the server's
answer reached it: put between the application and a stand-in, it tells when a reply arrived at
the application's socket, whatever the back end."""
import socket
import threading
import time


class FirstByteProxy:
    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.first_bytes = []  # wall-clock seconds, one per connection that got an answer
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(("127.0.0.1", self.upstream_port))
            threading.Thread(target=self._pump, args=(client, upstream, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, True), daemon=True).start()

    def _pump(self, source, target, answers):
        first = True
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if answers and first:
                    self.first_bytes.append(time.time())
                    first = False
                target.sendall(data)
        except OSError:
            pass
        finally:
            for end in (source, target):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()
