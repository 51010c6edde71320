"""A loopback TCP forwarder that notes when the first byte of each answer reached it: put between
the application and a stand-in, it tells when a reply arrived at the application's socket,
whatever the back end. An answer is what the server sends after the application has sent
something, so a second request on a kept-alive connection is noted too. Requests keep the
server's own address in their Host header, since a server that guards against rebinding answers
only to its own."""
import socket
import threading
import time


class FirstByteProxy:
    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.first_bytes = []  # wall-clock seconds, one per answer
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
            asked = threading.Event()  # set by a request, cleared by the first byte of its answer
            threading.Thread(target=self._pump, args=(client, upstream, asked, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, asked, True), daemon=True).start()

    def _pump(self, source, target, asked, answers):
        own_host = f"127.0.0.1:{self.port}".encode()
        server_host = f"127.0.0.1:{self.upstream_port}".encode()
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if answers and asked.is_set():
                    self.first_bytes.append(time.time())
                    asked.clear()
                if not answers:
                    data = data.replace(own_host, server_host)
                    asked.set()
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
