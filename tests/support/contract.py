"""The bridge contract (contract/bridge.json) for the Python tests: they take the names of the
commands and secrets they use from here, so a name the contract does not hold fails the test
before anything runs.

    from contract import command
    invoke(command("app_version"), {})
"""
import json
import os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "contract", "bridge.json")

with open(PATH, encoding="utf-8") as contract_file:
    _CONTRACT = json.load(contract_file)

_COMMANDS = {entry["name"]: entry for entry in _CONTRACT["commands"]}


class NotInContract(AssertionError):
    """A test named a command or secret the contract does not offer."""


def commands():
    """Every command of the contract, each as its entry: name, kind, arguments and, for those the
    core does not register yet, "planned": true."""
    return list(_CONTRACT["commands"])


def command(name):
    """`name`, when it is a command of the contract that the core registers (not planned)."""
    entry = _COMMANDS.get(name)
    if entry is None:
        raise NotInContract(f"{name!r} is not a command of the bridge contract")
    if entry.get("planned", False):
        raise NotInContract(f"{name!r} is planned in the bridge contract; the core does not register it yet")
    return name


def not_a_command(name):
    """`name`, for a test that calls a command which must not exist; fails if the contract has it."""
    if name in _COMMANDS:
        raise NotInContract(f"{name!r} is a command of the bridge contract")
    return name


def secret(name):
    """`name`, when the contract lists it among the secrets the core keeps."""
    if name not in _CONTRACT["secret_names"]:
        raise NotInContract(f"{name!r} is not a secret name of the bridge contract")
    return name


with open(os.path.join(os.path.dirname(PATH), "relay_keys.json"), encoding="utf-8") as keys_file:
    # The two relay key prefixes ("live", "product") the page shows and the relay stand-in accepts.
    RELAY_KEY_PREFIXES = json.load(keys_file)["prefixes"]
