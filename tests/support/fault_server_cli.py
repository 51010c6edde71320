"""Runs one FaultServer for a test written in another language.

    python3 fault_server_cli.py '[{"kind": "stall_after_headers", "body": "...", ...}]' [--tls]

Each answer is a JSON object of `Answer` fields (headers as [name, value] pairs, a body as text).
Prints the port on the first line of standard output, serves until standard input ends, then
prints how many requests arrived and stops.
"""

import json
import sys

from fault_server import Answer, FaultServer


def answer_of(fields: dict) -> Answer:
    fields = dict(fields)
    fields["headers"] = [tuple(pair) for pair in fields.get("headers", [])]
    body = fields.get("body", "")
    fields["body"] = [piece.encode("latin-1") for piece in body] if isinstance(body, list) \
        else body.encode("latin-1")
    return Answer(**fields)


def main() -> None:
    script = [answer_of(fields) for fields in json.loads(sys.argv[1])]
    with FaultServer(script, tls="--tls" in sys.argv[2:]) as server:
        print(server.port, flush=True)
        sys.stdin.read()
        print(len(server.requests), flush=True)


if __name__ == "__main__":
    main()
