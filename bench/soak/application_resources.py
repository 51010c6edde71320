"""What the running application holds: PSS over all its processes (the core and the WebKit web
and network processes it started; summed as bench/startup measures it), and the core process's
open file descriptors and threads."""
import importlib.util
import os

_STARTUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup", "run.py")
_spec = importlib.util.spec_from_file_location("startup_run", _STARTUP)
startup_run = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(startup_run)


def pss_kib(pid):
    """PSS in KiB of the process and all its descendants."""
    return startup_run.memory_kib(pid)[1]


def open_files(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def threads(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise RuntimeError(f"no thread count for process {pid}")


def processes(pid):
    """The names of the process and its descendants, to say what the PSS covers."""
    names = []
    for member in startup_run.descendants(pid):
        try:
            with open(f"/proc/{member}/comm") as comm:
                names.append(comm.read().strip())
        except OSError:
            pass
    return names


def pss_by_process_mib(pid):
    """PSS in MiB of the core alone and of each process below it, by name."""
    total = pss_kib(pid)
    shares = {}
    for member in startup_run.descendants(pid)[1:]:
        try:
            with open(f"/proc/{member}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue
        shares[name] = shares.get(name, 0) + startup_run.memory_kib(member)[1] / 1024
    # Each process below the core has no children of its own, so none is counted twice.
    shares["core"] = total / 1024 - sum(shares.values())
    return {name: round(mib, 1) for name, mib in shares.items()}


def snapshot(pid):
    return {"pss_kib": pss_kib(pid), "fds": open_files(pid), "threads": threads(pid),
            "pss_mib_by_process": pss_by_process_mib(pid)}
