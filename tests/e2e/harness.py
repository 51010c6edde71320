"""Runs the real application under Xvfb and drives its web view through WebKitWebDriver.

Every process is started with a time-out and stopped by process id, so a hung driver or
application never outlives the test. The caller runs inside a D-Bus session of its own
(`dbus-run-session -- ...`) so no bus or helper daemon leaks into the machine.
"""
import base64
import contextlib
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(f"timed out waiting for {what}")


def process_gone(pid):
    """True when the process has ended (a zombie waiting for its parent counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat_file:
            return stat_file.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


def stop(process, grace=5):
    if process is None or process.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait(grace)


def viewable_windows(display, title):
    """The viewable windows titled exactly `title` on the display, as (id, width, height), largest
    first. A window GTK has created but not yet mapped is left out: nothing can be read from it."""
    def x_info(*arguments):
        return subprocess.run(["xwininfo", *arguments], env=dict(os.environ, DISPLAY=display),
                              capture_output=True, text=True).stdout

    found = []
    for line in x_info("-root", "-tree").splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) "' + re.escape(title) + r'": .*?(\d+)x(\d+)\+', line)
        if match and "IsViewable" in x_info("-id", match.group(1)):
            found.append((match.group(1), int(match.group(2)), int(match.group(3))))
    return sorted(found, key=lambda window: window[1] * window[2], reverse=True)


class Xvfb:
    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            stop(self.process)
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        return self

    def __exit__(self, *exc):
        stop(self.process)


class RelayStandin:
    """The relay stand-in of the build on a free loopback port, with any extra flags given."""

    def __init__(self, build_dir, *flags):
        self.command = [os.path.join(build_dir, "quorvex-relay-standin"), "--no-ollama", *flags]

    def __enter__(self):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}/production"
        self.log_file = tempfile.NamedTemporaryFile(prefix="loomi-standin-", suffix=".log")
        self.process = subprocess.Popen(self.command + ["--port", str(self.port)], stdout=self.log_file,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        return self

    def log(self):
        """What the stand-in has logged so far."""
        with open(self.log_file.name, errors="replace") as log:
            return log.read()

    def __exit__(self, *exc):
        stop(self.process)
        self.log_file.close()


class WindowTestCase(unittest.TestCase):
    """Tests that share one X server and one throwaway profile, and the relay stand-in when
    `relay_flags` is a tuple of its flags; all of it is gone after the class's last test."""

    build_dir = "build"
    profile_prefix = "loomi-"
    relay_flags = None

    @classmethod
    def setUpClass(cls):
        cls.resources = contextlib.ExitStack()
        try:
            cls.xvfb = cls.resources.enter_context(Xvfb())
            cls.profile = tempfile.mkdtemp(prefix=cls.profile_prefix)
            cls.resources.callback(shutil.rmtree, cls.profile, ignore_errors=True)
            if cls.relay_flags is not None:
                cls.standin = cls.resources.enter_context(RelayStandin(cls.build_dir, *cls.relay_flags))
            cls.add_resources()
        except BaseException:
            cls.resources.close()
            raise

    def start(self, **extra_env):
        """The application in the class's profile, told the stand-in's address when there is one."""
        relay = {"QUORVEX_RELAY_URL": self.standin.url} if self.relay_flags is not None else {}
        return Application(os.path.join(self.build_dir, "quorvex-loomi"), self.xvfb.display, self.profile,
                           extra_env={**relay, **extra_env})

    @classmethod
    def add_resources(cls):
        """Starts what a class needs beyond these, entered into `cls.resources`."""

    @classmethod
    def tearDownClass(cls):
        cls.resources.close()


class WebDriverError(RuntimeError):
    pass


