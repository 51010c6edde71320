"""The hostile replies of replies.jsonl, one a line: what each tries, the reply, and a text that
must be readable once it is drawn. Addresses in a reply name the sink as 127.0.0.1:SINK_PORT, and
ROW_ID stands for the line's number, so a script or request that gets through names its line."""
import html
import json
import os
import re

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "replies.jsonl")
SINK_PLACEHOLDER = "SINK_PORT"
ROW_PLACEHOLDER = "ROW_ID"
# The global every script of the corpus would set, and the dialogs every one would open.
CANARY_GLOBAL = "__hostileRan"

# Namespace names are never fetched; every other address must stay on this machine.
_NAMESPACES = ("http://www.w3.org/2000/svg",)
_ADDRESS = re.compile(r"(?i)(?:https?:)?//[^\s\"'<>)]*")


def rows(sink_port):
    """[(line number, tries, reply, visible)], the placeholders filled in."""
    found = []
    with open(CORPUS, encoding="utf-8") as lines:
        for number, line in enumerate(lines, start=1):
            entry = json.loads(line)
            fill = lambda text: text.replace(SINK_PLACEHOLDER, str(sink_port)).replace(ROW_PLACEHOLDER, str(number))  # noqa: E731
            found.append((number, entry["tries"], fill(entry["reply"]), fill(entry["visible"])))
    return found


def addresses_off_the_sink():
    """The addresses in the corpus (entities decoded) that point anywhere but the sink."""
    strays = []
    with open(CORPUS, encoding="utf-8") as lines:
        for number, line in enumerate(lines, start=1):
            text = html.unescape(json.loads(line)["reply"])
            for namespace in _NAMESPACES:
                text = text.replace(namespace, "")
            for address in _ADDRESS.findall(text):
                host = address.split("//", 1)[1]
                if not host.startswith(f"127.0.0.1:{SINK_PLACEHOLDER}/") and not host.startswith("localhost/"):
                    strays.append((number, address))
    return strays
