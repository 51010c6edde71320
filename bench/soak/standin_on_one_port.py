"""The relay stand-in, started afresh on one loopback port for each part of a long run.

The application is told the relay's address once, at start; a new stand-in on the same port can
answer a new conversation with other replies, and starts with full credits again (the stand-in
grants a few hundred chats per run, fewer than a soak sends).
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time

from harness import free_port, stop


class StandinOnOnePort:
    def __init__(self, build_dir):
        # A copy of its own: a rebuild of the build folder's stand-in during a long run would
        # leave nothing to start for a while.
        self.folder = tempfile.TemporaryDirectory(prefix="loomi-soak-standin-")
        self.binary = shutil.copy2(os.path.join(build_dir, "quorvex-relay-standin"), self.folder.name)
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}/production"
        self.process = None
        self.log_file = tempfile.NamedTemporaryFile(prefix="loomi-soak-standin-", suffix=".log")

    def offers(self, option):
        """Whether this build's stand-in knows the command-line option `option`."""
        usage = subprocess.run([self.binary, "--help"], capture_output=True, text=True, timeout=10).stdout
        return option in usage

    def restart(self, *flags):
        """Stops the running stand-in, if any, and starts one with `flags` once the port is free."""
        stop(self.process)
        self.process = subprocess.Popen([self.binary, "--no-ollama", "--port", str(self.port), *flags],
                                        stdout=self.log_file, stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the stand-in ended at start (flags {flags}); see {self.log_file.name}")
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.02)
        raise TimeoutError("the stand-in did not listen")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        stop(self.process)
        self.log_file.close()
        self.folder.cleanup()