class Session:
    """A WebDriver session on the application's main window."""

    def __init__(self, base, session_id):
        self.base = base
        self.id = session_id

    def _call(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"{self.base}/session/{self.id}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as error:
            raise WebDriverError(error.read().decode(errors="replace")) from None

    def run_async(self, script, *args, timeout=30):
        """Runs `script` with `done` as its last argument; answers what `done` was given."""
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)}, timeout)

    def set_script_timeout(self, milliseconds):
        return self._call("POST", "/timeouts", {"script": milliseconds})

    def run(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def poll(self, script, *args):
        """Like run, for polling: a page that is just reloading answers None instead of failing."""
        try:
            return self.run(script, *args)
        except WebDriverError:
            return None

    def url(self):
        return self._call("GET", "/url")

    def navigate(self, url):
        return self._call("POST", "/url", {"url": url})

    def close_window(self):
        return self._call("DELETE", "/window")

    def screenshot(self, path):
        # A capture shows the last frame the page presented, which can lag the document; two
        # animation frames let the page paint what it holds now.
        self.run_async("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        with open(path, "wb") as out:
            out.write(base64.b64decode(self._call("GET", "/screenshot")))


class Application:
    """The application started by WebKitWebDriver in a private profile."""

    def __init__(self, binary, display, profile, extra_env=None, timeout=60):
        self.binary = os.path.abspath(binary)
        self.display = display
        self.profile = profile
        self.extra_env = extra_env or {}
        self.timeout = timeout

    def __enter__(self):
        self.workdir = tempfile.mkdtemp(prefix="loomi-e2e-")
        self.log_path = os.path.join(self.workdir, "application.log")
        self.opener_record = os.path.join(self.workdir, "opened-links.txt")
        launcher = os.path.join(self.workdir, "launch")
        variables = {
            "QUORVEX_AUTOMATION": "1",
            # No accessibility bus: its daemons would outlive the test's D-Bus session.
            "NO_AT_BRIDGE": "1",
            "QUORVEX_OPENER_RECORD": self.opener_record,
            "DISPLAY": self.display,
            "HOME": self.profile,
            "XDG_DATA_HOME": os.path.join(self.profile, "data"),
            "XDG_CACHE_HOME": os.path.join(self.profile, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.profile, "config"),
            **self.extra_env,
        }
        with open(launcher, "w") as script:
            script.write("#!/bin/sh\n")
            for key, value in variables.items():
                script.write(f"export {key}='{value}'\n")
            script.write(f"echo $$ > '{self.workdir}/application.pid'\n")
            script.write(f"exec '{self.binary}' \"$@\" >>'{self.log_path}' 2>&1\n")
        os.chmod(launcher, os.stat(launcher).st_mode | stat.S_IEXEC)

        port = free_port()
        env = dict(os.environ, DISPLAY=self.display)
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        base = f"http://127.0.0.1:{port}"

        def driver_ready():
            with contextlib.suppress(OSError):
                with urllib.request.urlopen(f"{base}/status", timeout=2) as answer:
                    return json.loads(answer.read())["value"].get("ready", True)
            return False

        wait_until(driver_ready, 20, "WebKitWebDriver")
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": launcher, "args": []}}}}
        request = urllib.request.Request(f"{base}/session", data=json.dumps(capabilities).encode(),
                                         method="POST", headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=self.timeout) as answer:
                session_id = json.loads(answer.read())["value"]["sessionId"]
        except Exception:
            self.__exit__(None, None, None)
            raise
        self.session = Session(base, session_id)
        return self

    def log(self):
        """What the application has logged; still readable once it has been stopped."""
        with contextlib.suppress(OSError):
            with open(self.log_path, errors="replace") as log:
                self.final_log = log.read()
        return getattr(self, "final_log", "")

    def pid(self):
        with open(os.path.join(self.workdir, "application.pid")) as pid_file:
            return int(pid_file.read().strip())

    def wait_for_exit(self, timeout=15):
        """Waits for the application to end by itself, as it does when its last window closes."""
        pid = self.pid()
        wait_until(lambda: process_gone(pid), timeout, "the application to exit")

    def opened_links(self):
        with contextlib.suppress(OSError):
            with open(self.opener_record) as record:
                return record.read().splitlines()
        return []

    def __exit__(self, *exc):
        session = getattr(self, "session", None)
        if session is not None:
            with contextlib.suppress(Exception):
                urllib.request.urlopen(urllib.request.Request(f"{session.base}/session/{session.id}",
                                                              method="DELETE"), timeout=10)
        stop(self.driver)
        # The application is the driver's child; make sure nothing of it survives.
        with contextlib.suppress(OSError, ValueError):
            with open(os.path.join(self.workdir, "application.pid")) as pid_file:
                pid = int(pid_file.read().strip())
            for sig in (signal.SIGTERM, signal.SIGKILL):
                if process_gone(pid):
                    break
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, sig)
                with contextlib.suppress(TimeoutError):
                    wait_until(lambda: process_gone(pid), 5, "the application to stop")
        self.log()
        shutil.rmtree(self.workdir, ignore_errors=True)


# The relay key every whole-application test types: it must never be written anywhere but the
# keyring, which these tests keep outside the application's HOME.
CANARY_KEY = "qvx_live_canary5Tq8wZ"


def places_holding(secret, logs, roots):
    """Where `secret` can be read: the names of the `logs` ({name: text}) that hold it, and every
    file under `roots` that holds it as UTF-8 or UTF-16 (web storage keeps strings as UTF-16)."""
    found = [name for name, text in logs.items() if secret in text]
    patterns = [secret.encode(), secret.encode("utf-16-le")]
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in files:
                path = os.path.join(folder, name)
                with contextlib.suppress(OSError):
                    with open(path, "rb") as content:
                        data = content.read()
                    if any(pattern in data for pattern in patterns):
                        found.append(path)
    return found
